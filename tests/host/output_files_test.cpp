// The run's output files: paths refused before the start with the host's code and the path
// named, the user's files left alone, and files written whole or not at all.
#include "host/outputs/output_files.h"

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
  const char* said = "";  // a part of the refusal's line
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
      {"a plain file", [](const TempFolder& t) { return t.Write("plain", {1}); }, kExitBadSetting,
       "is a plain file, not a folder"},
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
    FolderLock lock;
    const std::optional<OutputRefusal> refusal = PrepareRecordFolder(folder, lock);
    EXPECT_EQ(ExitCodeOf(refusal), c.exitCode);
    const std::string said = refusal ? refusal->message : folder.string();
    EXPECT_NE(said.find(folder.string()), std::string::npos) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    if (!refusal) {
      EXPECT_TRUE(fs::is_directory(folder));
    }
    EXPECT_EQ(fs::is_directory(folder) ? Names(folder) : std::set<std::string>{}, before);
  }
}

TEST(OutputFilesTest, RecordFolderIsHeldByOneRunAtATime) {
  TempFolder temp;
  const fs::path folder = temp.path() / "frames";
  {
    FolderLock first;
    ASSERT_FALSE(PrepareRecordFolder(folder, first));
    FolderLock second;
    const std::optional<OutputRefusal> refusal = PrepareRecordFolder(folder, second);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->exitCode, kExitBadSetting);
    EXPECT_NE(refusal->message.find("in use by another run"), std::string::npos)
        << refusal->message;
  }
  FolderLock afterwards;
  EXPECT_FALSE(PrepareRecordFolder(folder, afterwards));
  EXPECT_TRUE(Names(folder).empty());  // the lock leaves no file of its own
}

// The dump's folder for these cases: the picture the program reads, and a capture folder.
ReservedFiles Reserved(const TempFolder& temp) {
  return {temp.Write("QUENABEL.PCX", {10, 5, 1, 8}), temp.MakeFolder("frames")};
}

fs::path Link(const TempFolder& t, const fs::path& to, const std::string& name = "run.json") {
  fs::create_symlink(to, t.path() / name);
  return t.path() / name;
}

TEST(OutputFilesTest, DumpFileOfTheWrongKindOrOnAReservedFileIsRefusedAndAStaleOneRemoved) {
  const PathCase cases[] = {
      {"new", [](const TempFolder& t) { return t.path() / "run.json"; }, kUsable},
      {"a stale dump", [](const TempFolder& t) { return t.Write("run.json", {'{'}); }, kUsable},
      {"a link to a stale dump in another folder",
       [](const TempFolder& t) { return Link(t, t.Write("old/run.json", {'{'})); }, kUsable},
      {"a link to a missing file", [](const TempFolder& t) { return Link(t, "new.json"); },
       kUsable},
      {"outside the captures' names",
       [](const TempFolder& t) { return t.path() / "frames/a.json"; }, kUsable},
      {"a folder", [](const TempFolder& t) { return t.MakeFolder("run.json"); }, kExitBadSetting,
       "a folder"},
      {"a FIFO",
       [](const TempFolder& t) {
         mkfifo((t.path() / "run.json").c_str(), 0600);
         return t.path() / "run.json";
       },
       kExitBadSetting, "a FIFO"},
      {"a device", [](const TempFolder&) { return fs::path("/dev/null"); }, kExitBadSetting,
       "a device"},
      {"a link to a device", [](const TempFolder& t) { return Link(t, "/dev/null"); },
       kExitBadSetting, "(a link to /dev/null) is a device"},
      {"a link to a folder", [](const TempFolder& t) { return Link(t, "frames"); }, kExitBadSetting,
       "a folder"},
      {"standard input", [](const TempFolder& t) { return Link(t, "/dev/stdin"); }, kExitBadSetting,
       "names an open file"},
      {"a loop of links",
       [](const TempFolder& t) {
         Link(t, "run.json", "other.json");
         return Link(t, "other.json");
       },
       kExitBadSetting, "more than 40 symbolic links"},
      {"the picture", [](const TempFolder& t) { return t.path() / "QUENABEL.PCX"; },
       kExitBadSetting, "the picture"},
      {"the picture by another link",
       [](const TempFolder& t) {
         fs::create_hard_link(t.path() / "QUENABEL.PCX", t.path() / "dump.json");
         return t.path() / "dump.json";
       },
       kExitBadSetting, "the picture"},
      {"the picture by a symbolic link",
       [](const TempFolder& t) { return Link(t, "QUENABEL.PCX"); }, kExitBadSetting, "the picture"},
      {"a capture's name in the capture folder",
       [](const TempFolder& t) { return t.path() / "frames" / "000005.png"; }, kExitBadSetting,
       "one of the run's captures"},
      {"a link to a capture's name",
       [](const TempFolder& t) { return Link(t, "frames/000001.png"); }, kExitBadSetting,
       "one of the run's captures"},
      {"in a missing folder", [](const TempFolder& t) { return t.path() / "no" / "run.json"; },
       kExitCannotWrite},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const ReservedFiles reserved = Reserved(temp);
    const fs::path dump = c.make(temp);
    const bool link = fs::is_symlink(fs::symlink_status(dump));
    OutputTarget target;
    const std::optional<OutputRefusal> refusal = PrepareDumpFile(dump, reserved, target);
    EXPECT_EQ(ExitCodeOf(refusal), c.exitCode);
    const std::string said = refusal ? refusal->message : dump.string();
    EXPECT_NE(said.find(dump.string()), std::string::npos) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    if (!refusal) {
      EXPECT_EQ(target.stream, nullptr);
      EXPECT_FALSE(
          fs::exists(target.file));  // no earlier run's dump is left to be read as this one's
    }
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(dump)), link);
    EXPECT_EQ(ReadWholeFile(reserved.picture), (Bytes{10, 5, 1, 8}));
  }
}

TEST(OutputFilesTest, ADumpPathThatIsALinkIsWrittenThroughWithTheLinkKept) {
  TempFolder temp;
  const fs::path real = temp.Write("kept/real.json", {'o', 'l', 'd'});
  fs::create_symlink("kept/real.json", temp.path() / "second.json");
  const fs::path link = Link(temp, "second.json");
  OutputTarget target;
  ASSERT_FALSE(PrepareDumpFile(link, Reserved(temp), target));
  EXPECT_EQ(target.file, temp.path() / "kept/real.json");
  std::string error;
  ASSERT_TRUE(WriteFileWhole(
      target.file, [](std::FILE* stream, std::string&) { return std::fputs("new", stream) >= 0; },
      error))
      << error;
  EXPECT_EQ(fs::read_symlink(link), "second.json");
  EXPECT_EQ(ReadWholeFile(link), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(Names(real.parent_path()), std::set<std::string>{"real.json"});  // replaced in place
}

TEST(OutputFilesTest, ADumpPathNamingAStandardStreamWritesToItAndLeavesItsLinkAlone) {
  TempFolder temp;
  const std::pair<fs::path, std::FILE*> cases[] = {
      {"/dev/stdout", stdout},
      {"/dev/stderr", stderr},
      {"/dev/fd/1", stdout},
      {"/proc/self/fd/2", stderr},
      {Link(temp, "/dev/stdout"), stdout},
  };
  for (const auto& [path, stream] : cases) {
    SCOPED_TRACE(path);
    const bool link = fs::is_symlink(fs::symlink_status(path));
    OutputTarget target;
    EXPECT_FALSE(PrepareDumpFile(path, Reserved(temp), target));
    EXPECT_EQ(target.stream, stream);
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(path)), link);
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
