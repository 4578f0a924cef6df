// The run's output files: paths refused before the start with the host's code and the path
// named, the user's files left alone, and files written whole or not at all.
#include "host/native/output_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "host/core/exit_codes.h"
#include "tests/image/pcx_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kUsable = 0;

int ExitCodeOf(const std::optional<OutputRefusal>& refusal) {
  return refusal ? refusal->exitCode : kUsable;
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

struct PathCase {
  const char* name;
  std::function<fs::path(const TempFolder&)> make;  // the path to check, after setting it up
  int exitCode;
};

TEST(OutputFilesTest, RecordFolderIsCreatedOrRefusedWithTheReasonAndNothingOfTheUsersGoes) {
  const PathCase cases[] = {
      {"missing, two levels", [](const TempFolder& t) { return t.path() / "a" / "b"; }, kUsable},
      {"empty", [](const TempFolder& t) { return t.MakeFolder("frames"); }, kUsable},
      {"other files only",
       [](const TempFolder& t) {
         t.Write("frames/notes.txt", {1});
         t.Write("frames/1234567.png", {1});
         return t.path() / "frames";
       },
       kUsable},
      {"a plain file", [](const TempFolder& t) { return t.Write("plain", {1}); }, kExitBadSetting},
      {"below a plain file", [](const TempFolder& t) { return t.Write("plain", {1}) / "sub"; },
       kExitCannotWrite},
      {"holding a capture",
       [](const TempFolder& t) {
         t.Write("frames/000001.png", {1});
         return t.path() / "frames";
       },
       kExitBadSetting},
      {"holding a FIFO named as a capture",
       [](const TempFolder& t) {
         const fs::path folder = t.MakeFolder("frames");
         mkfifo((folder / "000007.png").c_str(), 0600);
         return folder;
       },
       kExitBadSetting},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const fs::path folder = c.make(temp);
    const std::set<std::string> before =
        fs::is_directory(folder) ? Names(folder) : std::set<std::string>{};
    const std::optional<OutputRefusal> refusal = PrepareRecordFolder(folder);
    EXPECT_EQ(ExitCodeOf(refusal), c.exitCode);
    const std::string said = refusal ? refusal->message : folder.string();
    EXPECT_NE(said.find(folder.string()), std::string::npos) << said;
    if (!refusal) {
      EXPECT_TRUE(fs::is_directory(folder));
    }
    EXPECT_EQ(fs::is_directory(folder) ? Names(folder) : std::set<std::string>{}, before);
  }
}

TEST(OutputFilesTest, DumpFileOfTheWrongKindOrOnThePictureIsRefusedAndAStaleOneRemoved) {
  const PathCase cases[] = {
      {"new", [](const TempFolder& t) { return t.path() / "run.json"; }, kUsable},
      {"a stale dump", [](const TempFolder& t) { return t.Write("run.json", {'{'}); }, kUsable},
      {"a folder", [](const TempFolder& t) { return t.MakeFolder("run.json"); }, kExitBadSetting},
      {"a FIFO",
       [](const TempFolder& t) {
         mkfifo((t.path() / "run.json").c_str(), 0600);
         return t.path() / "run.json";
       },
       kExitBadSetting},
      {"a device", [](const TempFolder&) { return fs::path("/dev/null"); }, kExitBadSetting},
      {"the picture", [](const TempFolder& t) { return t.path() / "QUENABEL.PCX"; },
       kExitBadSetting},
      {"the picture by another link",
       [](const TempFolder& t) {
         fs::create_hard_link(t.path() / "QUENABEL.PCX", t.path() / "dump.json");
         return t.path() / "dump.json";
       },
       kExitBadSetting},
      {"in a missing folder", [](const TempFolder& t) { return t.path() / "no" / "run.json"; },
       kExitCannotWrite},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const fs::path picture = temp.Write("QUENABEL.PCX", {10, 5, 1, 8});
    const fs::path dump = c.make(temp);
    const std::optional<OutputRefusal> refusal = PrepareDumpFile(dump, picture);
    EXPECT_EQ(ExitCodeOf(refusal), c.exitCode);
    const std::string said = refusal ? refusal->message : dump.string();
    EXPECT_NE(said.find(dump.string()), std::string::npos) << said;
    if (!refusal) {
      EXPECT_FALSE(fs::exists(dump));  // no earlier run's dump is left to be read as this one's
    }
    EXPECT_EQ(ReadWholeFile(picture), (Bytes{10, 5, 1, 8}));
  }
}

TEST(OutputFilesTest, AFileIsWrittenWholeOrLeftAsItWas) {
  TempFolder temp;
  const fs::path file = temp.Write("out.json", {'o', 'l', 'd'});
  const auto writeNew = [](std::FILE* stream, std::string&) {
    return std::fputs("new", stream) >= 0;
  };
  const auto failHalfway = [](std::FILE* stream, std::string& error) {
    std::fputs("ne", stream);
    error = "the encoder gave up";
    return false;
  };
  std::string error;
  EXPECT_FALSE(WriteFileWhole(file, failHalfway, error));
  EXPECT_EQ(error, "the encoder gave up");
  EXPECT_EQ(ReadWholeFile(file), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(Names(temp.path()), std::set<std::string>{"out.json"});

  ASSERT_TRUE(WriteFileWhole(file, writeNew, error)) << error;
  EXPECT_EQ(ReadWholeFile(file), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(Names(temp.path()), std::set<std::string>{"out.json"});
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::owner_read, fs::perms::owner_read);

  EXPECT_FALSE(WriteFileWhole(temp.path() / "no" / "out.json", writeNew, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
