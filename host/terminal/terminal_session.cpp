#include "host/terminal/terminal_session.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Taking the terminal: the alternate screen, the title saved, the cursor hidden, no wrap at the
// right margin, the screen cleared. Giving it back undoes each, colours first.
constexpr char kEnterSequence[] = "\x1b[?1049h\x1b[22;0t\x1b[?25l\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
constexpr char kLeaveSequence[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l\x1b[23;0t";

// A fault of the process itself: the terminal is given back before the signal's own action.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The session as the handlers see it: set before the handlers are installed, and the terminal
// state only changed with the job control signals held.
struct SessionState {
  termios saved{};
  termios raw{};
  volatile sig_atomic_t open = 0;
  volatile sig_atomic_t taken = 0;  // the terminal is in the session's state now
  volatile sig_atomic_t redraw = 0;
};
SessionState state;

void WriteAll(const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Async-signal-safe, errno kept: a handler may run between any two calls.
void GiveBack() {
  if (!state.taken) return;
  const int savedErrno = errno;
  state.taken = 0;
  WriteAll(kLeaveSequence, sizeof kLeaveSequence - 1);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &state.saved);
  errno = savedErrno;
}

void Take() {
  if (state.taken || !state.open) return;
  const int savedErrno = errno;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &state.raw);
  WriteAll(kEnterSequence, sizeof kEnterSequence - 1);
  state.taken = 1;
  state.redraw = 1;
  errno = savedErrno;
}

void OnResize(int) { state.redraw = 1; }

// Ctrl+Z: the terminal given back, the process stopped as the plain signal would; when `fg`
// continues it, the terminal taken again and the screen drawn again.
void OnTerminalStop(int signal) {
  GiveBack();
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  struct sigaction previous {};
  sigaction(signal, &plain, &previous);
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signal);
  sigprocmask(SIG_UNBLOCK, &own, nullptr);
  raise(signal);
  // Continued.
  sigprocmask(SIG_BLOCK, &own, nullptr);
  sigaction(signal, &previous, nullptr);
  Take();
}

// A continue without our own stop before it (kill -STOP, then -CONT): the screen may have been
// drawn over meanwhile.
void OnContinue(int) { state.redraw = 1; }

void OnFault(int signal) {
  GiveBack();
  raise(signal);  // the handler was reset: the signal's own action now
}

void Handle(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTSTP);
  sigaddset(&action.sa_mask, SIGWINCH);
  sigaddset(&action.sa_mask, SIGCONT);
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

void Unhandle(int signal) {
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal, &plain, nullptr);
}

void RestoreAtExit() { GiveBack(); }

// No echo, no line editing, no flow control (Ctrl+S and Ctrl+Q are keys), Enter as CR, reads
// that return at once; the signals of Ctrl+C, Ctrl+Z and Ctrl+\ stay with the terminal.
termios RawSettings(termios settings) {
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  settings.c_lflag |= ISIG;
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  return settings;
}

}  // namespace

std::unique_ptr<TerminalSession> TerminalSession::Open(std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "standard input and output must be a terminal";
    return nullptr;
  }
  if (state.open) {
    error = "the terminal is already in use";
    return nullptr;
  }
  if (tcgetattr(STDIN_FILENO, &state.saved) != 0) {
    error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return nullptr;
  }
  state.raw = RawSettings(state.saved);
  state.open = 1;
  static bool exitHandlerSet = false;
  if (!exitHandlerSet) exitHandlerSet = std::atexit(RestoreAtExit) == 0;
  Handle(SIGWINCH, OnResize, SA_RESTART);
  Handle(SIGTSTP, OnTerminalStop, SA_RESTART);
  Handle(SIGCONT, OnContinue, SA_RESTART);
  for (const int signal : kFaultSignals) Handle(signal, OnFault, SA_RESETHAND);
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTSTP);
  sigprocmask(SIG_BLOCK, &blocked, nullptr);
  Take();
  sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
  return std::unique_ptr<TerminalSession>(new TerminalSession());
}

TerminalSession::~TerminalSession() { Restore(); }

void TerminalSession::Restore() {
  if (!state.open) return;
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTSTP);
  sigaddset(&blocked, SIGCONT);
  sigaddset(&blocked, SIGWINCH);
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &blocked, &previous);
  GiveBack();
  state.open = 0;
  for (const int signal : {SIGWINCH, SIGTSTP, SIGCONT}) Unhandle(signal);
  for (const int signal : kFaultSignals) Unhandle(signal);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void TerminalSession::RestoreFromSignal() { GiveBack(); }

TerminalSize TerminalSession::CurrentSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return TerminalSize{};
  return TerminalSize{size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel};
}

bool TerminalSession::TakeRedrawRequest() {
  if (!state.redraw) return false;
  state.redraw = 0;
  return true;
}

bool TerminalSession::Write(std::string_view bytes) {
  if (!state.taken) return true;  // stopped meanwhile: the next redraw shows the screen
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, at, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    at += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

std::string TerminalSession::ReadTyped() {
  std::string typed;
  std::array<char, 256> buffer{};
  for (;;) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 0) <= 0 || !(input.revents & POLLIN)) break;
    const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got <= 0) break;
    typed.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return typed;
}
