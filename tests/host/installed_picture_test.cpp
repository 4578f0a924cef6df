// The line that tells a person who ran an installed rotdemo away from its picture where the
// picture is: only after the missing-picture report, only when the installed picture is there.
#include "host/native/installed_picture.h"

#include <gtest/gtest.h>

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
    prefix_ = mkdtemp(pattern);
    program_ = prefix_ / ROTDEMO_INSTALL_BINDIR / "rotdemo";
    dataFolder_ = prefix_ / ROTDEMO_INSTALL_DATADIR;
    fs::create_directories(program_.parent_path());
    fs::create_directories(dataFolder_);
    std::ofstream(program_) << "program";
  }
  ~InstalledPictureTest() override { fs::remove_all(prefix_); }

  void InstallPicture() { std::ofstream(dataFolder_ / "Quenabel.pcx") << "picture"; }

  fs::path prefix_;
  fs::path program_;
  fs::path dataFolder_;
};

TEST_F(InstalledPictureTest, DataFolderFollowsTheInstalledLayout) {
  EXPECT_EQ(InstalledDataFolder(program_), dataFolder_.lexically_normal());
}

TEST_F(InstalledPictureTest, MissingPictureReportNamesTheInstalledFolderAndTheCommand) {
  InstallPicture();
  const auto hint = InstalledPictureHint(2, program_);
  ASSERT_TRUE(hint.has_value());
  const std::string folder = dataFolder_.lexically_normal().string();
  EXPECT_NE(hint->find("cd " + folder + " && " + program_.string()), std::string::npos) << *hint;
  EXPECT_EQ(hint->find('\n'), std::string::npos) << *hint;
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
