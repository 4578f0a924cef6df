// The terminal taken for a full-screen run and always given back: the line settings (no echo,
// no line editing, keys read as they come; Ctrl+C, Ctrl+Z and Ctrl+\ still the terminal's
// signals), the alternate screen, a hidden cursor, no line wrap and the title. It is given back
// when the session ends, at exit, before a fault signal kills the process, on Ctrl+Z (and taken
// again when `fg` continues the process), and by RestoreFromSignal, which a handler calls before
// it ends the process.
//
// One session at a time per process: the signal handlers find it in static state.
#pragma once

#include <csignal>
#include <memory>
#include <string>
#include <string_view>

struct TerminalSize {
  int columns = 0;
  int rows = 0;
  int pixelWidth = 0;  // the terminal's pixels, or 0 where it does not tell
  int pixelHeight = 0;
};

class TerminalSession {
 public:
  // The session on standard input and output, or nothing with the reason in error when either
  // is not a terminal (or a session is already open).
  static std::unique_ptr<TerminalSession> Open(std::string& error);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // The size of the terminal on standard output now (all 0 when there is none).
  static TerminalSize CurrentSize();
  // Whether the whole screen must be drawn again (the terminal was resized, or taken back after
  // a stop) since the last call.
  bool TakeRedrawRequest();
  // Writes bytes whole; false when the terminal can no longer take them.
  bool Write(std::string_view bytes);
  // The bytes typed so far, without waiting.
  std::string ReadTyped();
  // Gives the terminal back now (at most once; later calls do nothing).
  void Restore();

  // Gives back the open session's terminal with async-signal-safe calls only, for a signal
  // handler that is about to end the process. Does nothing when no session is open.
  static void RestoreFromSignal();

 private:
  TerminalSession() = default;
};
