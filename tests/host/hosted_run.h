// Runs in-process with the native host, as main makes them (host/native/native_run.h), for the
// host's tests: the program is a small body written in the test, through the platform calls.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "host/core/display.h"
#include "host/core/exit_codes.h"
#include "host/core/settings.h"
#include "host/native/native_run.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/pc/machine.h"
#include "platform/registers.h"

inline Settings HeadlessSettings() {
  Settings settings;
  settings.display = DisplayKind::kHeadless;
  settings.machine.timing = Timing::kVirtual;
  return settings;
}

// The host's standard output and warnings, kept in memory.
class CapturedStream {
 public:
  CapturedStream() : stream_(open_memstream(&buffer_, &size_)) {}
  ~CapturedStream() {
    std::fclose(stream_);
    std::free(buffer_);
  }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;
  std::FILE* stream() { return stream_; }
  std::string Text() {
    std::fflush(stream_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* stream_;
};

// A headless run with the native host, its output and warnings kept.
class HostedMachine {
 public:
  explicit HostedMachine(const Settings& settings = HeadlessSettings())
      : run_(settings, display_, output_.stream(), errors_.stream()) {}
  Machine& machine() { return run_.machine(); }
  RunOutcome Run(const std::function<void()>& body) { return run_.Run(body); }
  std::string Output() { return output_.Text(); }
  std::string Errors() { return errors_.Text(); }

 private:
  CapturedStream output_;
  CapturedStream errors_;
  HeadlessDisplay display_;
  NativeRun run_;
};

// Program steps, through the platform as the units use it.
inline void SetVideoMode(uint8_t mode) {
  Registers regs;
  regs.ax = mode;
  Intr(0x10, regs);
}

inline void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  PortOut(kDacWriteIndex, index);
  PortOut(kDacData, red);
  PortOut(kDacData, green);
  PortOut(kDacData, blue);
}

// Polls input status 1 until the next vertical retrace begins.
inline void WaitForRetraceStart() {
  while (PortIn(kInputStatus1) & kVerticalRetraceBit) {
  }
  while (!(PortIn(kInputStatus1) & kVerticalRetraceBit)) {
  }
}

inline void WaitForKeyForever() {
  Registers regs;
  while (true) {
    regs.ax = 0x0000;
    Intr(0x16, regs);
  }
}
