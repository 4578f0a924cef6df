// Mode 13h as pixel graphics, as a terminal decodes them: the sixels (decoded by ImageMagick)
// and kitty's picture (its payload read back) are the screen scaled to the cells' pixels, and
// pixel graphics are chosen only where the terminal is known to draw them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/core/image_decode.h"
#include "host/core/screen_picture.h"
#include "host/core/screen_state.h"
#include "host/terminal/terminal_picture.h"
#include "platform/pc_map.h"

namespace {

namespace fs = std::filesystem;

// Colours 8 bits a channel from the DAC's 6, as the picture shows them.
uint8_t Eight(uint8_t six) { return static_cast<uint8_t>(six << 2 | six >> 4); }

// A screen of bands and a checked square, each colour of its own.
ScreenState PatternScreen() {
  ScreenState screen;
  screen.mode = kGraphicsMode;
  screen.graphics.assign(kGraphicsScreenBytes, 0);
  screen.palette[0] = DacColour{0, 0, 0};
  // Each channel is either 0 or the DAC's full 63, which Eight turns into 255 (252 | 3), so a
  // wrong or swapped colour is far outside the tolerance of PixelsOff.
  screen.palette[1] = DacColour{63, 0, 0};
  screen.palette[2] = DacColour{0, 63, 0};
  screen.palette[3] = DacColour{0, 0, 63};
  screen.palette[4] = DacColour{63, 63, 63};
  for (int y = 0; y < kGraphicsHeight; ++y) {
    for (int x = 0; x < kGraphicsWidth; ++x) {
      // Bands of 50 rows in colours 1, 2, 3 and 1 again: row 120 gives 120 / 50 = 2, so colour 3,
      // and row 150 gives 3 % 3 = 0, so colour 1.
      uint8_t colour = static_cast<uint8_t>(1 + y / 50 % 3);
      // Checks of 20 pixels over the bands: at (100, 40) the sum 5 + 2 is odd and gives white, at
      // (120, 40) 6 + 2 is even and gives black. Their edges in both directions show a picture
      // that is shifted or badly scaled.
      if (x >= 100 && x < 200 && y >= 40 && y < 140) colour = ((x / 20 + y / 20) % 2) ? 4 : 0;
      screen.graphics[static_cast<std::size_t>(y * kGraphicsWidth + x)] = colour;
    }
  }
  return screen;
}

// How many of the picture's pixels differ from the screen scaled by nearest neighbour (by more
// than a step of the DAC in a channel).
int PixelsOff(const ScreenState& screen, const RgbaImage& image, int width, int height) {
  int off = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Multiplied before divided, as the integer division would otherwise lose the position: at a
      // height of 240, row 239 comes from row 239 * 200 / 240 = 199, the last one.
      const uint8_t index = screen.graphics[static_cast<std::size_t>(
          (y * kGraphicsHeight / height) * kGraphicsWidth + x * kGraphicsWidth / width)];
      const DacColour& dac = screen.palette[index];
      // The step from row to row is the image's own width, and rows below the given height are not
      // looked at. The image must hold at least width by height pixels, four bytes each.
      const uint8_t* got = &image.rgba[static_cast<std::size_t>((y * image.width + x) * 4)];
      const int want[3] = {Eight(dac.red), Eight(dac.green), Eight(dac.blue)};
      for (int c = 0; c < 3; ++c) {
        if (std::abs(got[c] - want[c]) > 4) {
          ++off;
          // A pixel counts once, however many of its channels differ.
          break;
        }
      }
    }
  }
  return off;
}

// Each character adds six bits, and a byte is taken from the top as soon as eight are held. For
// "TWFu", T is 19 and W is 22: 19 << 6 | 22 = 1238, and 1238 >> 4 = 77, which is 'M', with four
// bits kept for the next byte.
std::string Base64Decoded(const std::string& text) {
  std::string bytes;
  // Never cleared: bits already used move up and fall off the unsigned value, and the mask below
  // keeps them out of the next byte.
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    int value = -1;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    if (c >= '0' && c <= '9') value = c - '0' + 52;
    if (c == '+') value = 62;
    if (c == '/') value = 63;
    if (value < 0) continue;  // padding
    bits = bits << 6 | static_cast<uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return bytes;
}

// Kitty's graphics commands in bytes: each one's keys and its payload.
struct KittyCommand {
  // The text before the semicolon, split at its commas: "a=T,f=32" becomes a → T and f → 32. A
  // command without a semicolon has only keys and an empty payload.
  std::map<std::string, std::string> keys;
  std::string payload;
};

std::vector<KittyCommand> KittyCommands(const std::string& bytes) {
  std::vector<KittyCommand> commands;
  std::size_t at = 0;
  while ((at = bytes.find("\x1b_G", at)) != std::string::npos) {
    const std::size_t end = bytes.find("\x1b\\", at);
    // A command without its terminator ends the search; those already read are still returned.
    if (end == std::string::npos) break;
    const std::string body = bytes.substr(at + 3, end - at - 3);
    const std::size_t semicolon = body.find(';');
    KittyCommand command;
    std::string keys = body.substr(0, semicolon);
    if (semicolon != std::string::npos) command.payload = body.substr(semicolon + 1);
    std::size_t from = 0;
    while (from < keys.size()) {
      std::size_t comma = keys.find(',', from);
      if (comma == std::string::npos) comma = keys.size();
      const std::string pair = keys.substr(from, comma - from);
      const std::size_t equals = pair.find('=');
      if (equals != std::string::npos)
        command.keys[pair.substr(0, equals)] = pair.substr(equals + 1);
      from = comma + 1;
    }
    commands.push_back(command);
    at = end + 2;
  }
  return commands;
}

TEST(TerminalPixelsTest, KittysPictureIsTheScreenScaledToTheCells) {
  const ScreenState screen = PatternScreen();
  // 320 x 240 pixels: the width is kept one to one, while every five rows of the screen become
  // six, so the height is really scaled.
  const int columns = 40, rows = 15, cellWidth = 8, cellHeight = 16;
  const std::string bytes =
      PixelPicture(screen, PixelGraphics::kKitty, columns, rows, cellWidth, cellHeight);
  const std::vector<KittyCommand> commands = KittyCommands(bytes);
  ASSERT_FALSE(commands.empty()) << bytes.substr(0, 200);
  // The picture's size and format are read from the first command only; the commands after it are
  // used just for their payload.
  const auto& first = commands.front().keys;
  // Sent and shown at once, over exactly the cells given.
  EXPECT_EQ(first.at("a"), "T");
  EXPECT_EQ(first.at("c"), std::to_string(columns));
  EXPECT_EQ(first.at("r"), std::to_string(rows));
  const int width = std::stoi(first.at("s"));
  const int height = std::stoi(first.at("v"));
  EXPECT_EQ(width, columns * cellWidth);
  EXPECT_EQ(height, rows * cellHeight);
  // libchafa encodes each chunk of the pixels on its own, each padded.
  std::string pixels;
  // Decoded one by one and then joined: a padded chunk can leave spare bits behind, which would
  // shift each byte after it if the text were joined first.
  for (const KittyCommand& command : commands) pixels += Base64Decoded(command.payload);
  const int channels = first.at("f") == "32" ? 4 : 3;
  // Fatal, because the loop below reads three channels at each step and relies on whole pixels.
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width * height * channels));
  RgbaImage image{width, height, {}};
  for (std::size_t i = 0; i < pixels.size(); i += static_cast<std::size_t>(channels)) {
    // A fourth channel, where there is one, is skipped; every pixel is made opaque to fill the
    // RGBA layout that PixelsOff reads.
    for (int c = 0; c < 3; ++c) image.rgba.push_back(static_cast<uint8_t>(pixels[i + c]));
    image.rgba.push_back(255);
  }
  EXPECT_EQ(PixelsOff(screen, image, width, height), 0);
}

TEST(TerminalPixelsTest, TheSixelsDecodeToTheScreenScaledToTheCells) {
  if (std::system("/usr/bin/convert -version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "ImageMagick is not installed";
  const ScreenState screen = PatternScreen();
  const int columns = 40, rows = 15, cellWidth = 8, cellHeight = 16;
  const std::string bytes =
      PixelPicture(screen, PixelGraphics::kSixels, columns, rows, cellWidth, cellHeight);
  ASSERT_TRUE(bytes.starts_with("\x1bP")) << bytes.substr(0, 40);
  ASSERT_TRUE(bytes.ends_with("\x1b\\"));
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path folder =
      fs::temp_directory_path() / ("rotdemo_sixels_" + std::to_string(getpid()));
  fs::create_directories(folder);
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // convert opens it.
  std::ofstream(folder / "picture.six", std::ios::binary) << bytes;
  const std::string command = "/usr/bin/convert 'sixel:" + (folder / "picture.six").string() +
                              "' 'png:" + (folder / "picture.png").string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(folder / "picture.png", std::ios::binary);
  const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), {});
  fs::remove_all(folder);
  std::string error;
  const std::optional<RgbaImage> image = DecodeImage(png, error);
  ASSERT_TRUE(image) << error;
  const int width = columns * cellWidth;
  const int height = rows * cellHeight;
  EXPECT_EQ(image->width, width);
  // 240 is a multiple of six, but a decoder may still round up: 240 to 245 rows pass, and
  // PixelsOff compares only the first 240.
  EXPECT_GE(image->height, height);  // sixels come six rows at a time
  EXPECT_LT(image->height, height + 6);
  EXPECT_EQ(PixelsOff(screen, *image, width, height), 0);
}

TEST(TerminalPixelsTest, PixelsOnlyWhereTheTerminalIsKnownToDrawThemAndNeverThroughAMultiplexer) {
  // A terminal is recognised by TERM, or by TERM_PROGRAM where TERM is a general name. TMUX or STY
  // in the environment overrules either: foot alone gets sixels, foot with STY gets none.
  const struct {
    std::vector<std::string> environment;
    PixelGraphics pixels;
  } cases[] = {
      {{"TERM=xterm-256color", "COLORTERM=truecolor"}, PixelGraphics::kNone},
      {{"TERM=foot"}, PixelGraphics::kSixels},
      {{"TERM=mlterm"}, PixelGraphics::kSixels},
      {{"TERM=xterm-256color", "TERM_PROGRAM=WezTerm"}, PixelGraphics::kSixels},
      {{"TERM=xterm-kitty"}, PixelGraphics::kKitty},
      {{"TERM=xterm-kitty", "TMUX=/tmp/tmux-0/default,1,0"}, PixelGraphics::kNone},
      {{"TERM=screen-256color"}, PixelGraphics::kNone},
      {{"TERM=foot", "STY=1.pts-0.host"}, PixelGraphics::kNone},
      {{"TERM=linux"}, PixelGraphics::kNone},
  };
  for (const auto& c : cases) {
    // The block has the form of a process's environ: writable strings and a null pointer at the
    // end. It points into these copies, which must therefore outlive the call.
    std::vector<std::string> entries = c.environment;
    std::vector<char*> block;
    for (std::string& entry : entries) block.push_back(entry.data());
    block.push_back(nullptr);
    EXPECT_EQ(DetectTerminalAbilities(block.data()).pixels, c.pixels) << c.environment[0];
  }
}

}  // namespace
