// A headless run with the rotdemo host: mode 13h captures as indexed PNG files, scripted keys,
// the stop of a run that can only wait, Ctrl+C, and the program's standard output.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "host/core/screen_picture.h"
#include "host/outputs/interrupt_signal.h"
#include "host/outputs/output_files.h"
#include "host/outputs/recorders.h"
#include "platform/text.h"
#include "tests/host/hosted_run.h"

namespace {

namespace fs = std::filesystem;

// Runs short lambdas as the program on a hosted machine and checks what the host makes of them:
// capture files, exit code, ending, stop message, output text and retrace count. The capture tests
// share a fixture that prepares the record folder before the machine is built, then read the PNG
// files back with libpng and compare raw pixel indices and palette separately. Key scripts are
// parsed into the settings before the machine is constructed from them. The interrupt tests raise
// real signals in the test process itself, so they undo the stop request and the handler before
// they check the outcome.
struct DecodedPng {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colourType = 0;
  std::vector<png_color> palette;
  std::vector<uint8_t> pixels;
};

// Reads an indexed PNG back with libpng, without any transformation.
bool DecodePng(const fs::path& file, DecodedPng& decoded) {
  std::FILE* stream = std::fopen(file.c_str(), "rb");
  if (!stream) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // No error callbacks were given above, so libpng reports a bad file by jumping back to here, and
  // the read ends as false with the stream closed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(stream);
    return false;
  }
  png_init_io(png, stream);
  png_read_info(png, info);
  decoded.width = png_get_image_width(png, info);
  decoded.height = png_get_image_height(png, info);
  decoded.bitDepth = png_get_bit_depth(png, info);
  decoded.colourType = png_get_color_type(png, info);
  png_colorp colours = nullptr;
  int count = 0;
  // The palette is copied because colours points into memory owned by info, which is freed below.
  if (png_get_PLTE(png, info, &colours, &count)) decoded.palette.assign(colours, colours + count);
  // One byte per pixel, as in an 8-bit indexed image. The cast makes the product a size_t rather
  // than a 32-bit number.
  decoded.pixels.resize(static_cast<std::size_t>(decoded.width) * decoded.height);
  for (png_uint_32 y = 0; y < decoded.height; ++y) {
    // Rows are packed without padding: at width 320, row 2 starts at offset 640.
    png_read_row(png, decoded.pixels.data() + y * decoded.width, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(stream);
  return true;
}

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the unique name over the X characters, so the pattern has to be a writable
    // array and not a literal.
    char pattern[] = "/tmp/rotdemo_host_test_XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Returns a set because directory_iterator gives entries in no specified order.
std::set<std::string> FileNames(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Each pixel depends on its column, row and seed, modulo 256: with seed 7, column 100 of row 2 is
// 100 * 7 + 2 * 3 = 706, stored as 194. Different seeds give different pictures, so one retrace's
// capture cannot pass for another's.
std::vector<uint8_t> ScreenPattern(int seed) {
  std::vector<uint8_t> pixels(kGraphicsScreenBytes);
  for (uint32_t i = 0; i < kGraphicsScreenBytes; ++i) {
    pixels[i] = static_cast<uint8_t>((i % 320) * seed + (i / 320) * 3);
  }
  return pixels;
}

// The copy is bounded by the source alone, so pixels must hold no more than kGraphicsScreenBytes.
void ShowPattern(const std::vector<uint8_t>& pixels) {
  uint8_t* screen = MemoryAt(kGraphicsScreen, kGraphicsScreenBytes);
  std::copy(pixels.begin(), pixels.end(), screen);
}

// A failed ASSERT here returns from this helper alone; the calling test goes on with its next
// line.
void ExpectCapture(const fs::path& file, const std::vector<uint8_t>& pixels,
                   const DacPalette& palette) {
  DecodedPng png;
  ASSERT_TRUE(DecodePng(file, png)) << file;
  EXPECT_EQ(png.width, 320u);
  EXPECT_EQ(png.height, 200u);
  EXPECT_EQ(png.bitDepth, 8);
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
  // Has to be an ASSERT, since the loop below indexes all 256 entries.
  ASSERT_EQ(png.palette.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    // The expected value comes from Dac6To8 itself: this checks that the file agrees with that
    // conversion, not the conversion's own numbers.
    EXPECT_EQ(png.palette[i].red, Dac6To8(palette[i].red)) << i;
    EXPECT_EQ(png.palette[i].green, Dac6To8(palette[i].green)) << i;
    EXPECT_EQ(png.palette[i].blue, Dac6To8(palette[i].blue)) << i;
  }
  EXPECT_EQ(png.pixels, pixels);
}

// A headless run whose every retrace in mode 13h is captured into a folder of its own.
class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.recordFolder = folder.path() / "frames";
    // A result that converts to true means the folder could not be prepared.
    ASSERT_FALSE(PrepareRecordFolder(*settings.recordFolder, lock));
  }

  // Members are destroyed in reverse order, so the temporary folder is already removed when the
  // lock goes.
  FolderLock lock;
  TempFolder folder;
  Settings settings = HeadlessSettings();
};

TEST_F(CaptureTest, EveryRetraceInMode13hIsAnIndexedPngOfTheScreenAndTheDac) {
  HostedMachine hosted(settings);
  const std::vector<uint8_t> first = ScreenPattern(1);
  const std::vector<uint8_t> second = ScreenPattern(7);
  const RunOutcome outcome = hosted.Run([&] {
    WaitForRetraceStart();  // retrace 1, in text mode: no capture
    SetVideoMode(0x13);
    SetDacEntry(1, 63, 32, 1);
    SetDacEntry(255, 0, 63, 17);
    ShowPattern(first);
    WaitForRetraceStart();  // retrace 2
    ShowPattern(second);
    WaitForRetraceStart();  // retrace 3
    Halt(0);
  });
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.ending, RunEnding::kProgramExit);
  // The exact set also shows that the text mode retrace was counted but not captured, and that
  // Halt added no further file.
  EXPECT_EQ(FileNames(*settings.recordFolder), (std::set<std::string>{"000002.png", "000003.png"}));
  // Read after the run, yet right for both captures: the DAC entries were set before the first one
  // and not changed since.
  const DacPalette& palette = hosted.machine().vga().palette();
  ASSERT_EQ(palette[1], (DacColour{63, 32, 1}));
  ExpectCapture(*settings.recordFolder / "000002.png", first, palette);
  ExpectCapture(*settings.recordFolder / "000003.png", second, palette);
}

// The pixel mask selects the DAC register before the look-up, for the captures as for the
// window: with mask 0Fh, pixel value 11h shows register 01h in both.
TEST_F(CaptureTest, CapturesAndTheWindowPictureSeeTheDacThroughThePixelMask) {
  HostedMachine hosted(settings);
  const std::vector<uint8_t> pixels(kGraphicsScreenBytes, 0x11);
  const RunOutcome outcome = hosted.Run([&] {
    SetVideoMode(0x13);
    SetDacEntry(0x01, 63, 0, 0);
    // Blue is the decoy: a look-up that ignored the mask would show this register instead of the
    // red one.
    SetDacEntry(0x11, 0, 0, 63);
    PortOut(kDacPixelMask, 0x0F);
    ShowPattern(pixels);
    WaitForRetraceStart();
    Halt(0);
  });
  ASSERT_EQ(outcome.exitCode, 0) << outcome.stopMessage;
  const ScreenState screen = ScreenStateOf(hosted.machine());
  // The palette in the screen state already has the mask applied: 11h & 0Fh = 01h, so entry 11h
  // holds the red of register 01h.
  EXPECT_EQ(screen.palette[0x11], (DacColour{63, 0, 0}));
  // The file keeps the raw index 11h in its pixels; the effect of the mask is in its palette.
  ExpectCapture(*settings.recordFolder / CaptureFile("", screen.retrace), pixels, screen.palette);
  const Picture picture = ScreenPicture(screen);
  ASSERT_EQ(picture.pixels.size(), pixels.size());
  // Opaque red: alpha FFh, then the 6-bit 63 widened to FFh.
  EXPECT_EQ(picture.pixels[0], 0xFFFF0000u);
}

TEST(CaptureFileName, IsTheRetraceNumberInSixDigitsOrMore) {
  EXPECT_EQ(CaptureFile("out", 1), fs::path("out/000001.png"));
  EXPECT_EQ(CaptureFile("out", 352), fs::path("out/000352.png"));
  EXPECT_EQ(CaptureFile("out", 1234567), fs::path("out/1234567.png"));
}

TEST_F(CaptureTest, AFailedCaptureStopsTheRunWithExitCode74) {
  HostedMachine hosted(settings);
  const RunOutcome outcome = hosted.Run([&] {
    SetVideoMode(0x13);
    WaitForRetraceStart();
    fs::remove_all(*settings.recordFolder);  // the folder goes away under the run
    // This capture, the second, has no folder to go to. The run stops here, so the Halt(0) below
    // does not decide the exit code.
    WaitForRetraceStart();
    Halt(0);
  });
  EXPECT_EQ(outcome.ending, RunEnding::kHostStop);
  EXPECT_EQ(outcome.exitCode, kExitCannotWrite);
  EXPECT_NE(outcome.stopMessage.find("000002.png"), std::string::npos) << outcome.stopMessage;
}

// One key script with the retrace at which the idle stop is due and the number of keys the program
// gets to read before it.
struct IdleCase {
  const char* script;
  uint64_t stopRetrace;
  std::size_t keysRead;
};

// GoogleTest finds this by argument-dependent lookup and prints the script for a failing case,
// instead of the raw bytes of the struct.
void PrintTo(const IdleCase& c, std::ostream* os) { *os << "ROTDEMO_KEYS=\"" << c.script << '"'; }

class IdleStopTest : public testing::TestWithParam<IdleCase> {};

TEST_P(IdleStopTest, RunThatCanOnlyWaitStops1000RetracesAfterTheLastKey) {
  Settings settings = HeadlessSettings();
  std::string error;
  // The dereference relies on the script being valid.
  settings.keys = *ParseKeyScript(GetParam().script, error);
  HostedMachine hosted(settings);
  std::size_t keysRead = 0;
  const RunOutcome outcome = hosted.Run([&] {
    Registers regs;
    while (true) {
      // Set again on each pass, because the BIOS call returns the key in AX.
      regs.ax = 0x0000;
      Intr(0x16, regs);
      // Counted after the call returns, so the last read, which the host stops while it waits,
      // does not count.
      ++keysRead;
    }
  });
  EXPECT_EQ(outcome.ending, RunEnding::kHostStop);
  EXPECT_EQ(outcome.exitCode, kExitIdleStop);
  EXPECT_EQ(hosted.machine().Retraces(), GetParam().stopRetrace);
  EXPECT_EQ(keysRead, GetParam().keysRead);
  EXPECT_NE(outcome.stopMessage.find("ROTDEMO_KEYS"), std::string::npos) << outcome.stopMessage;
}

// The stop is the last key's retrace plus 1000: keys at 5 and 7 give 1007. The key at 2500 gives
// 3500, which shows that a long wait does not end the run while a key is still to come.
INSTANTIATE_TEST_SUITE_P(Scripts, IdleStopTest,
                         testing::Values(IdleCase{"", 1000, 0}, IdleCase{"0,0:a", 1000, 2},
                                         IdleCase{"5,7:Esc", 1007, 2}, IdleCase{"2500", 3500, 1}));

// No key is read here; the program keeps waiting for retraces, and without a script the limit is
// 1000 as for the empty one.
TEST(IdleStopTest, BusyProgramIsStoppedToo) {
  HostedMachine hosted;
  const RunOutcome outcome = hosted.Run([] {
    while (true) WaitForRetraceStart();
  });
  EXPECT_EQ(outcome.exitCode, kExitIdleStop);
  EXPECT_EQ(hosted.machine().Retraces(), 1000u);
}

TEST(ScriptedKeysTest, KeysArriveAtTheStartOfTheirRetraceOldestFirst) {
  Settings settings = HeadlessSettings();
  std::string error;
  settings.keys = *ParseKeyScript("0:x,3:Enter,3:F1,9", error);
  HostedMachine hosted(settings);
  std::vector<std::pair<uint64_t, uint16_t>> received;
  const RunOutcome outcome = hosted.Run([&] {
    Registers regs;
    // Exactly as many reads as scripted keys: a fifth would wait for a key that never comes.
    for (int i = 0; i < 4; ++i) {
      regs.ax = 0x0000;
      Intr(0x16, regs);
      received.emplace_back(CurrentMachine().Retraces(), regs.ax);
    }
    Halt(3);
  });
  EXPECT_EQ(outcome.exitCode, 3);
  // Pairs of retrace and AX, with the scan code in the high byte and the ASCII code in the low
  // one: F1 has no ASCII code, so 3B00h. The entry "9" names no key and arrives as a space, 3920h.
  const std::vector<std::pair<uint64_t, uint16_t>> expected = {
      {0, 0x2D78}, {3, 0x1C0D}, {3, 0x3B00}, {9, 0x3920}};
  EXPECT_EQ(received, expected);
}

TEST(ScriptedKeysTest, KeysBeyondAFullBufferAreLostWithOneWarningThatCountsThem) {
  Settings settings = HeadlessSettings();
  std::string script = "2";
  // With the first "2" this makes capacity + 4 keys, all due at retrace 2, so 4 do not fit.
  for (int i = 0; i < kKeyboardBufferCapacity + 3; ++i) script += ",2";
  std::string error;
  settings.keys = *ParseKeyScript(script, error);
  HostedMachine hosted(settings);
  // Runs past retrace 2 without reading a key, so nothing makes room in the buffer.
  hosted.Run([] {
    while (CurrentMachine().Retraces() < 3) WaitForRetraceStart();
  });
  EXPECT_EQ(hosted.machine().keyboardBios().Waiting().size(),
            static_cast<std::size_t>(kKeyboardBufferCapacity));
  const std::string warnings = hosted.Errors();
  EXPECT_NE(warnings.find("4 scripted keys found the keyboard buffer full and were lost, the "
                          "first at retrace 2"),
            std::string::npos)
      << warnings;
  // A single line end means one warning for all the lost keys, not one for each.
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1);
}

TEST(StandardOutputTest, ProgramOutputReachesTheHostAsUtf8WithHostLineEnds) {
  HostedMachine hosted;
  const RunOutcome outcome = hosted.Run([] {
    // The program writes code page 437, where é is one byte; the output expected below has it as
    // two bytes of UTF-8.
    WriteText(Cp437("Pas assez de mémoire"));
    WriteLineEnd();
    WriteInteger(-74000);
    WriteLineEnd();
    Halt(8);
  });
  EXPECT_EQ(outcome.exitCode, 8);
  EXPECT_EQ(hosted.Output(), "Pas assez de mémoire\n-74000\n");
}

TEST(StandardOutputTest, WriteFailureIsReportedToTheMachine) {
  // A stream opened for reading refuses writes, which forces the failure without a full disk.
  std::FILE* readOnly = std::fopen("/dev/null", "r");
  ASSERT_NE(readOnly, nullptr);
  HeadlessDisplay display;
  {
    // Built directly, not through HostedMachine, so that the test can choose the output stream.
    NativeRun run(HeadlessSettings(), display, readOnly, stderr);
    const RunOutcome outcome = run.Run([] {
      WriteText("x");
      WriteLineEnd();
    });
    EXPECT_EQ(outcome.exitCode, kRunErrorDiskWrite);
  }
  // The inner scope has already destroyed the run that was given this stream.
  std::fclose(readOnly);
  HostedMachine hosted;
  EXPECT_TRUE(hosted.Output().empty());
}

TEST(InterruptTest, CtrlCEndsTheRunAtTheNextRetraceWithExitCode130) {
  InstallStopHandlers();
  // raise returns after the handler has run, so the request is pending before the machine exists.
  // Without the handler installed first, the default action would end the test process.
  raise(SIGINT);
  HostedMachine hosted;
  const RunOutcome outcome = hosted.Run([] {
    while (true) WaitForRetraceStart();
  });
  // The request was made outside any machine and would otherwise still be there for later runs in
  // this process.
  ResetStopRequest();
  signal(SIGINT, SIG_DFL);
  EXPECT_EQ(outcome.ending, RunEnding::kHostStop);
  EXPECT_EQ(outcome.exitCode, kExitInterrupted);
  // The endless loop got as far as its first retrace, where the pending request was met.
  EXPECT_EQ(hosted.machine().Retraces(), 1u);
}

TEST(InterruptTest, AStopThatNoRetraceMetStillEndsTheRunWithItsCode) {
  InstallStopHandlers();
  raise(SIGTERM);  // before the run, which then ends without a retrace
  HostedMachine hosted;
  // An empty program reaches no retrace, so the request has to be noticed when the program
  // returns; the ending is then a host stop and not a program exit.
  const RunOutcome outcome = hosted.Run([] {});
  ResetStopRequest();
  signal(SIGTERM, SIG_DFL);
  EXPECT_EQ(outcome.ending, RunEnding::kHostStop);
  EXPECT_EQ(outcome.exitCode, ExitCodeOfSignal(SIGTERM));
  EXPECT_EQ(outcome.stopMessage, "stopped by SIGTERM");
}

}  // namespace
