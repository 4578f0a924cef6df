// The mode 13h screens of a run as one animated GIF, given to a byte sink as it is encoded
// (GifEncoder): the DAC as palette (a local palette on the frames that show a colour the global
// one lacks), a frame only where the screen changed (only the rectangle that changed), each
// shown until the next change, looping. Where the bytes go is the caller's: a file streamed as
// it grows (GifRecording), or memory, from which a copy of the animation gives the file as it
// would be if the run ended now.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/core/screen_state.h"
#include "host/core/screen_tracker.h"
#include "host/outputs/gif_encoder.h"

// The centiseconds from retrace 0 to a retrace, rounded to the nearest: the frames' delays are
// differences of these, so that the whole recording keeps time to 1 cs.
uint64_t CentisecondsAtRetrace(uint64_t retrace);

class GifAnimation {
 public:
  explicit GifAnimation(GifEncoder::Sink sink) : sink_(std::move(sink)) {}

  // The sink of a copy made to finish apart from this one.
  void SendTo(GifEncoder::Sink sink) { sink_ = std::move(sink); }

  // Takes the screen of each retrace, in order; the screens of other modes are not recorded.
  // When the host runs out of memory, std::bad_alloc goes on to the caller and the animation
  // keeps the frames before that screen.
  void Add(const ScreenTracker& screen);

  // Ends the animation: the last frame shown until the retrace after the last one in mode 13h,
  // then the trailer. False when nothing was shown in mode 13h, and nothing was given.
  bool Finish();

 private:
  struct Frame {
    uint64_t retrace = 0;
    std::vector<uint8_t> pixels;
    DacPalette palette{};
    // The pixels whose colour differs from the frame before (the GIF's frames follow the
    // screen's changes, so that is what the GIF shows before it); all of them for the first.
    PixelRectangle changed;
  };
  void Start(const Frame& first, const DacPalette& global);
  // Encodes frame, shown until that retrace; next: the palette of the frame after it.
  void Encode(const Frame& frame, uint64_t untilRetrace, const DacPalette& next);
  void PutImage(const Frame& frame, const PixelRectangle& area, uint64_t delayCs);
  // Copies frame's pixels in area to area_, each index i as indices[i]; false (area_ unfinished)
  // where one is -1.
  bool CopyArea(const Frame& frame, const PixelRectangle& area,
                const std::array<int, 256>& indices);
  GifEncoder Encoder() { return GifEncoder(sink_); }

  GifEncoder::Sink sink_;
  bool started_ = false;
  bool outOfMemory_ = false;   // a screen could not be taken: the frames before it are kept
  std::vector<uint8_t> area_;  // an image's pixels, as the encoder takes them
  GifPalette globalColours_{};
  std::optional<Frame> latest_;  // the latest change, its delay not known yet
  uint64_t lastGraphicsRetrace_ = 0;
  uint64_t encodedCs_ = 0;  // the delays encoded so far
};
