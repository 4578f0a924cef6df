/*
 * Runs the program under test on a pseudo-terminal and drives it as a user at a terminal would.
 * The constructor starts it; Type, Resize and Signal act on it, and ReadFor gathers its output
 * into output_, which WaitFor searches. The parent keeps its own slave descriptor so that Settings
 * can read the terminal's state, until Wait has seen the program end and ReadToTheEnd closes it.
 * Some waits read the master and others deliberately do not, which matters when a test wants the
 * program held in a write.
 */
#include "tests/support/pty_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

PtyProcess::PtyProcess(const std::filesystem::path& folder,
                       const std::vector<std::string>& environment, int columns, int rows) {
  // A terminal's usual settings, as a shell leaves them.
  cfmakeraw(&start_);
  start_.c_iflag = ICRNL | IXON | IUTF8 | BRKINT;
  start_.c_oflag = OPOST | ONLCR;
  start_.c_cflag = CS8 | CREAD;
  start_.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
  start_.c_cc[VINTR] = 0x03;
  start_.c_cc[VQUIT] = 0x1C;
  start_.c_cc[VERASE] = 0x7F;
  start_.c_cc[VKILL] = 0x15;
  start_.c_cc[VEOF] = 0x04;
  start_.c_cc[VSUSP] = 0x1A;
  start_.c_cc[VMIN] = 1;
  start_.c_cc[VTIME] = 0;
  cfsetispeed(&start_, B38400);
  cfsetospeed(&start_, B38400);
  winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
  if (openpty(&master_, &slave_, nullptr, &start_, &size) != 0) return;
  // The argument strings are prepared before the fork, because a child forked from a process with
  // several threads should not allocate memory.
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  const std::string program = ROTDEMO_BINARY;
  child_ = fork();
  if (child_ == 0) {
    // TIOCSCTTY needs a session leader without a terminal, which setsid provides. With a
    // controlling terminal, a typed Ctrl-C byte reaches the program as SIGINT.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
    dup2(slave_, STDERR_FILENO);
    close(master_);
    // If the slave already has a number from 0 to 2 it is itself one of the standard streams, and
    // closing it would take that stream away.
    if (slave_ > STDERR_FILENO) close(slave_);
    if (chdir(folder.c_str()) != 0) _exit(127);
    const rlimit noCore{0, 0};  // a fault a test causes leaves no core file behind
    setrlimit(RLIMIT_CORE, &noCore);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    execve(program.c_str(), argv, envp.data());
    // Reached only when execve fails; _exit skips the exit handlers and stream buffers copied from
    // the test process.
    _exit(127);
  }
}

PtyProcess::~PtyProcess() {
  // A result of 0 means the child still runs, so it is killed and then reaped. If it had already
  // ended, this call has reaped it; after Wait, child_ is -1 and nothing is signalled.
  if (child_ > 0 && waitpid(child_, nullptr, WNOHANG) == 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

void PtyProcess::ReadFor(std::chrono::milliseconds wait) {
  pollfd input{master_, POLLIN, 0};
  if (poll(&input, 1, static_cast<int>(wait.count())) <= 0) return;
  char buffer[65536];
  const ssize_t got = read(master_, buffer, sizeof buffer);
  if (got > 0) output_.append(buffer, static_cast<std::size_t>(got));
}

// Returns the position just after the match, to be passed as the next offset: a three-letter text
// found at 10 gives 13. The search comes before the time check, so output already gathered is
// found even with a limit of zero.
std::size_t PtyProcess::WaitFor(std::string_view text, std::size_t offset,
                                std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const std::size_t at = output_.find(text, offset);
    if (at != std::string::npos) return at + text.size();
    if (std::chrono::steady_clock::now() >= end) return std::string::npos;
    ReadFor(std::chrono::milliseconds(20));
  }
}

void PtyProcess::Type(std::string_view bytes) {
  if (write(master_, bytes.data(), bytes.size()) < 0) return;
}

void PtyProcess::Resize(int columns, int rows, int pixelWidth, int pixelHeight) {
  winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns),
               static_cast<unsigned short>(pixelWidth), static_cast<unsigned short>(pixelHeight)};
  // The kernel sends SIGWINCH to the terminal's foreground processes when the size changes.
  ioctl(master_, TIOCSWINSZ, &size);
}

int PtyProcess::Wait(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(child_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= end) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
      child_ = -1;
      return -1;
    }
    // Reading goes on during the wait, since a program blocked on a full terminal would never
    // reach its end.
    ReadFor(std::chrono::milliseconds(20));
  }
  child_ = -1;
  ReadToTheEnd(std::chrono::steady_clock::now() + std::chrono::seconds(5));
  if (WIFSIGNALED(status)) endSignal_ = WTERMSIG(status);
  // The result is -1 both for a program that ran past the limit and for one ended by a signal;
  // endSignal_ is set only for the latter.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What the program wrote last may still be on its way to the master side (the kernel passes it
// on later, which a loaded machine delays): with the terminal's last other end closed, the master
// reads everything written and then fails, which is the end. The settings are kept first.
void PtyProcess::ReadToTheEnd(std::chrono::steady_clock::time_point limit) {
  tcgetattr(slave_, &end_);
  close(slave_);
  slave_ = -1;
  char buffer[65536];
  for (;;) {
    // The time left is worked out on each pass, so the limit bounds the whole drain. It is needed
    // when another process still holds the slave open, because then the read never fails.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        limit - std::chrono::steady_clock::now());
    pollfd input{master_, POLLIN, 0};
    if (left.count() <= 0 || poll(&input, 1, static_cast<int>(left.count())) <= 0) return;
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) return;
    output_.append(buffer, static_cast<std::size_t>(got));
  }
}

void PtyProcess::Signal(int signal) const {
  if (child_ > 0) kill(child_, signal);
}

namespace {

// The lines of /proc/PID/task/TID/FILE of each thread of the process.
std::vector<std::string> EachThreadsFile(pid_t process, const char* file) {
  std::vector<std::string> texts;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(process) + "/task";
  // With the error code, a process already gone gives an empty list here instead of an exception.
  for (const auto& thread : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream in(thread.path() / file);
    texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return texts;
}

bool EveryThreadAsleep(pid_t process) {
  const std::vector<std::string> stats = EachThreadsFile(process, "stat");
  if (stats.empty()) return false;
  for (const std::string& stat : stats) {
    // The state letter follows the program name in parentheses, and the name may itself hold
    // parentheses and spaces, so the last match is taken: in "42 (a) b) S 1" it leads to S.
    const std::size_t state = stat.rfind(") ");
    if (state == std::string::npos || state + 2 >= stat.size()) return false;
    if (stat[state + 2] != 'S' && stat[state + 2] != 'D') return false;
  }
  return true;
}

// A signal pending for the thread or its whole process: the SigPnd and ShdPnd masks, in hex.
bool Pending(const std::string& status, int signal) {
  for (const char* field : {"\nSigPnd:", "\nShdPnd:"}) {
    const std::size_t at = status.find(field);
    if (at == std::string::npos) continue;
    const unsigned long long mask =
        std::stoull(status.substr(at + std::strlen(field)), nullptr, 16);
    // Signal n has bit n - 1: SIGINT, 2, is mask 0x2, and SIGTERM, 15, is 0x4000.
    if ((mask >> (signal - 1)) & 1U) return true;
  }
  return false;
}

}  // namespace

// What the terminal's line discipline holds unread at most (4 KiB less one byte): a program held
// in a write has filled it, and the kernel's buffers before it.
constexpr int kLineBufferFull = 4095;

bool PtyProcess::WaitUntilHeldWriting(std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  int unread = -1;
  int asleep = 0;
  while (std::chrono::steady_clock::now() < end) {
    int now = 0;
    ioctl(master_, FIONREAD, &now);
    // Ten looks in a row, about 200 ms, must find the buffer full, its count unchanged and the
    // threads asleep; one look that differs starts the count again. The master is only measured
    // here, because reading from it would let the program go on.
    asleep = now >= kLineBufferFull && now == unread && EveryThreadAsleep(child_) ? asleep + 1 : 0;
    if (asleep >= 10) return true;
    unread = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool PtyProcess::WaitUntilTaken(int signal, std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    const std::vector<std::string> statuses = EachThreadsFile(child_, "status");
    // An empty list passes as well, so a process that is gone counts as having taken the signal.
    // No longer pending means delivered or discarded, not that a handler has finished.
    if (std::none_of(statuses.begin(), statuses.end(),
                     [signal](const std::string& status) { return Pending(status, signal); })) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

termios PtyProcess::Settings() const {
  if (slave_ < 0) return end_;
  termios now{};
  tcgetattr(slave_, &now);
  return now;
}

// Compares member by member, because a memcmp of the whole structure would also take in padding
// and the line discipline field.
bool SameTerminalSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}
