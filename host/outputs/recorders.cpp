#include "host/outputs/recorders.h"

#include <cinttypes>
#include <cstdio>

#include "host/core/exit_codes.h"
#include "host/core/screen_picture.h"
#include "host/outputs/png_writer.h"
#include "platform/pc/machine.h"
#include "platform/pc_map.h"

std::filesystem::path CaptureFile(const std::filesystem::path& folder, uint64_t retrace) {
  char name[32];
  std::snprintf(name, sizeof name, "%06" PRIu64 ".png", retrace);
  return folder / name;
}

void CaptureRecorder::Record(const ScreenTracker& tracker) {
  const ScreenState& screen = tracker.Screen();
  if (screen.mode != kGraphicsMode) return;
  std::string error;
  if (!WriteIndexedPng(CaptureFile(folder_, screen.retrace), kGraphicsWidth, kGraphicsHeight,
                       screen.graphics.data(), screen.palette, error)) {
    throw HostStop{kExitCannotWrite, error};
  }
}

std::optional<std::string> AnimationRecorder::Finish() {
  std::string error;
  if (recording_.Write(target_, error)) return std::nullopt;
  return error;
}
