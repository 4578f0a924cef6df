// The readout beside the screen: the phase known by its caption, whatever the picture behind
// it, and the phase's steady frame rate counted from its first frame.
#include "host/core/phase_readout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "demo/demo.h"
#include "host/core/screen_tracker.h"
#include "host/core/settings.h"
#include "platform/pc/clock.h"
#include "platform/pc/rom_font.h"
#include "platform/pc_map.h"
#include "platform/text.h"
#include "tests/host/hosted_run.h"

namespace {

const std::string kPrefix = "rotdemo — i386DX-33 + i387DX";

// A mode 13h screen at a retrace: a pattern of many colours (a stand-in for the picture, under
// the caption rows too) and, if given, a caption drawn centred on row 191 in colour 15.
ScreenState Screen(uint64_t retrace, const std::string& captionUtf8, uint8_t seed = 0) {
  ScreenState screen;
  screen.retrace = retrace;
  screen.mode = kGraphicsMode;
  screen.graphics.resize(kGraphicsScreenBytes);
  for (size_t i = 0; i < screen.graphics.size(); ++i) {
    screen.graphics[i] = static_cast<uint8_t>((i * 7 + i / 320 * 3 + seed) % 256);
  }
  const Text caption = Cp437(captionUtf8);
  const int left = (320 - 8 * static_cast<int>(caption.size())) / 2;
  const auto& font = RomFontGlyphs();
  for (size_t c = 0; c < caption.size(); ++c) {
    for (int row = 0; row < 8; ++row) {
      const uint8_t bits = font[8 * static_cast<uint8_t>(caption[c]) + row];
      for (int column = 0; column < 8; ++column) {
        if (bits & (0x80 >> column)) {
          screen.graphics[(191 + row) * 320 + left + 8 * static_cast<int>(c) + column] = 15;
        }
      }
    }
  }
  return screen;
}

PhaseReadout DemoReadout() { return PhaseReadout("i386DX-33 + i387DX", kPhaseCaptions); }

// The demo's readout fed as the shared run feeds it: each screen through a tracker first.
class WatchedReadout {
 public:
  bool Observe(ScreenState screen) {
    tracker_.Take(std::move(screen));
    return readout_.Observe(tracker_);
  }
  const PhaseReading& Reading() const { return readout_.Reading(); }
  const std::string& Text() const { return readout_.Text(); }

 private:
  ScreenTracker tracker_;
  PhaseReadout readout_ = DemoReadout();
};

TEST(PhaseReadout, NamesTheModelAloneOutsideMode13h) {
  WatchedReadout readout;
  EXPECT_EQ(readout.Text(), kPrefix);
  ScreenState text;
  text.mode = kTextMode;
  EXPECT_FALSE(readout.Observe(text));
  EXPECT_EQ(readout.Text(), kPrefix);
}

TEST(PhaseReadout, KnowsEachCaptionOverAnyPictureAndNoneOnAScreenWithout) {
  for (const std::string_view caption : kPhaseCaptions) {
    for (const uint8_t seed : std::initializer_list<uint8_t>{0, 1, 15, 200}) {
      WatchedReadout readout;
      readout.Observe(Screen(10, std::string(caption), seed));
      EXPECT_EQ(readout.Reading().caption, caption) << "seed " << int(seed);
    }
  }
  // No phase without a caption (the black screen before the first frame, another program).
  WatchedReadout readout;
  readout.Observe(Screen(10, ""));
  readout.Observe(Screen(11, "", 1));
  EXPECT_EQ(readout.Reading().caption, "");
  EXPECT_EQ(readout.Text(), kPrefix);
  // A screen of one colour has every caption's strokes in that colour, and shows none.
  ScreenState plain = Screen(12, "");
  plain.graphics.assign(kGraphicsScreenBytes, 15);
  readout.Observe(plain);
  EXPECT_EQ(readout.Reading().caption, "");
}

TEST(PhaseReadout, SaysFirstFrameUntilTheSecondThenTheRateFromTheFirst) {
  WatchedReadout readout;
  const std::string phase1 = kPrefix + " — sans table précalculée — ";
  // Start-up took 200 retraces; then a frame every 53 or 54 retraces.
  EXPECT_TRUE(readout.Observe(Screen(200, "sans table précalculée", 0)));
  EXPECT_EQ(readout.Text(), phase1 + "first frame, timing the next");
  EXPECT_EQ(readout.Reading().RateText(), "");
  // Retraces showing the same screen are no frames.
  EXPECT_FALSE(readout.Observe(Screen(230, "sans table précalculée", 0)));
  EXPECT_TRUE(readout.Observe(Screen(253, "sans table précalculée", 1)));
  EXPECT_EQ(readout.Text(), phase1 + "1.3 frames/s, 756 ms a frame");
  readout.Observe(Screen(307, "sans table précalculée", 2));
  EXPECT_EQ(readout.Reading().framesAfterFirst, 2u);
  EXPECT_EQ(readout.Text(), phase1 + "1.3 frames/s, 763 ms a frame");
  EXPECT_EQ(readout.Reading().RateText(), "1.3 frames/s, 763 ms a frame");
  EXPECT_NEAR(readout.Reading().MillisecondsPerFrame(), 107 * 1000 / kRefreshHz / 2, 1e-9);
  EXPECT_NEAR(readout.Reading().FramesPerSecond(), 2 * kRefreshHz / 107, 1e-9);
}

TEST(PhaseReadout, ANewCaptionOrAReturnToMode13hStartsAPhaseAfresh) {
  WatchedReadout readout;
  readout.Observe(Screen(100, "sans table précalculée", 0));
  readout.Observe(Screen(153, "sans table précalculée", 1));
  readout.Observe(Screen(160, "AVEC table", 2));
  EXPECT_EQ(readout.Text(), kPrefix + " — AVEC table — first frame, timing the next");
  readout.Observe(Screen(174, "AVEC table", 3));
  EXPECT_EQ(readout.Text(), kPrefix + " — AVEC table — 5.0 frames/s, 200 ms a frame");
  ScreenState text;
  text.retrace = 175;
  text.mode = kTextMode;
  readout.Observe(text);
  readout.Observe(Screen(176, "AVEC table", 3));
  EXPECT_EQ(readout.Reading().firstRetrace, 176u);
  EXPECT_EQ(readout.Reading().framesAfterFirst, 0u);
}

// Records the readout's texts and the retraces that showed a new frame (the black screen of
// the mode set is none).
class ReadoutRecorder : public Display {
 public:
  void ShowScreen(const ScreenTracker& tracker) override {
    const ScreenState& screen = tracker.Screen();
    const bool black = std::all_of(screen.graphics.begin(), screen.graphics.end(),
                                   [](uint8_t pixel) { return pixel == 0; });
    if (screen.mode == kGraphicsMode && NewPixels(tracker) && !black) {
      changes.push_back(screen.retrace);
    }
  }
  void ShowReadout(const std::string& text) override { texts.push_back(text); }
  bool TakesKeys() const override { return false; }

  std::vector<uint64_t> changes;
  std::vector<std::string> texts;

 private:
  // Against the retrace before, whatever its mode.
  static bool NewPixels(const ScreenTracker& tracker) {
    const ScreenChange& change = tracker.Change();
    return change.pixels || change.mode || change.first;
  }
};

// The retrace of the frame after which the program sees a key typed at that retrace (the last
// phase's is never seen: the program leaves mode 13h before the next retrace).
uint64_t PhaseEnd(const std::vector<uint64_t>& changes, uint64_t keyRetrace) {
  const auto end = std::lower_bound(changes.begin(), changes.end(), keyRetrace);
  return end == changes.end() ? changes.back() : *end;
}

// The rate of the frames shown after retrace `after` up to retrace `until`, counted here.
std::string RateBetween(const std::vector<uint64_t>& changes, uint64_t after, uint64_t until) {
  std::vector<uint64_t> frames;
  for (const uint64_t retrace : changes) {
    if (retrace > after && retrace <= until) frames.push_back(retrace);
  }
  const double span = static_cast<double>(frames.back() - frames.front());
  char text[64];
  std::snprintf(text, sizeof text, "%.1f frames/s, %.0f ms a frame",
                static_cast<double>(frames.size() - 1) * kRefreshHz / span,
                span * 1000 / kRefreshHz / static_cast<double>(frames.size() - 1));
  return text;
}

TEST(PhaseReadout, TheWholeDemoReadsEachPhaseAndItsSteadyRateOnTheDefaultModel) {
  Settings settings = HeadlessSettings();
  settings.machine.currentDirectory = ROTDEMO_SOURCE_DIR "/assets";
  std::string error;
  const uint64_t keys[] = {500, 700, 800};
  settings.keys = *ParseKeyScript("500,700,800", error);
  ReadoutRecorder recorder;
  NativeRun run(settings, recorder);
  ASSERT_EQ(run.Run(RotdemoProgram).exitCode, 0);

  // Each phase's rate over all its frames, as the readout reads at its last frame.
  uint64_t start = 0;
  for (int phase = 0; phase < 3; ++phase) {
    const uint64_t end = PhaseEnd(recorder.changes, keys[phase]);
    const std::string expected = kPrefix + " — " + std::string(kPhaseCaptions[phase]) + " — " +
                                 RateBetween(recorder.changes, start, end);
    bool seen = false;
    for (const std::string& text : recorder.texts) seen = seen || text == expected;
    EXPECT_TRUE(seen) << "never read: " << expected;
    start = end;
  }
  EXPECT_EQ(recorder.texts.front(), kPrefix);
  EXPECT_EQ(recorder.texts[1],
            kPrefix + " — sans table précalculée — first frame, timing the next");
  bool phase1Rate = false;
  for (const std::string& text : recorder.texts) {
    phase1Rate =
        phase1Rate || text.starts_with(kPrefix + " — sans table précalculée — 1.3 frames/s");
    EXPECT_EQ(text.find("0.0 frames/s"), std::string::npos) << text;
  }
  EXPECT_TRUE(phase1Rate);
}

}  // namespace
