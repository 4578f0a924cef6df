// The built rotdemo program run on a pseudo-terminal of its own, as a person runs it in a
// terminal: its standard input, output and error the terminal; the test types into it, reads
// what it draws, resizes it and reads its settings.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class PtyProcess {
 public:
  // Starts rotdemo in folder with exactly the environment given (NAME=value entries) on a new
  // terminal of columns x rows in its usual settings (the ones Settings() compares with).
  PtyProcess(const std::filesystem::path& folder, const std::vector<std::string>& environment,
             int columns, int rows);
  ~PtyProcess();  // kills the program if it still runs
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  // Reads what the program writes until text appears after offset, or the limit passes; the
  // offset just after text, or npos.
  std::size_t WaitFor(std::string_view text, std::size_t offset = 0,
                      std::chrono::milliseconds limit = std::chrono::seconds(20));
  void Type(std::string_view bytes);
  // The terminal's new size, which sends the program SIGWINCH as a terminal does; its pixels,
  // where the terminal tells them (0: it does not).
  void Resize(int columns, int rows, int pixelWidth = 0, int pixelHeight = 0);
  // Waits for the program's end, reading what it writes: its exit code, or -1 when it did not
  // exit by itself: ended by a signal (EndSignal), or still running at the limit (killed then).
  int Wait(std::chrono::milliseconds limit = std::chrono::seconds(20));
  int EndSignal() const { return endSignal_; }
  void Signal(int signal) const;
  // Waits, up to the limit, until the program is held in a write to the terminal that nobody
  // reads: every thread of it asleep for 200 ms, with what it wrote filling the terminal's
  // buffer unread. Whether it is.
  bool WaitUntilHeldWriting(std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  // Waits, up to the limit, until no thread of the program has signal still pending (it has
  // been taken); whether none has.
  bool WaitUntilTaken(int signal, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

  const std::string& Output() const { return output_; }
  // The terminal's settings now (once the program has ended, as it left them), and when it
  // started.
  termios Settings() const;
  const termios& StartSettings() const { return start_; }

 private:
  void ReadFor(std::chrono::milliseconds wait);
  void ReadToTheEnd(std::chrono::steady_clock::time_point limit);

  pid_t child_ = -1;
  int master_ = -1;
  int slave_ = -1;  // held open, so that the terminal outlives the program, until it has ended
  termios start_{};
  termios end_{};
  std::string output_;
  int endSignal_ = 0;
};

// Whether two terminal settings are the same, as `stty -g` would print them.
bool SameTerminalSettings(const termios& a, const termios& b);
