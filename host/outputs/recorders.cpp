/*
 * Builds the recorders a run asks for and carries each one's output to disk. RecordersFor walks
 * the kRecordings table and, for a Settings path that is set, calls that row's function to make
 * the recorder. The captures write one PNG for each graphics-mode retrace and end the run by
 * throwing HostStop on failure, while the animation hands back the reason its Finish failed as
 * text.
 */
#include "host/outputs/recorders.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

#include "host/core/exit_codes.h"
#include "host/core/screen_picture.h"
#include "host/outputs/png_writer.h"
#include "platform/pc/machine.h"
#include "platform/pc_map.h"

std::filesystem::path CaptureFile(const std::filesystem::path& folder, uint64_t retrace) {
  char name[32];
  // Six digits is a minimum: 42 gives 000042.png, 1000000 gives 1000000.png. The longest uint64_t
  // has 20 digits, so 32 bytes hold it.
  std::snprintf(name, sizeof name, "%06" PRIu64 ".png", retrace);
  return folder / name;
}

void CaptureRecorder::Record(const ScreenTracker& tracker) {
  const ScreenState& screen = tracker.Screen();
  // Retraces in other modes leave no file, so the numbers in the folder can have gaps.
  if (screen.mode != kGraphicsMode) return;
  std::string error;
  if (!WriteIndexedPng(CaptureFile(folder_, screen.retrace), kGraphicsWidth, kGraphicsHeight,
                       screen.graphics.data(), screen.palette, error)) {
    throw HostStop{kExitCannotWrite, error};
  }
}

std::optional<std::string> AnimationRecorder::Finish() {
  std::string error;
  if (recording_.Finish(error)) return std::nullopt;
  return error;
}

namespace {

std::unique_ptr<Recorder> MakeAnimation(const std::filesystem::path& file,
                                        const RecordingTargets& targets) {
  // Without a prepared target, only the path is set: no stream, not discarded, not marked as
  // existing.
  return std::make_unique<AnimationRecorder>(targets.animation.value_or(OutputTarget{file}));
}

std::unique_ptr<Recorder> MakeCaptures(const std::filesystem::path& folder,
                                       const RecordingTargets&) {
  return std::make_unique<CaptureRecorder>(folder);
}

// One row a kind of recording: the field of Settings that its form of ROTDEMO_RECORD fills (the
// settings read the form: ReadRecord, host/core/settings.cpp), and its recorder.
struct RecordingRow {
  std::optional<std::filesystem::path> Settings::*path;
  std::unique_ptr<Recorder> (*make)(const std::filesystem::path& path,
                                    const RecordingTargets& targets);
};

constexpr RecordingRow kRecordings[] = {
    {&Settings::recordAnimation, MakeAnimation},
    {&Settings::recordFolder, MakeCaptures},
};

}  // namespace

std::vector<std::unique_ptr<Recorder>> RecordersFor(const Settings& settings,
                                                    const RecordingTargets& targets) {
  std::vector<std::unique_ptr<Recorder>> recorders;
  for (const RecordingRow& row : kRecordings) {
    // An unset path adds nothing; with both set, the animation comes first.
    if (const auto& path = settings.*row.path) recorders.push_back(row.make(*path, targets));
  }
  return recorders;
}
