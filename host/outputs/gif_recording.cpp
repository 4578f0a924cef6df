#include "host/outputs/gif_recording.h"

#include <algorithm>
#include <utility>

#include "host/core/screen_picture.h"
#include "platform/pc/clock.h"
#include "platform/pc_map.h"

namespace {

constexpr uint64_t kMaxDelayCs = 0xFFFF;  // a frame's delay is a 16-bit count

GifPalette GifColours(const DacPalette& palette) {
  GifPalette colours{};
  for (int i = 0; i < 256; ++i) {
    colours[i] = {Dac6To8(palette[i].red), Dac6To8(palette[i].green), Dac6To8(palette[i].blue)};
  }
  return colours;
}

}  // namespace

uint64_t CentisecondsAtRetrace(uint64_t retrace) {
  return (retrace * kDotsPerFrame * 100 + kDotClockHz / 2) / kDotClockHz;
}

GifEncoder GifRecording::Encoder() {
  return GifEncoder([this](std::span<const uint8_t> piece) {
    encoded_.insert(encoded_.end(), piece.begin(), piece.end());
  });
}

void GifRecording::Add(const ScreenTracker& tracker) {
  const ScreenState& screen = tracker.Screen();
  if (screen.mode != kGraphicsMode || screen.graphics.size() != kGraphicsScreenBytes) return;
  lastGraphicsRetrace_ = screen.retrace;
  const ScreenChange& change = tracker.Change();
  if (latest_ && !change.pixels && !change.graphicsPalette) return;
  if (latest_) Encode(*latest_, screen.retrace, screen.palette);
  // Nothing changed in colour (new pixel values of the same colours): one pixel carries the
  // delay.
  const PixelRectangle changed = latest_
                                     ? tracker.ColourChange().value_or(PixelRectangle{0, 0, 1, 1})
                                     : PixelRectangle{0, 0, kGraphicsWidth, kGraphicsHeight};
  latest_ = Frame{screen.retrace, screen.graphics, screen.palette, changed};
}

// The global palette is the second frame's: a program sets its palette after the mode set, so
// the first frame is often the mode set's blank screen in the BIOS's colours.
void GifRecording::Start(const Frame& first, const DacPalette& global) {
  started_ = true;
  globalPalette_ = global;
  encodedCs_ = CentisecondsAtRetrace(first.retrace);
  GifEncoder encoder = Encoder();
  encoder.PutScreen(kGraphicsWidth, kGraphicsHeight, GifColours(global));
  encoder.PutLoopForEver();
}

void GifRecording::Encode(const Frame& frame, uint64_t untilRetrace, const DacPalette& next) {
  if (!started_) Start(frame, next);
  const uint64_t untilCs = CentisecondsAtRetrace(untilRetrace);
  uint64_t delayCs = untilCs - encodedCs_;
  encodedCs_ = untilCs;
  // A frame longer than a delay can say goes on in one-pixel frames that change nothing.
  PixelRectangle area = frame.changed;
  do {
    const uint64_t part = std::min(delayCs, kMaxDelayCs);
    PutImage(frame, area, part);
    delayCs -= part;
    area = {0, 0, 1, 1};
  } while (delayCs > 0);
}

void GifRecording::PutImage(const Frame& frame, const PixelRectangle& area, uint64_t delayCs) {
  std::vector<uint8_t> pixels;
  pixels.reserve(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
  for (int y = area.top; y < area.top + area.height; ++y) {
    const auto start =
        frame.pixels.begin() + static_cast<std::ptrdiff_t>(y) * kGraphicsWidth + area.left;
    pixels.insert(pixels.end(), start, start + area.width);
  }
  const GifPalette local = GifColours(frame.palette);
  Encoder().PutImage({area.left, area.top, area.width, area.height}, pixels,
                     static_cast<uint16_t>(delayCs),
                     frame.palette != globalPalette_ ? &local : nullptr);
}

std::vector<uint8_t> GifRecording::Finish() {
  if (latest_) {
    Encode(*latest_, lastGraphicsRetrace_ + 1, latest_->palette);
    latest_.reset();
  }
  if (!started_) return {};  // nothing was shown in mode 13h
  Encoder().PutEnd();
  started_ = false;
  return std::exchange(encoded_, {});
}

std::vector<uint8_t> GifRecording::SoFar() const {
  GifRecording copy = *this;
  return copy.Finish();
}
