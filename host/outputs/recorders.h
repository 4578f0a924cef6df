// The recordings a run can keep (ROTDEMO_RECORD), as recorders of the shared run
// (host/core/recorder.h), chosen by the form of the setting's value from one table
// (recorders.cpp): a folder, PNG captures of every mode 13h retrace; a name ending in .gif, the
// whole run as one animated GIF. Each writes bytes to a stream: the captures through
// WriteIndexedPngTo, the animation to its OutputTarget.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/core/recorder.h"
#include "host/core/screen_tracker.h"
#include "host/core/settings.h"
#include "host/outputs/gif_recording.h"
#include "host/outputs/output_files.h"

// The capture file of a retrace: folder/NNNNNN.png.
std::filesystem::path CaptureFile(const std::filesystem::path& folder, uint64_t retrace);

// Every retrace in mode 13h as folder/NNNNNN.png (WriteIndexedPng); one that cannot be written
// ends the run (exit code 74).
class CaptureRecorder : public Recorder {
 public:
  explicit CaptureRecorder(std::filesystem::path folder) : folder_(std::move(folder)) {}
  void Record(const ScreenTracker& screen) override;

 private:
  std::filesystem::path folder_;
};

// The run as one animated GIF (GifRecording), streamed to its target as the run goes and put in
// place when it ends.
class AnimationRecorder : public Recorder {
 public:
  explicit AnimationRecorder(const OutputTarget& target) : recording_(target) {}
  void Record(const ScreenTracker& screen) override { recording_.Add(screen); }
  std::optional<std::string> Finish() override;

 private:
  GifRecording recording_;
};

// The places of the recordings that were prepared before the run (PrepareRecordingFile).
struct RecordingTargets {
  std::optional<OutputTarget> animation;  // by default, the file named
};

// The recorders that settings ask for, in the table's order.
std::vector<std::unique_ptr<Recorder>> RecordersFor(const Settings& settings,
                                                    const RecordingTargets& targets);
