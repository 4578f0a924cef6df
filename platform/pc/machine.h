// The emulated PC: its devices, its BIOS and DOS services, and the host front end it reports
// to. The program's units reach it only through pc.h, dos.h, dos_files.h, keyboard.h and
// data_area.h, which act on the machine installed as current (DataArea::Host is a plain view of
// memory, like MemoryAt, and makes no platform call).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/pc/clock.h"
#include "platform/pc/dos_file_system.h"
#include "platform/pc/dos_heap.h"
#include "platform/pc/keyboard_bios.h"
#include "platform/pc/machine_config.h"
#include "platform/pc/memory.h"
#include "platform/pc/vbe_bios.h"
#include "platform/pc/vga.h"
#include "platform/pc/video_bios.h"

struct Registers;

// The runtime's own state beside DOS: the open mode of later opens, the automatic I/O check
// and the pending I/O result.
struct RuntimeState {
  uint8_t fileMode = 2;
  bool ioChecks = true;
  uint16_t ioResult = 0;
};

// Thrown by Halt and by the runtime's stops: the program's one way out. RunProgram (or a test)
// catches it and reads the exit code; nothing in the units catches it.
struct ProgramExit {
  uint8_t code = 0;
};

// Thrown out of a platform call when the host ends the run (window closed, Ctrl+C, a headless
// run with nothing left to wait for). It passes through the program to the host's main.
struct HostStop {
  int exitCode = 0;
  std::string message;
};

class Machine;

// What the host front end provides. Every hook runs inside a platform call of the program.
class MachineHost {
 public:
  virtual ~MachineHost() = default;
  // At the start of every vertical retrace of machine, counted from 1. May type keys, show the
  // screen, or throw HostStop.
  virtual void RetraceBegins(Machine& machine, uint64_t retrace) {
    (void)machine;
    (void)retrace;
  }
  // The program's standard output, as the bytes it wrote (code page 437, CR LF). False when
  // the output could not be written.
  virtual bool WriteStandardOutput(std::string_view dosBytes) = 0;
  // While the machine sleeps in real timing (an idle or a pacing), at least every
  // 20 ms. May throw HostStop, which ends the sleep.
  virtual void WhileSleeping() {}
};

class Machine {
 public:
  explicit Machine(const MachineConfig& config, MachineHost* host = nullptr);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineConfig& config() const { return config_; }
  Memory& memory() { return memory_; }
  Vga& vga() { return vga_; }
  Clock& clock() { return clock_; }
  VideoBios& videoBios() { return videoBios_; }
  KeyboardBios& keyboardBios() { return keyboardBios_; }
  DosHeap& heap() { return heap_; }
  DosFileSystem& files() { return files_; }
  RuntimeState& runtime() { return runtime_; }
  MachineHost* host() { return host_; }

  void Interrupt(uint8_t vector, Registers& regs);
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);

  // Retraces begun so far.
  uint64_t Retraces() const { return retraces_; }
  // Lets time pass until timeNs, reporting every retrace that begins on the way.
  void IdleUntil(uint64_t timeNs);
  // Idles until the next retrace has begun (for waits on the keyboard).
  void IdleToNextRetrace();
  // Reports the retraces that have begun by now (they pass while the program computes in real
  // timing and on a period model).
  void CatchUp();

 private:
  MachineConfig config_;
  MachineHost* host_;
  Memory memory_;
  Vga vga_;
  Clock clock_;
  VideoBios videoBios_;
  KeyboardBios keyboardBios_;
  DosHeap heap_;
  DosFileSystem files_;
  RuntimeState runtime_;
  bool InRetrace(uint64_t timeNs) const;
  uint8_t ReadInputStatus();
  void ReportRetracesUntil(uint64_t timeNs);

  uint64_t retraces_ = 0;
  uint8_t lastStatusRead_ = 0xFF;
};

// The machine that pc.h, dos.h, dos_files.h and keyboard.h act on. Throws std::logic_error when
// none is installed.
Machine& CurrentMachine();

// Installs a machine as current for the scope's lifetime, its clock taking the program's
// charges of cycles.
class MachineScope {
 public:
  explicit MachineScope(Machine& machine);
  ~MachineScope();
  MachineScope(const MachineScope&) = delete;
  MachineScope& operator=(const MachineScope&) = delete;

 private:
  Machine& machine_;
  Machine* previous_;
};

// Brackets one platform call of the program on the current machine: the retraces that began
// while the program computed are reported. Every call of pc.h, dos.h, dos_files.h and
// keyboard.h makes one; nesting is allowed.
class PlatformCall {
 public:
  PlatformCall();
  PlatformCall(const PlatformCall&) = delete;
  PlatformCall& operator=(const PlatformCall&) = delete;

  Machine& machine() { return machine_; }

 private:
  Machine& machine_;
};

// Runs program on machine (installed as current) and gives its exit code: the code of the
// ProgramExit that ended it, or 0 when it returned. HostStop passes through.
int RunProgram(Machine& machine, const std::function<void()>& program);
