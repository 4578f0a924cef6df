// A run recorded as one animated GIF (ROTDEMO_RECORD naming a .gif file): the mode 13h screens
// with the DAC as palette (a local palette on the frames where it differs from the global one),
// a frame only where the screen changed (only the rectangle that changed), each shown
// until the next change, looping. Encoded with giflib as the run goes and streamed to its file's
// temporary file as it is encoded, so that a recording of any length takes the same memory; the
// file is put in place at the end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/core/screen_state.h"
#include "host/core/screen_tracker.h"
#include "host/outputs/output_files.h"

struct GifFileType;

// The centiseconds from retrace 0 to a retrace, rounded to the nearest: the frames' delays are
// differences of these, so that the whole recording keeps time to 1 cs.
uint64_t CentisecondsAtRetrace(uint64_t retrace);

class GifRecording {
 public:
  // Records to target (a file, whole or not at all; a standard stream; or nowhere).
  explicit GifRecording(const OutputTarget& target);
  ~GifRecording();
  GifRecording(const GifRecording&) = delete;
  GifRecording& operator=(const GifRecording&) = delete;

  // Takes the screen of each retrace, in order; the screens of other modes are not recorded.
  // When the host runs out of memory, std::bad_alloc goes on to the caller and the recording
  // keeps the frames before that screen.
  void Add(const ScreenTracker& screen);

  // Ends the recording (the last frame shown until the retrace after the last one in mode 13h)
  // and puts its file in place. False, with the reason in error, when it cannot be written. A
  // run that never showed mode 13h writes nothing.
  bool Finish(std::string& error);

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
  void Fail(const char* what);

  OutputTarget target_;
  StreamedOutput output_;
  GifFileType* gif_ = nullptr;
  bool outOfMemory_ = false;  // a screen could not be taken: the frames before it are kept
  std::vector<uint8_t> row_;  // a row of an image, as giflib takes it
  std::string failure_;       // the first encoding failure, if any
  DacPalette globalPalette_{};
  std::optional<Frame> latest_;  // the latest change, its delay not known yet
  uint64_t lastGraphicsRetrace_ = 0;
  uint64_t encodedCs_ = 0;  // the delays encoded so far
};
