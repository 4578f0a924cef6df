// The built program with the VESA settings in its environment: the report on standard error and
// the exit code, a refused setting, and a run started in a VESA mode.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr auto kRunLimit = std::chrono::seconds(60);

struct Outcome {
  int exitCode = -1;  // -1: killed at the run limit, or not a normal exit
  std::string standardError;
};

// The test's environment without any ROTDEMO_ setting, headless and in virtual time, and then
// the given settings.
std::vector<std::string> Environment(const std::vector<std::string>& settings) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry(*variable);
    if (entry.rfind("ROTDEMO_", 0) != 0) variables.push_back(entry);
  }
  variables.emplace_back("ROTDEMO_DISPLAY=headless");
  variables.emplace_back("ROTDEMO_TIMING=virtual");
  variables.insert(variables.end(), settings.begin(), settings.end());
  return variables;
}

// Runs the program in the folder of the picture; standard error through a pipe.
Outcome RunProgram(const std::vector<std::string>& settings) {
  std::vector<std::string> variables = Environment(settings);
  std::vector<char*> environment;
  for (std::string& variable : variables) environment.push_back(variable.data());
  environment.push_back(nullptr);
  int errors[2];
  if (pipe(errors) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(errors[1], STDERR_FILENO);
    close(errors[0]);
    if (chdir(ROTDEMO_SOURCE_DIR "/assets") != 0) _exit(126);
    char* const arguments[] = {const_cast<char*>(ROTDEMO_BINARY), nullptr};
    execve(ROTDEMO_BINARY, arguments, environment.data());
    _exit(127);
  }
  close(errors[1]);
  Outcome outcome;
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    pollfd waiting{errors[0], POLLIN, 0};
    if (poll(&waiting, 1, 1000) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(errors[0], buffer, sizeof buffer);
    if (got <= 0) {
      ended = true;
    } else {
      outcome.standardError.append(buffer, static_cast<std::size_t>(got));
    }
  }
  close(errors[0]);
  if (!ended) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  if (ended && WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  return outcome;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(VesaSettingsRun, NoVesaGivesTheVesaReportEvenWithoutFreeMemory) {
  const Outcome outcome = RunProgram({"ROTDEMO_VBE=none", "ROTDEMO_FREE_MEMORY=0"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_TRUE(Contains(outcome.standardError,
                       "Erreur VESA lors de la lecture des information sur le VESA (Video "
                       "Electronics :"))
      << outcome.standardError;
  EXPECT_TRUE(Contains(outcome.standardError, "\xE2\x94\x94> Erreur VESA inconnue (0h)."));
}

TEST(VesaSettingsRun, Version1Point1IsRefused) {
  const Outcome outcome = RunProgram({"ROTDEMO_VBE=1.1"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_TRUE(Contains(outcome.standardError,
                       "Version du VESA 1.2 au minimum demand\xC3\xA9"
                       "e."))
      << outcome.standardError;
}

TEST(VesaSettingsRun, ListWithout320x200x8IsRefused) {
  const Outcome outcome =
      RunProgram({"ROTDEMO_VBE_MODES=101h:640x480x8,150h:320x200x8:unsupported"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_TRUE(Contains(outcome.standardError, "Mode vid\xC3\xA9o (320x200x8) introuvable."))
      << outcome.standardError;
}

TEST(VesaSettingsRun, RefusedSettingNamesTheVariable) {
  const Outcome outcome = RunProgram({"ROTDEMO_VBE_MODES=101h:640x480x7"});
  EXPECT_EQ(outcome.exitCode, 64);
  EXPECT_TRUE(Contains(outcome.standardError, "ROTDEMO_VBE_MODES")) << outcome.standardError;
  EXPECT_TRUE(Contains(outcome.standardError, "bits per pixel")) << outcome.standardError;
}

TEST(VesaSettingsRun, StartedInMode101hTheDemonstrationRunsToItsEnd) {
  const Outcome outcome = RunProgram({"ROTDEMO_START_MODE=101h", "ROTDEMO_KEYS=2,4,6"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError;
}

}  // namespace
