// A run recorded as one animated GIF: read back with giflib, frame for frame the same screens as
// the same run's PNG captures, each frame's delay the time until the next change, looping.
#include "host/outputs/gif_recording.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "host/core/screen_tracker.h"
#include "platform/pc/clock.h"
#include "tests/host/hosted_run.h"

namespace {

namespace fs = std::filesystem;

using Rgb = std::array<uint8_t, 3>;
using RgbScreen = std::vector<Rgb>;  // 320 x 200

struct GifFrame {
  RgbScreen screen;  // the whole screen once this frame is drawn
  int delayCs = 0;
  bool localPalette = false;
  int width = 0;  // of the frame's own rectangle
  int height = 0;
};

struct DecodedGif {
  int width = 0;
  int height = 0;
  bool loopsForEver = false;
  std::vector<GifFrame> frames;
};

// Reads a GIF back with giflib, drawing each frame over the ones before.
bool DecodeGif(const fs::path& file, DecodedGif& decoded) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
  if (!gif) return false;
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &error);
    return false;
  }
  decoded.width = gif->SWidth;
  decoded.height = gif->SHeight;
  RgbScreen canvas(static_cast<std::size_t>(gif->SWidth) * gif->SHeight, Rgb{});
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0" &&
          e + 1 < image.ExtensionBlockCount) {
        const ExtensionBlock& loop = image.ExtensionBlocks[e + 1];
        decoded.loopsForEver = loop.ByteCount == 3 && loop.Bytes[1] == 0 && loop.Bytes[2] == 0;
      }
    }
    const GifImageDesc& desc = image.ImageDesc;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    for (int y = 0; y < desc.Height; ++y) {
      for (int x = 0; x < desc.Width; ++x) {
        const GifColorType c = map->Colors[image.RasterBits[y * desc.Width + x]];
        canvas[(desc.Top + y) * gif->SWidth + desc.Left + x] = {c.Red, c.Green, c.Blue};
      }
    }
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    decoded.frames.push_back(
        {canvas, control.DelayTime, desc.ColorMap != nullptr, desc.Width, desc.Height});
  }
  DGifCloseFile(gif, &error);
  return true;
}

// Reads a capture back with libpng, as colours.
bool DecodePngColours(const fs::path& file, RgbScreen& screen) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return false;
  screen.resize(bytes.size() / 3);
  for (std::size_t i = 0; i < screen.size(); ++i) {
    screen[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
  }
  return true;
}

// The captures of a folder by retrace number.
std::map<uint64_t, RgbScreen> Captures(const fs::path& folder) {
  std::map<uint64_t, RgbScreen> captures;
  for (const auto& entry : fs::directory_iterator(folder)) {
    RgbScreen screen;
    EXPECT_TRUE(DecodePngColours(entry.path(), screen)) << entry.path();
    captures[std::stoull(entry.path().stem().string())] = screen;
  }
  return captures;
}

// The time of a retrace in centiseconds at the VGA's refresh rate.
int64_t Centiseconds(uint64_t retrace) {
  return std::llround(static_cast<double>(retrace) * 100.0 / kRefreshHz);
}

class GifRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/rotdemo_gif_test_XXXXXX";
    folder_ = mkdtemp(pattern);
    settings.recordFolder = folder_ / "frames";
    settings.recordAnimation = folder_ / "run.gif";
    fs::create_directory(*settings.recordFolder);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The GIF against the captures of the same run: a frame at each change of the captures, its
  // delay up to the next change (the last one's up to the retrace after the last capture).
  void ExpectGifEqualsCaptures(const DecodedGif& gif) {
    const std::map<uint64_t, RgbScreen> captures = Captures(*settings.recordFolder);
    ASSERT_FALSE(captures.empty());
    std::vector<uint64_t> changes;
    const RgbScreen* previous = nullptr;
    for (const auto& [retrace, screen] : captures) {
      if (!previous || screen != *previous) changes.push_back(retrace);
      previous = &screen;
    }
    changes.push_back(captures.rbegin()->first + 1);
    // What a viewer sees: frames that change nothing only make the one before last longer.
    std::vector<std::pair<const RgbScreen*, int>> seen;
    for (const GifFrame& frame : gif.frames) {
      if (!seen.empty() && *seen.back().first == frame.screen) {
        seen.back().second += frame.delayCs;
      } else {
        seen.emplace_back(&frame.screen, frame.delayCs);
      }
    }
    ASSERT_EQ(seen.size() + 1, changes.size());
    for (std::size_t k = 0; k < seen.size(); ++k) {
      EXPECT_TRUE(*seen[k].first == captures.at(changes[k])) << "frame " << k;
      EXPECT_EQ(seen[k].second, Centiseconds(changes[k + 1]) - Centiseconds(changes[k]))
          << "frame " << k;
    }
  }

  Settings settings = HeadlessSettings();

 private:
  fs::path folder_;
};

TEST_F(GifRecordingTest, TheWholeDemoIsFrameForFrameItsCapturesAndKeepsTime) {
  settings.machine.currentDirectory = ROTDEMO_SOURCE_DIR "/assets";
  std::string error;
  settings.keys = *ParseKeyScript("300,420,500", error);
  HostedMachine hosted(settings);
  ASSERT_EQ(hosted.Run(RotdemoProgram).exitCode, 0);

  DecodedGif gif;
  ASSERT_TRUE(DecodeGif(*settings.recordAnimation, gif));
  EXPECT_EQ(gif.width, 320);
  EXPECT_EQ(gif.height, 200);
  EXPECT_TRUE(gif.loopsForEver);
  ExpectGifEqualsCaptures(gif);
  // Only the rectangle that changed: the turning picture, never the whole screen after the first.
  for (std::size_t k = 1; k < gif.frames.size(); ++k) {
    EXPECT_LT(gif.frames[k].width * gif.frames[k].height, 320 * 200) << "frame " << k;
    EXPECT_FALSE(gif.frames[k].localPalette);
  }
}

// A mode 13h screen at a retrace: black but for the given pixels, entry 1 of the DAC in colour.
ScreenState Screen(uint64_t retrace, std::vector<int> pixels, DacColour entry1) {
  ScreenState screen;
  screen.retrace = retrace;
  screen.mode = kGraphicsMode;
  screen.graphics.assign(kGraphicsScreenBytes, 0);
  for (const int pixel : pixels) screen.graphics[pixel] = 1;
  screen.palette[1] = entry1;
  return screen;
}

TEST(GifRecording, ADacChangeRedrawsTheColoursItChangedAndAStillScreenKeepsItsTime) {
  char pattern[] = "/tmp/rotdemo_gif_test_XXXXXX";
  const fs::path folder = mkdtemp(pattern);
  const DacColour red{63, 0, 0};
  const DacColour green{0, 63, 0};
  GifRecording recording(OutputTarget{folder / "run.gif"});
  ScreenTracker tracker;
  const auto add = [&](ScreenState screen) {
    tracker.Take(std::move(screen));
    recording.Add(tracker);
  };
  ScreenState text;
  text.mode = kTextMode;
  add(text);                       // not recorded
  add(Screen(10, {5}, red));       // frame 0, in other colours than the rest
  add(Screen(11, {5}, red));       // the same screen: no frame
  add(Screen(13, {5}, green));     // frame 1: the DAC entry of pixel 5 changed
  add(Screen(15, {5, 6}, green));  // frame 2: pixel 6
  // Still for 50,000 retraces (713 s), longer than a GIF's delay can say (655.35 s).
  add(Screen(50'014, {5, 6}, green));
  std::string error;
  ASSERT_TRUE(recording.Finish(error)) << error;

  DecodedGif gif;
  ASSERT_TRUE(DecodeGif(folder / "run.gif", gif));
  fs::remove_all(folder);
  ASSERT_EQ(gif.frames.size(), 4u);  // the still screen goes on in a frame that changes nothing
  // The global palette is the second frame's; the first, in other colours, has its own.
  EXPECT_TRUE(gif.frames[0].localPalette);
  EXPECT_EQ(gif.frames[0].width * gif.frames[0].height, 320 * 200);
  EXPECT_EQ(gif.frames[0].screen[5], (Rgb{255, 0, 0}));
  for (std::size_t k = 1; k < gif.frames.size(); ++k) {
    EXPECT_FALSE(gif.frames[k].localPalette) << k;
    EXPECT_EQ(gif.frames[k].width * gif.frames[k].height, 1) << k;  // one pixel changed
  }
  EXPECT_EQ(gif.frames[1].screen[5], (Rgb{0, 255, 0}));
  EXPECT_EQ(gif.frames[2].screen[6], (Rgb{0, 255, 0}));
  EXPECT_TRUE(gif.frames[3].screen == gif.frames[2].screen);
  EXPECT_EQ(gif.frames[0].delayCs, Centiseconds(13) - Centiseconds(10));
  EXPECT_EQ(gif.frames[1].delayCs, Centiseconds(15) - Centiseconds(13));
  EXPECT_EQ(gif.frames[2].delayCs, 65535);
  EXPECT_EQ(gif.frames[3].delayCs, Centiseconds(50'015) - Centiseconds(15) - 65535);
}

// The animation in memory, as the page keeps it: a copy finished apart is the file as it would
// be if the run ended then, and the animation goes on unchanged.
TEST(GifAnimation, ACopyFinishedApartIsTheFileSoFarAndTheAnimationGoesOn) {
  char pattern[] = "/tmp/rotdemo_gif_test_XXXXXX";
  const fs::path folder = mkdtemp(pattern);
  const DacColour green{0, 63, 0};
  std::vector<uint8_t> bytes;
  const auto keep = [](std::vector<uint8_t>& into) {
    return [&into](std::span<const uint8_t> piece) {
      into.insert(into.end(), piece.begin(), piece.end());
    };
  };
  GifAnimation animation(keep(bytes));
  ScreenTracker tracker;
  const auto add = [&](ScreenState screen) {
    tracker.Take(std::move(screen));
    animation.Add(tracker);
  };
  std::vector<uint8_t> empty;
  GifAnimation nothing = animation;
  nothing.SendTo(keep(empty));
  EXPECT_FALSE(nothing.Finish());  // nothing in mode 13h yet
  EXPECT_TRUE(empty.empty());
  add(Screen(10, {5}, green));
  add(Screen(13, {5, 6}, green));
  std::vector<uint8_t> soFar = bytes;
  GifAnimation ending = animation;
  ending.SendTo(keep(soFar));
  ASSERT_TRUE(ending.Finish());
  add(Screen(15, {5, 6, 7}, green));
  ASSERT_TRUE(animation.Finish());
  const auto write = [&](const fs::path& file, const std::vector<uint8_t>& data) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::fwrite(data.data(), 1, data.size(), out), data.size());
    std::fclose(out);
  };
  write(folder / "so-far.gif", soFar);
  write(folder / "whole.gif", bytes);
  DecodedGif early;
  DecodedGif whole;
  ASSERT_TRUE(DecodeGif(folder / "so-far.gif", early));
  ASSERT_TRUE(DecodeGif(folder / "whole.gif", whole));
  fs::remove_all(folder);
  ASSERT_EQ(early.frames.size(), 2u);  // the latest frame shown until the next retrace
  EXPECT_EQ(early.frames[1].delayCs, Centiseconds(14) - Centiseconds(13));
  ASSERT_EQ(whole.frames.size(), 3u);
  EXPECT_TRUE(early.frames[1].screen == whole.frames[1].screen);
  EXPECT_EQ(whole.frames[1].delayCs, Centiseconds(15) - Centiseconds(13));
  EXPECT_EQ(whole.frames[2].screen[7], (Rgb{0, 255, 0}));
}

TEST_F(GifRecordingTest, ARunThatNeverShowsMode13hWritesNoFile) {
  HostedMachine hosted(settings);
  ASSERT_EQ(hosted
                .Run([] {
                  WaitForRetraceStart();
                  Halt(0);
                })
                .exitCode,
            0);
  EXPECT_FALSE(fs::exists(*settings.recordAnimation));
}

TEST_F(GifRecordingTest, ARecordingThatCannotBeWrittenFailsTheRunWith74) {
  HostedMachine hosted(settings);
  const fs::path file = *settings.recordAnimation;
  const RunOutcome outcome = hosted.Run([&] {
    SetVideoMode(0x13);
    WaitForRetraceStart();
    fs::create_directory(file);  // a folder where the file should go
    fs::create_directory(file / "kept");
    Halt(0);
  });
  EXPECT_EQ(outcome.exitCode, kExitCannotWrite);
  EXPECT_NE(outcome.stopMessage.find("cannot write the recording"), std::string::npos)
      << outcome.stopMessage;
  EXPECT_TRUE(fs::is_directory(file / "kept"));
}

TEST_F(GifRecordingTest, AHostOutOfMemoryStillKeepsTheFramesRecordedSoFar) {
  HostedMachine hosted(settings);
  const RunOutcome outcome = hosted.Run([] {
    SetVideoMode(0x13);
    for (int i = 0; i < 5; ++i) WaitForRetraceStart();
    throw std::bad_alloc();  // as the host's allocation would, mid-run
  });
  EXPECT_EQ(outcome.exitCode, kExitOutOfMemory);
  DecodedGif gif;
  ASSERT_TRUE(DecodeGif(*settings.recordAnimation, gif));
  EXPECT_GE(gif.frames.size(), 1u);
  EXPECT_EQ(gif.width, 320);
}

}  // namespace
