/*
 * Recognises the phase on the screen by its caption's pixels and times its frames in retraces. The
 * constructor works out once which pixels each known caption sets; at each changed mode 13h
 * screen, Observe looks for one of those patterns and either starts a new reading or adds a frame
 * to the current one. The text is then rebuilt from the reading, and Observe reports whether the
 * words differ. Retraces have to arrive in order, since inGraphics_ and the reading carry over
 * from one to the next.
 */
#include "host/core/phase_readout.h"

#include <cstdio>
#include <utility>

#include "demo/demo.h"
#include "host/core/screen_picture.h"
#include "platform/pc/clock.h"
#include "platform/pc/rom_font.h"
#include "platform/pc_map.h"
#include "platform/text.h"

namespace {

constexpr const char* kSeparator = " — ";

// Where the glyphs of a caption drawn centred in the program's caption rows set pixels, as
// screen offsets.
std::vector<uint32_t> InkOf(const Text& caption) {
  const auto& font = RomFontGlyphs();
  // Negative for a caption wider than the screen; the test on x below then drops the pixels that
  // fall outside, which would otherwise land on a neighbouring row.
  const int left = (kGraphicsWidth - kCaptionCell * static_cast<int>(caption.size())) / 2;
  std::vector<uint32_t> ink;
  for (size_t i = 0; i < caption.size(); ++i) {
    // The cast keeps characters of 80h and above from becoming a negative index where char is
    // signed.
    const uint8_t* glyph = &font[kCaptionCell * static_cast<uint8_t>(caption[i])];
    for (int row = 0; row < kCaptionCell; ++row) {
      for (int column = 0; column < kCaptionCell; ++column) {
        const int x = left + kCaptionCell * static_cast<int>(i) + column;
        // Each glyph row is one byte with its leftmost pixel in the top bit.
        if ((glyph[row] & (0x80 >> column)) == 0 || x < 0 || x >= kGraphicsWidth) continue;
        ink.push_back(static_cast<uint32_t>((kCaptionTop + row) * kGraphicsWidth + x));
      }
    }
  }
  return ink;
}

// Whether the screen shows that ink in one colour, and something else somewhere in its rows
// (a screen of a single colour shows no caption).
bool ShowsInk(const std::vector<uint8_t>& graphics, const std::vector<uint32_t>& ink) {
  if (ink.empty()) return false;
  // The ink's own colour is taken from its first pixel, so a caption is found whatever palette
  // entry it is drawn in. The empty check above has to come first.
  const uint8_t colour = graphics[ink.front()];
  for (const uint32_t offset : ink) {
    if (graphics[offset] != colour) return false;
  }
  const uint32_t rowsStart = kCaptionTop * kGraphicsWidth;
  const uint32_t rowsEnd = (kCaptionTop + kCaptionCell) * kGraphicsWidth;
  for (uint32_t offset = rowsStart; offset < rowsEnd; ++offset) {
    if (graphics[offset] != colour) return true;
  }
  return false;
}

}  // namespace

double PhaseReading::FramesPerSecond() const {
  if (framesAfterFirst == 0 || lastRetrace == firstRetrace) return 0;
  // With a refresh of 70 Hz, 10 frames over 140 retraces make 10 * 70 / 140 = 5 frames a second,
  // and 200 ms a frame below.
  return static_cast<double>(framesAfterFirst) * kRefreshHz /
         static_cast<double>(lastRetrace - firstRetrace);
}

double PhaseReading::MillisecondsPerFrame() const {
  if (framesAfterFirst == 0) return 0;
  return static_cast<double>(lastRetrace - firstRetrace) * 1000.0 / kRefreshHz /
         static_cast<double>(framesAfterFirst);
}

PhaseReadout::PhaseReadout(std::string model, std::span<const std::string_view> captions)
    : model_(std::move(model)) {
  for (const std::string_view caption : captions) {
    captions_.push_back(KnownCaption{std::string(caption), InkOf(Cp437(caption))});
  }
  // Sets the model's name as the text before any screen arrives, so the first Observe returns true
  // only if it has more to say.
  text_ = TextOf(reading_);
}

std::string PhaseReadout::CaptionShown(const std::vector<uint8_t>& graphics) const {
  // The first match wins, so the order of the captions decides if the screen fits more than one.
  for (const KnownCaption& caption : captions_) {
    if (ShowsInk(graphics, caption.ink)) return caption.utf8;
  }
  return {};
}

bool PhaseReadout::Observe(const ScreenTracker& tracker) {
  const ScreenState& screen = tracker.Screen();
  // The size is checked too, because ShowsInk indexes the screen by offset without a check of its
  // own.
  const bool graphics =
      screen.mode == kGraphicsMode && screen.graphics.size() == kGraphicsScreenBytes;
  const bool firstInMode = !inGraphics_;  // in mode 13h now, not at the retrace before
  inGraphics_ = graphics;
  // The reading, and so the text, changes only when the screen does: a retrace that shows the
  // same screen again costs nothing.
  if (!graphics) {
    if (firstInMode) return false;  // out of mode 13h before as well
    // Leaving mode 13h ends the phase; the same caption shown after a return starts a fresh
    // reading.
    reading_ = PhaseReading{};
  } else if (firstInMode || tracker.Change().pixels) {
    std::string caption = CaptionShown(screen.graphics);
    if (firstInMode || caption != reading_.caption) {
      // The phase's first frame: both retraces are this one and no frame is counted yet, so the
      // time before it stays out of the rate. A screen without a known caption gets a reading too,
      // with an empty caption.
      reading_ = PhaseReading{std::move(caption), screen.retrace, 0, screen.retrace};
    } else {
      ++reading_.framesAfterFirst;
      reading_.lastRetrace = screen.retrace;
    }
  } else {
    return false;
  }
  std::string text = TextOf(reading_);
  // The reading may have moved on even so, when the rounded rate reads the same; a caller that
  // needs every frame has to look at Reading() and not at this result.
  if (text == text_) return false;
  text_ = std::move(text);
  return true;
}

std::string PhaseReading::RateText() const {
  if (framesAfterFirst == 0) return {};
  char rate[64];
  std::snprintf(rate, sizeof rate, "%.1f frames/s, %.0f ms a frame", FramesPerSecond(),
                MillisecondsPerFrame());
  return rate;
}

std::string PhaseReadout::TextOf(const PhaseReading& reading) const {
  std::string text = std::string(kName) + kSeparator + model_;
  if (reading.caption.empty()) return text;
  text += kSeparator + reading.caption;
  return text + kSeparator + RateOrFirstFrame(reading);
}

std::string PhaseReadout::RateOrFirstFrame(const PhaseReading& reading) {
  return reading.framesAfterFirst == 0 ? "first frame, timing the next" : reading.RateText();
}

std::string ModelReadoutName(CpuModel model) {
  const CpuModelInfo& info = CpuModelInfoOf(model);
  return std::string(info.chips.empty() ? info.name : info.chips);
}
