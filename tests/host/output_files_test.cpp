// The run's output files: paths refused before the start with the host's code and the path
// named, the user's files left alone, and files written whole or not at all.
#include "host/outputs/output_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "host/core/exit_codes.h"
#include "host/core/shown_value.h"
#include "host/outputs/interrupt_signal.h"
#include "tests/image/pcx_fixture.h"

namespace {

namespace fs = std::filesystem;

// Checks output paths before a run starts and the writing of the files afterwards, on files, links
// and devices reached from temporary folders. PrepareDumpFile and PrepareRecordingFile return a
// refusal with an exit code and a message, or fill an OutputTarget that WriteFileWhole,
// WriteOutput or StreamedOutput then writes to. PrepareRecordFolder makes the capture folder and
// holds it through a FolderLock for as long as that lock lives. Three tests send tables of
// PathCase rows through a loop that compares the outcome with the row.
constexpr int kUsable = 0;

// Folds acceptance and refusal into one number, so that a table row needs a single expected code.
// A refusal that carried code 0 would pass for an acceptance.
int ExitCodeOf(const std::optional<OutputRefusal>& refusal) {
  return refusal ? refusal->exitCode : kUsable;
}

// Lists the direct entries only, hidden ones included, so a forgotten temporary or lock file shows
// up in a comparison. It throws if the folder cannot be read, so callers check first where the
// folder may be missing.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// One row of a table. The loop calls make on a new TempFolder, and the path it returns need not
// exist.
struct PathCase {
  const char* name;
  std::function<fs::path(const TempFolder&)> make;  // the path to check, after setting it up
  int exitCode;
  const char* said = "";  // a part of the refusal's line
};

// Captures are recognised by name, not by kind or content: a FIFO called 000007.png blocks the
// folder just as a picture would, while unrelated files do not.
TEST(OutputFilesTest, RecordFolderIsCreatedOrRefusedWithTheReasonAndNothingOfTheUsersGoes) {
  const PathCase cases[] = {
      {"missing, two levels", [](const TempFolder& t) { return t.path() / "a" / "b"; }, kUsable},
      {"empty", [](const TempFolder& t) { return t.MakeFolder("frames"); }, kUsable},
      {"other files only",
       [](const TempFolder& t) {
         t.Write("frames/notes.txt", {1});
         // Five digits are too few for a capture's name, so this counts as an ordinary file; the
         // seven digits of 1234567.png in the next row do not.
         t.Write("frames/12345.png", {1});
         return t.path() / "frames";
       },
       kUsable},
      {"holding a capture past retrace 999999",
       [](const TempFolder& t) {
         t.Write("frames/1234567.png", {1});
         return t.path() / "frames";
       },
       kExitBadSetting, "already holds captures"},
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
      {"a name longer than the system takes",
       [](const TempFolder& t) { return t.path() / std::string(300, 'f'); }, kExitBadSetting,
       "longer than the system's paths"},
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
    // The row with a 300-character name makes is_directory fail. With an error code passed in, it
    // answers false instead of throwing.
    std::error_code tooLong;
    // Taken after the row's setup and before the call. A missing folder counts as empty, so one
    // that the call creates must be empty too.
    const std::set<std::string> before =
        fs::is_directory(folder, tooLong) ? Names(folder) : std::set<std::string>{};
    FolderLock lock;
    const std::optional<OutputRefusal> refusal = PrepareRecordFolder(folder, lock);
    EXPECT_EQ(ExitCodeOf(refusal), c.exitCode);
    // An accepted folder has no message, so the path takes its place and the next check holds by
    // itself. For a refusal, that check requires the path in the form ShownText gives it.
    const std::string said = refusal ? refusal->message : ShownText(folder.string());
    EXPECT_NE(said.find(ShownText(folder.string())), std::string::npos) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    if (!refusal) {
      EXPECT_TRUE(fs::is_directory(folder));
    }
    // The lock is still held at this point, so a lock file inside the folder would be noticed.
    EXPECT_EQ(fs::is_directory(folder, tooLong) ? Names(folder) : std::set<std::string>{}, before);
  }
}

// Both locks belong to one process, so the hold has to count per FolderLock and not per process.
// The inner block ends the first lock's life, after which the folder can be taken again.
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
  // The picture and the frames folder are really created, because rows link to them or write below
  // them. The picture's four bytes are compared again after each check of a dump path.
  return {temp.Write("QUENABEL.PCX", {10, 5, 1, 8}),
          temp.MakeFolder("frames"),
          {temp.path(), "QUENABEL.PCX"},
          {}};
}

// Returns the path of the link itself, not of what it leads to. A relative target is stored as
// given and resolves from the temporary folder; it need not exist, which is how the row for a
// missing file gets its dangling link.
fs::path Link(const TempFolder& t, const fs::path& to, const std::string& name = "run.json") {
  fs::create_symlink(to, t.path() / name);
  return t.path() / name;
}

// What counts is where a path ends after its links are followed, what kind of thing is there, and
// whether the run already reads or writes it. A name that only resembles the picture's is refused
// in the program's folder but accepted in frames.
TEST(OutputFilesTest, DumpFileOfTheWrongKindOrOnAReservedFileIsRefusedAndAStaleOneKept) {
  const PathCase cases[] = {
      {"new", [](const TempFolder& t) { return t.path() / "run.json"; }, kUsable},
      {"a stale dump", [](const TempFolder& t) { return t.Write("run.json", {'{'}); }, kUsable},
      {"a link to a stale dump in another folder",
       [](const TempFolder& t) { return Link(t, t.Write("old/run.json", {'{'})); }, kUsable},
      {"a link to a missing file", [](const TempFolder& t) { return Link(t, "new.json"); },
       kExitBadSetting, "a symbolic link to a missing file"},
      {"outside the captures' names",
       [](const TempFolder& t) { return t.path() / "frames/a.json"; }, kUsable},
      {"a folder", [](const TempFolder& t) { return t.MakeFolder("run.json"); }, kExitBadSetting,
       "a folder"},
      {"a FIFO",
       [](const TempFolder& t) {
         // An ordinary open of a FIFO waits for the other end, which nobody opens here, so a check
         // that opened the path that way would hang.
         mkfifo((t.path() / "run.json").c_str(), 0600);
         return t.path() / "run.json";
       },
       kExitBadSetting, "a FIFO"},
      {"a device", [](const TempFolder&) { return fs::path("/dev/zero"); }, kExitBadSetting,
       "a device"},
      {"a link to a device", [](const TempFolder& t) { return Link(t, "/dev/zero"); },
       kExitBadSetting, "is a device"},
      {"a link to a folder", [](const TempFolder& t) { return Link(t, "frames"); }, kExitBadSetting,
       "a folder"},
      {"standard input", [](const TempFolder& t) { return Link(t, "/dev/stdin"); }, kExitBadSetting,
       "names an open file"},
      {"a loop of links",
       [](const TempFolder& t) {
         // Makes other.json lead to run.json and run.json lead back. Creating a link does not
         // resolve its target, so both calls succeed, and following them would never end without a
         // limit on the number of links.
         Link(t, "run.json", "other.json");
         return Link(t, "other.json");
       },
       kExitBadSetting, "more than 40 symbolic links"},
      {"the picture", [](const TempFolder& t) { return t.path() / "QUENABEL.PCX"; },
       kExitBadSetting, "the picture"},
      {"the picture by another link",
       [](const TempFolder& t) {
         // A hard link is a second name for the same file with no link to follow, so comparing
         // resolved paths cannot find the picture here; the identity of the file has to be
         // compared.
         fs::create_hard_link(t.path() / "QUENABEL.PCX", t.path() / "dump.json");
         return t.path() / "dump.json";
       },
       kExitBadSetting, "the picture"},
      {"the picture by a symbolic link",
       [](const TempFolder& t) { return Link(t, "QUENABEL.PCX"); }, kExitBadSetting, "the picture"},
      {"a capture's name in the capture folder",
       [](const TempFolder& t) { return t.path() / "frames" / "000005.png"; }, kExitBadSetting,
       "one of the run's captures"},
      {"a link to a capture",
       [](const TempFolder& t) { return Link(t, t.Write("frames/000001.png", {1})); },
       kExitBadSetting, "one of the run's captures"},
      {"a capture's name of seven digits",
       [](const TempFolder& t) { return t.path() / "frames" / "1000003.png"; }, kExitBadSetting,
       "one of the run's captures"},
      {"the picture's name in another case",
       [](const TempFolder& t) { return t.path() / "quenabel.pcx"; }, kExitBadSetting,
       "read by the program as its picture"},
      {"the picture's name in another case, by a link",
       [](const TempFolder& t) { return Link(t, t.Write("Quenabel.Pcx", {1})); }, kExitBadSetting,
       "read by the program as its picture"},
      {"the picture's name outside the program's folder",
       [](const TempFolder& t) { return t.path() / "frames" / "quenabel.pcx"; }, kUsable},
      {"a name longer than the system takes",
       [](const TempFolder& t) { return t.path() / std::string(300, 'n'); }, kExitBadSetting,
       "longer than the system's paths"},
      {"in a missing folder", [](const TempFolder& t) { return t.path() / "no" / "run.json"; },
       kExitCannotWrite},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    // Has to come before make, since rows link to the picture or to frames and would otherwise
    // find nothing there.
    const ReservedFiles reserved = Reserved(temp);
    const fs::path dump = c.make(temp);
    // The loop of links and the overlong name make these queries fail. The overloads with an error
    // code report that as false, where the others would throw.
    std::error_code loop;
    // Looks at the path itself without following it, so that the check at the end can tell whether
    // a link was replaced by a file or removed.
    const bool link = fs::is_symlink(fs::symlink_status(dump, loop));
    const bool existed = fs::exists(dump, loop);
    OutputTarget target;
    const std::optional<OutputRefusal> refusal = PrepareDumpFile(dump, reserved, target);
    EXPECT_EQ(ExitCodeOf(refusal), c.exitCode);
    const std::string said = refusal ? refusal->message : ShownText(dump.string());
    EXPECT_NE(said.find(ShownText(dump.string())), std::string::npos) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    if (!refusal) {
      // A null stream marks a target that is a file on disk, to be written under target.file.
      EXPECT_EQ(target.stream, nullptr);
      // Nothing of the user's goes before the new dump is there to replace it.
      EXPECT_EQ(fs::exists(target.file), existed);
      if (existed) {
        // The accepted rows whose file already exists all wrote a single '{', so finding it again
        // shows that preparing did not truncate the old dump.
        EXPECT_EQ(ReadWholeFile(target.file), (Bytes{'{'}));
      }
    }
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(dump, loop)), link);
    EXPECT_EQ(ReadWholeFile(reserved.picture), (Bytes{10, 5, 1, 8}));
  }
}

// The path passes through two links, run.json to second.json to kept/real.json. Only the last file
// may be replaced: putting the new file in place under the name run.json would destroy the link
// and leave the real file old.
TEST(OutputFilesTest, ADumpPathThatIsALinkIsWrittenThroughWithTheLinkKept) {
  TempFolder temp;
  const fs::path real = temp.Write("kept/real.json", {'o', 'l', 'd'});
  fs::create_symlink("kept/real.json", temp.path() / "second.json");
  const fs::path link = Link(temp, "second.json");
  OutputTarget target;
  ASSERT_FALSE(PrepareDumpFile(link, Reserved(temp), target));
  // Compared in canonical form because the temporary folder's own path may contain links.
  EXPECT_EQ(target.file, fs::canonical(temp.path() / "kept/real.json"));
  std::string error;
  ASSERT_TRUE(WriteFileWhole(
      target.file, [](std::FILE* stream, std::string&) { return std::fputs("new", stream) >= 0; },
      error))
      << error;
  // Reads the text stored in the link, one step only, which proves that the first link was neither
  // replaced nor redirected.
  EXPECT_EQ(fs::read_symlink(link), "second.json");
  EXPECT_EQ(ReadWholeFile(link), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(Names(real.parent_path()), std::set<std::string>{"real.json"});  // replaced in place
}

// These names are matched to the C streams and not resolved to the end. With standard output
// redirected to a file, following /dev/stdout would arrive at that file, and it would be replaced
// instead of written through the stream.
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

// The failing write comes first, so the old content and the folder listing show that nothing was
// touched before the successful write replaces the file.
TEST(OutputFilesTest, AFileIsWrittenWholeOrLeftAsItWas) {
  TempFolder temp;
  const fs::path file = temp.Write("out.json", {'o', 'l', 'd'});
  const auto writeNew = [](std::FILE* stream, std::string&) {
    return std::fputs("new", stream) >= 0;
  };
  // Writes part of the content before failing. The partial "ne" must not reach the file, and the
  // callback's own error text must come back unchanged.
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
  // A file replaced keeps its permissions.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(WriteFileWhole(file, writeNew, error)) << error;
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  // The missing folder is not created on the way: the write fails and gives a reason.
  EXPECT_FALSE(WriteFileWhole(temp.path() / "no" / "out.json", writeNew, error));
  EXPECT_FALSE(error.empty());
}

// Bytes made beforehand (a capture) go in place the same way: a new file, a file replaced with
// its permissions kept, no temporary file left, a folder that is not there refused.
TEST(OutputFilesTest, BytesMadeBeforehandAreWrittenWholeAsANewFileOrOverTheOld) {
  TempFolder temp;
  const std::vector<uint8_t> bytes{'n', 'e', 'w'};
  const fs::path file = temp.path() / "000001.png";
  std::string error;
  ASSERT_TRUE(WriteFileWhole(file, bytes, error)) << error;
  EXPECT_EQ(ReadWholeFile(file), (Bytes{'n', 'e', 'w'}));
  // Sets an exact mode between the two writes, so the second has to take it over from the file it
  // replaces.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  const std::vector<uint8_t> again{'a', 'g', 'a', 'i', 'n'};
  ASSERT_TRUE(WriteFileWhole(file, again, error)) << error;
  EXPECT_EQ(ReadWholeFile(file), (Bytes{'a', 'g', 'a', 'i', 'n'}));
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Names(temp.path()), std::set<std::string>{"000001.png"});

  EXPECT_FALSE(WriteFileWhole(temp.path() / "no" / "000002.png", bytes, error));
  EXPECT_FALSE(error.empty());
}

// The null device is the exception to the rule that devices are refused, both by its own name and
// through a link. The target is marked discard, and writing to it succeeds without a file being
// made.
TEST(OutputFilesTest, ThrowingAnOutputAwayOnTheNullDeviceIsAccepted) {
  TempFolder temp;
  const fs::path paths[] = {"/dev/null", Link(temp, "/dev/null")};
  for (const fs::path& path : paths) {
    SCOPED_TRACE(path);
    OutputTarget target;
    ASSERT_FALSE(PrepareRecordingFile(path, Reserved(temp), target));
    EXPECT_TRUE(target.discard);
    std::string error;
    EXPECT_TRUE(WriteOutput(target, "the dump", "{}", error)) << error;
    // For a run as root, putting a finished file in place under this name would turn the device
    // into a plain file for the whole system.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
  }
}

// The recording is prepared first and added to the reserved outputs, and the dump is then checked
// against it. In the rows where run.gif does not exist yet there is no file to compare, so the
// resolved names have to be enough.
TEST(OutputFilesTest, TheDumpAndTheRecordingAreNeverOneFile) {
  const PathCase cases[] = {
      {"the same name", [](const TempFolder& t) { return t.path() / "run.gif"; }, kExitBadSetting,
       "is also the recording"},
      {"the same file by a symbolic link", [](const TempFolder& t) { return Link(t, "run.gif"); },
       kExitBadSetting, "is also the recording"},
      {"the same file by a hard link",
       [](const TempFolder& t) {
         t.Write("run.gif", {1});
         fs::create_hard_link(t.path() / "run.gif", t.path() / "run.json");
         return t.path() / "run.json";
       },
       kExitBadSetting, "is also the recording"},
      {"the same name through the folder's link",
       [](const TempFolder& t) {
         // Makes "here" a link back to the folder itself. The paths here/run.gif and run.gif
         // differ as text and neither file exists, so the folder part has to be resolved before
         // the names are compared.
         fs::create_directory_symlink(t.path(), t.path() / "here");
         return t.path() / "here" / "run.gif";
       },
       kExitBadSetting, "is also the recording"},
      {"another file", [](const TempFolder& t) { return t.path() / "run.json"; }, kUsable},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    ReservedFiles reserved = Reserved(temp);
    OutputTarget recording;
    // This row needs an existing run.gif, because a link to a missing file is refused for another
    // reason. The row is picked by the word "symbolic" in its name, so renaming it changes the
    // setup.
    if (std::string(c.name).find("symbolic") != std::string::npos) temp.Write("run.gif", {1});
    const fs::path dump = c.make(temp);
    ASSERT_FALSE(PrepareRecordingFile(temp.path() / "run.gif", reserved, recording));
    // The dump's check learns of the recording only through this list.
    reserved.outputs.push_back(recording);
    OutputTarget target;
    const std::optional<OutputRefusal> refusal = PrepareDumpFile(dump, reserved, target);
    EXPECT_EQ(ExitCodeOf(refusal), c.exitCode);
    if (refusal) {
      EXPECT_NE(refusal->message.find(c.said), std::string::npos) << refusal->message;
    }
  }
}

// Refusal depends on who owns the link, not on who owns the file behind it: each link here leads
// to the test's own files. Only the owner of the links differs between the refused paths and the
// accepted one.
TEST(OutputFilesTest, AnotherUsersLinkInASharedFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "making another user's link takes root";
  TempFolder temp;
  const fs::path own = temp.Write("own/secret", {'s'});
  ::chmod(own.c_str(), 0600);
  // The folder gets the mode of a shared temporary folder: everyone may create entries, and the
  // sticky bit limits who may remove them.
  const fs::path shared = temp.MakeFolder("shared");
  ::chmod(shared.c_str(), 01777);
  const fs::path planted = shared / "run.json";
  fs::create_symlink(own, planted);
  // lchown changes the link itself; chown would follow it and give away the file behind it.
  ASSERT_EQ(::lchown(planted.c_str(), 65534, 65534), 0);
  const fs::path ownLink = shared / "mine.json";  // a link of our own is followed
  fs::create_symlink(own, ownLink);
  const fs::path through = shared / "through";  // the rule holds for a folder's link too
  fs::create_directory_symlink(own.parent_path(), through);
  ASSERT_EQ(::lchown(through.c_str(), 65534, 65534), 0);

  // The first path is a foreign link at its end, the second has one in the middle, and both must
  // be noticed.
  for (const fs::path& path : {planted, through / "secret"}) {
    SCOPED_TRACE(path);
    OutputTarget target;
    const std::optional<OutputRefusal> refusal = PrepareDumpFile(path, Reserved(temp), target);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->exitCode, kExitCannotWrite);
    EXPECT_NE(refusal->message.find("another user's"), std::string::npos) << refusal->message;
  }
  const fs::path plantedFolder = shared / "frames";  // and for a capture folder
  fs::create_directory_symlink(own.parent_path(), plantedFolder);
  ASSERT_EQ(::lchown(plantedFolder.c_str(), 65534, 65534), 0);
  // The second folder does not exist yet, so accepting it would create "frames" behind the foreign
  // link.
  for (const fs::path& folder : {plantedFolder, through / "frames"}) {
    SCOPED_TRACE(folder);
    FolderLock lock;
    const std::optional<OutputRefusal> refusal = PrepareRecordFolder(folder, lock);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->exitCode, kExitCannotWrite);
    EXPECT_NE(refusal->message.find("another user's"), std::string::npos) << refusal->message;
  }
  // Both foreign folder links lead to this folder, so a capture folder made through one of them
  // would appear here.
  EXPECT_FALSE(fs::exists(own.parent_path() / "frames"));
  OutputTarget target;
  EXPECT_FALSE(PrepareDumpFile(ownLink, Reserved(temp), target));
  EXPECT_EQ(ReadWholeFile(own), (Bytes{'s'}));
  EXPECT_EQ(fs::status(own).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// A capture's number has at least six digits and no upper limit. 10000000000 does not fit in 32
// bits, so a name cannot be judged by reading it into such an integer.
TEST(OutputFilesTest, CaptureNamesOfAnyNumberOfDigitsAreGuarded) {
  EXPECT_TRUE(IsCaptureName("000001.png"));
  EXPECT_TRUE(IsCaptureName("1000003.png"));
  EXPECT_TRUE(IsCaptureName("10000000000.png"));
  EXPECT_FALSE(IsCaptureName("12345.png"));
  EXPECT_FALSE(IsCaptureName("00000a.png"));
  EXPECT_FALSE(IsCaptureName("000001.gif"));

  TempFolder temp;
  FolderLock held;  // another run's capture folder
  // Take returns 0 on success. The folder is not the one in the reserved files, so the refusal
  // below can come only from the lock held on it.
  ASSERT_EQ(held.Take(temp.MakeFolder("theirs")), 0);
  OutputTarget target;
  const std::optional<OutputRefusal> refusal =
      PrepareDumpFile(temp.path() / "theirs" / "000003.png", Reserved(temp), target);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->exitCode, kExitBadSetting);
  EXPECT_NE(refusal->message.find("a capture of another run"), std::string::npos)
      << refusal->message;
  // Only the capture names in a held folder are guarded; another file beside them is accepted.
  EXPECT_FALSE(PrepareDumpFile(temp.path() / "theirs" / "notes.json", Reserved(temp), target));
}

// Covers three ends: a name refused before anything is made, folders made and then withdrawn, and
// a path that fails because of its length. The temporary folder must be empty after each.
TEST(OutputFilesTest, ARefusedCaptureFolderLeavesNoFolderMade) {
  TempFolder temp;
  FolderLock lock;
  const PictureLookup picture{temp.path(), "QUENABEL.PCX"};
  const std::optional<OutputRefusal> refusal =
      PrepareRecordFolder(temp.path() / "Quenabel.pcx", lock, picture);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->exitCode, kExitBadSetting);
  EXPECT_NE(refusal->message.find("as its picture"), std::string::npos) << refusal->message;
  EXPECT_TRUE(Names(temp.path()).empty());

  std::vector<fs::path> created;
  FolderLock other;
  ASSERT_FALSE(PrepareRecordFolder(temp.path() / "a" / "b", other, picture, &created));
  // Both levels, "a" and "a/b", are recorded, so undoing the call can remove the parent as well.
  EXPECT_EQ(created.size(), 2u);
  RemoveCreatedFolders(created, other);  // the run did not start after all
  EXPECT_TRUE(Names(temp.path()).empty());

  fs::path tooLong = temp.path();  // made a folder at a time until the system's path limit
  // Each name is well within the limit for a single name, but 50 levels of 100 characters,
  // separator included, add 5000, more than the 4096 that Linux allows for a path.
  for (int level = 0; level < 50; ++level) tooLong /= std::string(99, 'a');
  created.clear();
  FolderLock unmade;
  const std::optional<OutputRefusal> tooLongRefusal =
      PrepareRecordFolder(tooLong, unmade, picture, &created);
  ASSERT_TRUE(tooLongRefusal);
  EXPECT_EQ(tooLongRefusal->exitCode, kExitBadSetting);
  // Some levels may have been made before the limit was reached, so the list is needed after a
  // refusal too.
  RemoveCreatedFolders(created, unmade);
  EXPECT_TRUE(Names(temp.path()).empty());
}

TEST(OutputFilesTest, ATemporaryFileTakesNoNameOfTheFilesLengthAndNoneUntilItIsDone) {
  TempFolder temp;
  // A temporary name formed by adding a suffix to this one would exceed the limit, and the write
  // would fail.
  const fs::path longest = temp.path() / std::string(255, 'n');  // the longest name there is
  std::string error;
  ASSERT_TRUE(WriteFileWhole(
      longest, [](std::FILE* stream, std::string&) { return std::fputs("new", stream) >= 0; },
      error))
      << error;
  EXPECT_EQ(ReadWholeFile(longest), (Bytes{'n', 'e', 'w'}));

  const fs::path file = temp.Write("run.gif", {'o', 'l', 'd'});
  {
    // This output goes out of scope without Finish, which has to discard what was appended.
    StreamedOutput output;
    ASSERT_TRUE(output.Open(OutputTarget{file}, error)) << error;
    EXPECT_TRUE(output.Append("GIF", 3));
    // Nameless while it is written, where the file system allows it: a killed run leaves none.
    EXPECT_LE(Names(temp.path()).size(), 3u);
    EXPECT_EQ(ReadWholeFile(file), (Bytes{'o', 'l', 'd'}));
  }  // dropped unfinished: the old file stands
  EXPECT_EQ(ReadWholeFile(file), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(Names(temp.path()).size(), 2u);
  StreamedOutput output;
  ASSERT_TRUE(output.Open(OutputTarget{file}, error)) << error;
  EXPECT_TRUE(output.Append("GIF", 3));
  // Only Finish puts the new content in place of the old.
  ASSERT_TRUE(output.Finish(error)) << error;
  EXPECT_EQ(ReadWholeFile(file), (Bytes{'G', 'I', 'F'}));
  EXPECT_EQ(Names(temp.path()).size(), 2u);
}

// A stream whose first write brings a stop request, as Ctrl+C during a long write would.
std::FILE* StreamStoppedAtItsFirstWrite(std::string& written) {
  cookie_io_functions_t functions{};
  // raise returns after the handler has run, so the stop request is already set when the first
  // piece is reported as written. Later calls find the string filled and raise nothing.
  functions.write = [](void* cookie, const char* bytes, std::size_t size) -> ssize_t {
    auto* into = static_cast<std::string*>(cookie);
    if (into->empty()) raise(SIGINT);
    into->append(bytes, size);
    return static_cast<ssize_t>(size);
  };
  std::FILE* stream = fopencookie(&written, "w", functions);
  // Without a buffer each write reaches the callback at once, so the signal arrives in the middle
  // of the output and not at the closing flush.
  std::setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

// What matters is whether the stop arrives during the write or was already there when it began.
// The request raised in the first half is left set for the second half, where the same bytes must
// be written completely.
TEST(OutputFilesTest, AStopSignalDuringALongWriteAbandonsItAndOneBeforeLetsItBeWritten) {
  const std::string bytes(8 << 20, 'x');  // written in pieces
  // Needed before the first write, since SIGINT without a handler would end the test program.
  InstallStopHandlers();
  std::string written;
  std::FILE* stream = StreamStoppedAtItsFirstWrite(written);
  std::string error;
  EXPECT_FALSE(WriteOutput(OutputTarget{{}, stream}, "the dump", bytes, error));
  // Fewer than the 8388608 bytes arrived, so the stop was noticed between pieces and not only
  // after the last one.
  EXPECT_LT(written.size(), bytes.size());
  EXPECT_NE(error.find("interrupted"), std::string::npos) << error;

  // The stop that ended the run came before: the run's outputs are written all the same.
  TempFolder temp;
  const fs::path file = temp.Write("run.json", {'o', 'l', 'd'});
  EXPECT_TRUE(WriteOutput(OutputTarget{file}, "the dump", bytes, error)) << error;
  // The request outlives the write that noticed it, so it is cleared here, after the second write,
  // for whatever runs next in this process.
  ResetStopRequest();
  std::fclose(stream);
  EXPECT_EQ(fs::file_size(file), bytes.size());
  EXPECT_EQ(Names(temp.path()), std::set<std::string>{"run.json"});
}

}  // namespace
