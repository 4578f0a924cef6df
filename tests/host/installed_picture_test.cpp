// The line that tells a person who ran an installed rotdemo away from its picture where the
// picture is: only after the missing-picture report, only when the installed picture is there.
#include "host/native/installed_picture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class InstalledPictureTest : public testing::Test {
 protected:
  InstalledPictureTest() {
    char pattern[] = "/tmp/rotdemo_installed_picture_XXXXXX";
    scratch_ = mkdtemp(pattern);
    // A prefix that a shell would split and misread unless the hint quotes it.
    prefix_ = scratch_ / "Jo's games";
    program_ = prefix_ / ROTDEMO_INSTALL_BINDIR / "rotdemo";
    dataFolder_ = prefix_ / ROTDEMO_INSTALL_DATADIR;
    fs::create_directories(program_.parent_path());
    fs::create_directories(dataFolder_);
    // The program, as the hint's command runs it: it says the folder it runs in.
    std::ofstream(program_) << "#!/bin/sh\npwd\n";
    fs::permissions(program_, fs::perms::owner_exec, fs::perm_options::add);
  }
  ~InstalledPictureTest() override { fs::remove_all(scratch_); }

  void InstallPicture() { std::ofstream(dataFolder_ / "Quenabel.pcx") << "picture"; }

  fs::path scratch_;
  fs::path prefix_;
  fs::path program_;
  fs::path dataFolder_;
};

TEST_F(InstalledPictureTest, DataFolderFollowsTheInstalledLayout) {
  EXPECT_EQ(InstalledDataFolder(program_), dataFolder_.lexically_normal());
}

// What a shell prints when it runs command.
std::string ShellOutput(const std::string& command) {
  std::FILE* shell = popen(command.c_str(), "r");
  if (shell == nullptr) return "";
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, shell) != nullptr) output += buffer;
  pclose(shell);
  return output;
}

TEST_F(InstalledPictureTest, MissingPictureReportGivesACommandThatRunsTheProgramInItsFolder) {
  InstallPicture();
  const auto hint = InstalledPictureHint(2, program_);
  ASSERT_TRUE(hint.has_value());
  const std::string folder = dataFolder_.lexically_normal().string();
  EXPECT_NE(hint->find("installed in " + folder + ";"), std::string::npos) << *hint;
  EXPECT_EQ(hint->find('\n'), std::string::npos) << *hint;
  const std::string lead = "run rotdemo there: ";
  const std::size_t command = hint->find(lead);
  ASSERT_NE(command, std::string::npos) << *hint;
  EXPECT_EQ(ShellOutput(hint->substr(command + lead.size())), folder + "\n") << *hint;
}

TEST(InstalledPictureHint, APathWithAControlCharacterIsShownEscapedWithoutACommand) {
  char pattern[] = "/tmp/rotdemo_installed_picture_XXXXXX";
  const fs::path scratch = mkdtemp(pattern);
  const fs::path program = scratch / "\x1B]0;pwned\a" / ROTDEMO_INSTALL_BINDIR / "rotdemo";
  const fs::path data = InstalledDataFolder(program);
  fs::create_directories(data);
  std::ofstream(data / "Quenabel.pcx") << "picture";
  const auto hint = InstalledPictureHint(2, program);
  fs::remove_all(scratch);
  ASSERT_TRUE(hint.has_value());
  EXPECT_EQ(hint->find('\x1B'), std::string::npos) << *hint;
  EXPECT_EQ(hint->find('\a'), std::string::npos) << *hint;
  EXPECT_NE(hint->find("\\x1B]0;pwned\\x07"), std::string::npos) << *hint;
}

TEST_F(InstalledPictureTest, NoHintWithoutTheInstalledPicture) {
  EXPECT_FALSE(InstalledPictureHint(2, program_).has_value());
}

TEST_F(InstalledPictureTest, NoHintAfterAnyOtherEnd) {
  InstallPicture();
  for (int exitCode : {0, 1, 3, 5, 8, 64, 100, 124, 130}) {
    EXPECT_FALSE(InstalledPictureHint(exitCode, program_).has_value()) << exitCode;
  }
  EXPECT_FALSE(InstalledPictureHint(2, fs::path()).has_value());
}

}  // namespace

namespace {

// A program built in a source checkout (CMakeLists.txt and assets/Quenabel.pcx above it) that
// finds no picture: the line names the checkout's assets/ folder, a command that runs there, and
// --picture; a program anywhere else still names --picture.
TEST_F(InstalledPictureTest, MissingPictureInASourceCheckoutNamesItsAssetsAndThePictureOption) {
  const fs::path checkout = scratch_ / "Jo's checkout";
  const fs::path program = checkout / "build" / "release" / "host" / "rotdemo";
  fs::create_directories(program.parent_path());
  fs::create_directories(checkout / "assets");
  std::ofstream(checkout / "CMakeLists.txt") << "project(rotdemo)\n";
  std::ofstream(checkout / "assets" / "Quenabel.pcx") << "picture";
  std::ofstream(program) << "#!/bin/sh\npwd\n";
  fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);

  EXPECT_EQ(SourcePictureFolder(program), checkout / "assets");
  const auto advice = MissingPictureAdvice(2, program);
  ASSERT_TRUE(advice.has_value());
  EXPECT_NE(advice->find("rotdemo --picture IMAGE"), std::string::npos) << *advice;
  EXPECT_EQ(advice->find('\n'), std::string::npos) << *advice;
  // The command between "cd" and the next "; " runs the program in the assets folder.
  const std::size_t command = advice->find("cd ");
  const std::size_t end = advice->find("; or ");
  ASSERT_NE(command, std::string::npos) << *advice;
  ASSERT_NE(end, std::string::npos) << *advice;
  EXPECT_EQ(ShellOutput(advice->substr(command, end - command)),
            (checkout / "assets").string() + "\n")
      << *advice;

  // Elsewhere, and for an installed program (whose hint follows), the plain line.
  EXPECT_FALSE(SourcePictureFolder(program_).has_value());
  const auto elsewhere = MissingPictureAdvice(2, program_);
  ASSERT_TRUE(elsewhere.has_value());
  EXPECT_NE(elsewhere->find("rotdemo --picture IMAGE"), std::string::npos) << *elsewhere;
  EXPECT_EQ(elsewhere->find("cd "), std::string::npos) << *elsewhere;
  for (int exitCode : {0, 1, 3, 64, 100}) {
    EXPECT_FALSE(MissingPictureAdvice(exitCode, program).has_value()) << exitCode;
  }
}

}  // namespace
