// The loader against PCX encoders that no one here wrote: files made at test time by
// ImageMagick, netpbm and Pillow decode to the pictures that those tools' own decoders give.
// For odd widths ImageMagick and netpbm write odd lines (BytesPerLine = width), while the loader
// takes every line as the width rounded up to even: such files decode shifted, by design.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>

#include "console/console.h"
#include "console/reports.h"
#include "image/byte_reader.h"
#include "image/pcx.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "tests/image/pcx_fixture.h"
#include "tests/support/test_machine.h"

namespace {

namespace fs = std::filesystem;

struct Colour {
  uint8_t r, g, b;
  friend bool operator==(const Colour&, const Colour&) = default;
};

// A picture of up to 64 colours, none black, all multiples of 4 (so the DAC keeps them apart),
// with neighbours in a row always different when literalOnly, and long runs otherwise.
std::vector<Colour> SourcePicture(uint32_t width, uint32_t height, bool literalOnly) {
  std::vector<Colour> pixels;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t k = literalOnly ? (x * 5 + y * 3) % 61 : ((x < 70 ? 0 : x) + y * 7) % 61;
      pixels.push_back({static_cast<uint8_t>(4 + k * 4), static_cast<uint8_t>(252 - k * 4),
                        static_cast<uint8_t>((k * 52) % 256 & 0xFC)});
    }
  }
  return pixels;
}

void WritePpm(const fs::path& file, uint32_t width, uint32_t height,
              const std::vector<Colour>& pixels) {
  std::string text = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  Bytes bytes(text.begin(), text.end());
  for (const Colour& c : pixels) bytes.insert(bytes.end(), {c.r, c.g, c.b});
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

std::vector<Colour> RgbTriples(const Bytes& bytes, std::size_t from) {
  std::vector<Colour> colours;
  for (std::size_t i = from; i + 2 < bytes.size(); i += 3)
    colours.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
  return colours;
}

// The pixels of a binary PPM as netpbm writes it ("P6", width, height, 255, one blank).
std::vector<Colour> ReadPpm(const fs::path& file) {
  const Bytes bytes = ReadWholeFile(file);
  std::size_t at = 0;
  for (int fields = 0; fields < 4; ++fields) {
    while (at < bytes.size() && std::isspace(bytes[at])) ++at;
    while (at < bytes.size() && !std::isspace(bytes[at])) ++at;
  }
  return RgbTriples(bytes, at + 1);
}

bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

bool HaveTool(const std::string& check) { return RunCommand(check + " >/dev/null 2>&1"); }

std::string Quoted(const fs::path& path) {
  std::string quoted = "'";
  quoted += path.string();
  quoted += '\'';
  return quoted;
}

struct Loaded {
  int exitCode = 0;
  Bytes indices;
  DacPalette dac{};
};

Loaded LoadWithRotdemo(const fs::path& pcxFile, uint16_t width, uint16_t height) {
  TestMachine pc(InFolder(pcxFile.parent_path()));
  StartLoaderUnits();
  const uint32_t size = uint32_t{width} * height;
  const FarPtr target = GetMem(static_cast<uint16_t>(size));
  Loaded loaded;
  loaded.exitCode = pc.Run([&] { LoadPcx(target, width, height, pcxFile.stem().string()); });
  const uint8_t* bytes = MemoryAt(target, size);
  loaded.indices.assign(bytes, bytes + size);
  loaded.dac = pc.machine().vga().palette();
  return loaded;
}

DacColour Dac(const Colour& c) {
  return {static_cast<uint8_t>(c.r >> 2), static_cast<uint8_t>(c.g >> 2),
          static_cast<uint8_t>(c.b >> 2)};
}

struct Encoder {
  const char* name;
  const char* check;   // a command that succeeds when the tool is there
  const char* encode;  // {in} a PPM, {out} the PCX to write
  const char* decode;  // {in} the PCX, {out} the pixels as a binary PPM
};

void PrintTo(const Encoder& e, std::ostream* os) { *os << e.name; }

const Encoder kEncoders[] = {
    {"ImageMagick", "/usr/bin/convert -version", "/usr/bin/convert {in} -type Palette {out}",
     "/usr/bin/convert {in} -depth 8 {out}"},
    {"netpbm", "ppmtopcx -version", "ppmtopcx -8bit {in} > {out} 2>/dev/null",
     "pcxtoppm {in} > {out} 2>/dev/null"},
    // Debian's Python, where python3-pil installs Pillow.
    {"Pillow", "/usr/bin/python3 -c 'import PIL'",
     "/usr/bin/python3 -c \"import sys; from PIL import Image; "
     "Image.open(sys.argv[1]).convert('P', palette=Image.ADAPTIVE).save(sys.argv[2])\" {in} {out}",
     "/usr/bin/python3 -c \"import sys; from PIL import Image; "
     "Image.open(sys.argv[1]).convert('RGB').save(sys.argv[2])\" {in} {out}"},
};

std::string Fill(std::string command, const fs::path& in, const fs::path& out) {
  command.replace(command.find("{in}"), 4, Quoted(in));
  command.replace(command.find("{out}"), 5, Quoted(out));
  return command;
}

class PcxConformance : public ::testing::TestWithParam<Encoder> {
 protected:
  void SetUp() override {
    if (!HaveTool(GetParam().check)) GTEST_SKIP() << GetParam().name << " is not installed";
  }
  // Encodes the picture with the tool; gives the PCX file and the tool's own decode of it.
  fs::path Encode(uint32_t width, uint32_t height, bool literalOnly, std::vector<Colour>& decoded) {
    const fs::path source = folder.path() / "source.ppm";
    const fs::path pcx = folder.path() / "PICTURE.PCX";
    const fs::path back = folder.path() / "back.ppm";
    WritePpm(source, width, height, SourcePicture(width, height, literalOnly));
    EXPECT_TRUE(RunCommand(Fill(GetParam().encode, source, pcx)));
    EXPECT_TRUE(RunCommand(Fill(GetParam().decode, pcx, back)));
    decoded = ReadPpm(back);
    return pcx;
  }
  TempFolder folder;
};

TEST_P(PcxConformance, EvenWidthDecodesToTheToolsOwnPicture) {
  std::vector<Colour> decoded;
  const fs::path pcx = Encode(100, 24, false, decoded);
  ASSERT_EQ(decoded, SourcePicture(100, 24, false));  // the tool itself is lossless here
  const Loaded loaded = LoadWithRotdemo(pcx, 100, 24);
  ASSERT_EQ(loaded.exitCode, -1);
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    ASSERT_EQ(loaded.dac[loaded.indices[i]], Dac(decoded[i])) << "pixel " << i;
  }
  const Bytes file = ReadWholeFile(pcx);
  for (int i = 0; i < 256; ++i) {  // and the palette is the file's, cut to 6 bits
    const std::size_t at = file.size() - 768 + static_cast<std::size_t>(i) * 3;
    EXPECT_EQ(loaded.dac[i], Dac({file[at], file[at + 1], file[at + 2]})) << i;
  }
}

// A tool that writes even lines decodes the same; one that writes odd lines (BytesPerLine =
// width) has every row after the first start one byte later per row, since the loader takes
// the next line's first byte as the pad byte.
TEST_P(PcxConformance, OddWidthDecodesByTheEvenLineRule) {
  constexpr uint32_t kWidth = 7, kHeight = 5;
  std::vector<Colour> decoded;
  const fs::path pcx = Encode(kWidth, kHeight, true, decoded);
  const Bytes file = ReadWholeFile(pcx);
  const uint16_t bytesPerLine = static_cast<uint16_t>(file[66] | file[67] << 8);
  const Loaded loaded = LoadWithRotdemo(pcx, kWidth, kHeight);
  ASSERT_EQ(loaded.exitCode, -1);

  // The tool's picture as indices of the file's palette, in file order: each line, its pad
  // byte (if the tool writes one), then the marker byte and zeros past the data.
  auto indexOf = [&](const Colour& c) {
    for (int i = 0; i < 256; ++i) {
      const std::size_t at = file.size() - 768 + static_cast<std::size_t>(i) * 3;
      if (Colour{file[at], file[at + 1], file[at + 2]} == c) return static_cast<uint8_t>(i);
    }
    ADD_FAILURE() << "colour not in the palette";
    return uint8_t{0};
  };
  Bytes stream;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) stream.push_back(indexOf(decoded[y * kWidth + x]));
    if (bytesPerLine == kWidth + 1) stream.push_back(0);
  }
  stream.push_back(0x0C);
  stream.resize(kHeight * (kWidth + 1), 0);
  Bytes expected;
  for (uint32_t y = 0; y < kHeight; ++y) {
    expected.insert(expected.end(), stream.begin() + y * (kWidth + 1),
                    stream.begin() + y * (kWidth + 1) + kWidth);
  }
  EXPECT_EQ(loaded.indices, expected) << GetParam().name << " wrote BytesPerLine " << bytesPerLine;
  if (bytesPerLine == kWidth + 1) {  // even lines: the tool's own picture
    for (std::size_t i = 0; i < decoded.size(); ++i)
      EXPECT_EQ(loaded.dac[loaded.indices[i]], Dac(decoded[i]));
  }
}

INSTANTIATE_TEST_SUITE_P(Encoders, PcxConformance, ::testing::ValuesIn(kEncoders),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ProjectPicture, ScriptRegeneratesTheCommittedFileByteForByte) {
  if (!HaveTool("python3 --version")) GTEST_SKIP() << "python3 is not installed";
  TempFolder folder;
  const fs::path made = folder.path() / "Quenabel.pcx";
  ASSERT_TRUE(RunCommand("python3 " ROTDEMO_SOURCE_DIR "/tools/make_quenabel.py " + Quoted(made)));
  EXPECT_EQ(ReadWholeFile(made), ReadWholeFile(ROTDEMO_SOURCE_DIR "/assets/Quenabel.pcx"));
}

}  // namespace
