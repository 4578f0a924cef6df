// A run recorded as one animated GIF (ROTDEMO_RECORD naming a .gif file): the run's
// GifAnimation streamed to its file's temporary file as it is encoded, so that a recording of
// any length takes the same memory; the file is put in place at the end.
#pragma once

#include <string>

#include "host/core/screen_tracker.h"
#include "host/outputs/gif_animation.h"
#include "host/outputs/output_files.h"

class GifRecording {
 public:
  // Records to target (a file, whole or not at all; a standard stream; or nowhere).
  explicit GifRecording(const OutputTarget& target);
  GifRecording(const GifRecording&) = delete;
  GifRecording& operator=(const GifRecording&) = delete;

  // Takes the screen of each retrace, in order; the screens of other modes are not recorded.
  // When the host runs out of memory, std::bad_alloc goes on to the caller and the recording
  // keeps the frames before that screen.
  void Add(const ScreenTracker& screen) { animation_.Add(screen); }

  // Ends the recording (the last frame shown until the retrace after the last one in mode 13h)
  // and puts its file in place. False, with the reason in error, when it cannot be written. A
  // run that never showed mode 13h writes nothing.
  bool Finish(std::string& error);

 private:
  // The animation's bytes: the output is opened with the first of them.
  void Append(std::span<const uint8_t> bytes);

  OutputTarget target_;
  StreamedOutput output_;
  bool opened_ = false;
  std::string failure_;  // why the output could not be opened, if it could not
  GifAnimation animation_;
};
