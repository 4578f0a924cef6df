/*
 * Passes the animation's encoded bytes to the output through a callback, holding any failure until
 * Finish reports it.
 */
#include "host/outputs/gif_recording.h"

#include "host/core/shown_value.h"

GifRecording::GifRecording(const OutputTarget& target)
    : target_(target), animation_([this](std::span<const uint8_t> bytes) { Append(bytes); }) {}

void GifRecording::Append(std::span<const uint8_t> bytes) {
  if (!opened_) {
    opened_ = true;
    output_.Open(target_, failure_);
  }
  // The result is left unread: output_ keeps its first write error, and its Finish reports it.
  if (failure_.empty()) output_.Append(bytes.data(), bytes.size());
}

bool GifRecording::Finish(std::string& error) {
  // Comes before the check of failure_, since any bytes it still sends through Append can set it.
  if (!animation_.Finish()) return true;  // nothing was shown in mode 13h
  std::string named = "the recording";
  if (!target_.stream && !target_.discard) named += ' ' + ShownText(target_.file.string());
  if (!failure_.empty()) {
    error = "cannot write " + named + ": " + failure_;
    return false;
  }
  std::string reason;
  if (output_.Finish(reason)) return true;
  error = "cannot write " + named + ": " + reason;
  return false;
}
