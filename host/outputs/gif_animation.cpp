#include "host/outputs/gif_animation.h"

#include <algorithm>
#include <array>
#include <new>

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

// For each colour of from, the first index of the same colour in to, or -1 where to lacks it.
// An image coded with the first index of each colour shows the same in fewer distinct pixels, and
// so codes shorter where a palette repeats colours; with the global palette's indices it needs no
// palette of its own.
std::array<int, 256> FirstOfEachColour(const GifPalette& from, const GifPalette& to) {
  std::array<int, 256> first{};
  for (int i = 0; i < 256; ++i) {
    first[i] = static_cast<int>(std::find(to.begin(), to.end(), from[i]) - to.begin());
    if (first[i] == 256) first[i] = -1;
  }
  return first;
}

}  // namespace

uint64_t CentisecondsAtRetrace(uint64_t retrace) {
  return (retrace * kDotsPerFrame * 100 + kDotClockHz / 2) / kDotClockHz;
}

void GifAnimation::Add(const ScreenTracker& tracker) {
  if (outOfMemory_) return;
  const ScreenState& screen = tracker.Screen();
  if (screen.mode != kGraphicsMode || screen.graphics.size() != kGraphicsScreenBytes) return;
  lastGraphicsRetrace_ = screen.retrace;
  const ScreenChange& change = tracker.Change();
  if (latest_ && !change.pixels && !change.graphicsPalette) return;
  try {
    if (latest_) Encode(*latest_, screen.retrace, screen.palette);
    // Nothing changed in colour (new pixel values of the same colours): one pixel carries the
    // delay.
    const PixelRectangle changed = latest_
                                       ? tracker.ColourChange().value_or(PixelRectangle{0, 0, 1, 1})
                                       : PixelRectangle{0, 0, kGraphicsWidth, kGraphicsHeight};
    // The frame's storage is taken once and used again, so that a long run asks for no more.
    if (!latest_) {
      latest_ = Frame{screen.retrace, screen.graphics, screen.palette, changed};
    } else {
      latest_->retrace = screen.retrace;
      latest_->pixels = screen.graphics;
      latest_->palette = screen.palette;
      latest_->changed = changed;
    }
  } catch (const std::bad_alloc&) {
    outOfMemory_ = true;
    throw;
  }
}

// The global palette is the second frame's: a program sets its palette after the mode set, so
// the first frame is often the mode set's blank screen in the BIOS's colours.
void GifAnimation::Start(const Frame& first, const DacPalette& global) {
  started_ = true;
  area_.reserve(kGraphicsScreenBytes);
  globalColours_ = GifColours(global);
  encodedCs_ = CentisecondsAtRetrace(first.retrace);
  GifEncoder encoder = Encoder();
  encoder.PutScreen(kGraphicsWidth, kGraphicsHeight, globalColours_);
  encoder.PutLoopForEver();
}

void GifAnimation::Encode(const Frame& frame, uint64_t untilRetrace, const DacPalette& next) {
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

void GifAnimation::PutImage(const Frame& frame, const PixelRectangle& area, uint64_t delayCs) {
  const GifPalette local = GifColours(frame.palette);
  const bool inGlobal = CopyArea(frame, area, FirstOfEachColour(local, globalColours_));
  if (!inGlobal) CopyArea(frame, area, FirstOfEachColour(local, local));
  Encoder().PutImage({area.left, area.top, area.width, area.height}, area_,
                     static_cast<uint16_t>(delayCs), inGlobal ? nullptr : &local);
}

bool GifAnimation::CopyArea(const Frame& frame, const PixelRectangle& area,
                            const std::array<int, 256>& indices) {
  area_.clear();
  for (int y = area.top; y < area.top + area.height; ++y) {
    const auto row =
        frame.pixels.begin() + static_cast<std::ptrdiff_t>(y) * kGraphicsWidth + area.left;
    for (auto pixel = row; pixel != row + area.width; ++pixel) {
      const int index = indices[*pixel];
      if (index < 0) return false;
      area_.push_back(static_cast<uint8_t>(index));
    }
  }
  return true;
}

bool GifAnimation::Finish() {
  if (latest_) {
    Encode(*latest_, lastGraphicsRetrace_ + 1, latest_->palette);
    latest_.reset();
  }
  if (!started_) return false;  // nothing was shown in mode 13h
  Encoder().PutEnd();
  return true;
}
