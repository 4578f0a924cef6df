#include "tests/support/pty_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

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
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  const std::string program = ROTDEMO_BINARY;
  child_ = fork();
  if (child_ == 0) {
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
    dup2(slave_, STDERR_FILENO);
    close(master_);
    if (slave_ > STDERR_FILENO) close(slave_);
    if (chdir(folder.c_str()) != 0) _exit(127);
    const rlimit noCore{0, 0};  // a fault a test causes leaves no core file behind
    setrlimit(RLIMIT_CORE, &noCore);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    execve(program.c_str(), argv, envp.data());
    _exit(127);
  }
}

PtyProcess::~PtyProcess() {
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

void PtyProcess::Resize(int columns, int rows) {
  winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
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
    ReadFor(std::chrono::milliseconds(20));
  }
  child_ = -1;
  ReadToTheEnd(std::chrono::steady_clock::now() + std::chrono::seconds(5));
  if (WIFSIGNALED(status)) endSignal_ = WTERMSIG(status);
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

termios PtyProcess::Settings() const {
  if (slave_ < 0) return end_;
  termios now{};
  tcgetattr(slave_, &now);
  return now;
}

bool SameTerminalSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}
