// The DOS file side of the runtime: names mapped onto the host folder, DOS error codes, the I/O
// result and the I/O check, block reads, sizes and positions.
#include "platform/dos_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/pc/machine.h"
#include "tests/image/pcx_fixture.h"
#include "tests/support/test_machine.h"

namespace {

// Opens name with the I/O check off and gives the I/O result; the file stays open on success.
uint16_t TryOpen(DosFile& file, const std::string& name, uint8_t mode = 0) {
  SetFileMode(mode);
  SetIoChecks(false);
  OpenFile(file, name, 1);
  SetIoChecks(true);
  return IoResult();
}

class DosFilesTest : public ::testing::Test {
 protected:
  DosFilesTest() {
    folder.Write("Quenabel.pcx", {1, 2, 3, 4, 5});
    folder.Write("IMAGES.OLD/photo.dat", {9, 8, 7});
    folder.Write("IMAGES.OLD/Deep/Inner.TXT", {42});
    folder.MakeFolder("Empty");
  }
  TempFolder folder;
};

struct NameCase {
  const char* dosName;
  uint16_t expectedCode;
  uint8_t firstByte;  // of the file opened, when the code is 0
};

TEST_F(DosFilesTest, NamesMapOntoTheFolderAsDosWouldFindThem) {
  const NameCase cases[] = {
      {"Quenabel.pcx", 0, 1},
      {"QUENABEL.PCX", 0, 1},
      {"quenabel.pcx", 0, 1},
      {"C:QUENABEL.PCX", 0, 1},    // the current drive
      {"c:\\quenabel.pcx", 0, 1},  // the folder is the root of drive C:
      {"\\Quenabel.pcx", 0, 1},
      {".\\Quenabel.pcx", 0, 1},
      {"images.old\\PHOTO.DAT", 0, 9},
      {"IMAGES.OLD\\deep\\inner.txt", 0, 42},
      {"IMAGES.OLD\\DEEP\\..\\PHOTO.DAT", 0, 9},
      {"IMAGES.OLD/PHOTO.DAT", 0, 9},  // DOS's kernel takes the slash too
      {"Quenabel.pc", 2, 0},
      {"Missing\\Quenabel.pcx", 3, 0},
      {"Quenabel.pcx\\x", 3, 0},  // a file used as a folder
      {"IMAGES.OLD\\\\PHOTO.DAT", 3, 0},
      {"..\\Quenabel.pcx", 3, 0},  // nothing above the root
      {"IMAGES.OLD\\..\\..\\Quenabel.pcx", 3, 0},
      {"D:QUENABEL.PCX", 3, 0},  // the only drive is C:
      {"Empty", 5, 0},           // a folder opened as a file
      {"IMAGES.OLD\\", 3, 0},
      {"", 2, 0},
      {"QUEN*.PCX", 2, 0},  // wildcards name no file to open
  };
  for (const NameCase& c : cases) {
    TestMachine pc(InFolder(folder.path()));
    DosFile file;
    SCOPED_TRACE(c.dosName);
    EXPECT_EQ(TryOpen(file, c.dosName), c.expectedCode);
    if (c.expectedCode == 0) {
      uint8_t* scratch = MemoryAt(FarPtr{0x2000, 0}, 1);
      BlockRead(file, FarPtr{0x2000, 0}, 1);
      EXPECT_EQ(*scratch, c.firstByte);
      CloseFile(file);
    } else {
      EXPECT_EQ(file.handle, -1);
    }
    EXPECT_EQ(pc.machine().files().OpenCount(), 0);
  }
}

TEST_F(DosFilesTest, NameWithItsTerminatingZeroIsCutThere) {
  TestMachine pc(InFolder(folder.path()));
  DosFile file;
  EXPECT_EQ(TryOpen(file, std::string("QUENABEL.PCX\0.bak", 17)), 0);
}

TEST_F(DosFilesTest, ExactCaseWinsWhenSeveralHostNamesMatch) {
  folder.Write("QUENABEL.PCX", {77});
  TestMachine pc(InFolder(folder.path()));
  DosFile file;
  ASSERT_EQ(TryOpen(file, "QUENABEL.PCX"), 0);
  BlockRead(file, FarPtr{0x2000, 0}, 1);
  EXPECT_EQ(PeekByte(FarPtr{0x2000, 0}), 77);
  CloseFile(file);
  ASSERT_EQ(TryOpen(file, "quenabel.PCX"), 0);  // no exact match: the first name in order
  BlockRead(file, FarPtr{0x2000, 0}, 1);
  EXPECT_EQ(PeekByte(FarPtr{0x2000, 0}), 77);
}

TEST_F(DosFilesTest, SixteenthOpenFileIsTooManyOpenFiles) {
  TestMachine pc(InFolder(folder.path()));
  std::vector<DosFile> files(16);
  for (int i = 0; i < 15; ++i) ASSERT_EQ(TryOpen(files[i], "Quenabel.pcx"), 0) << i;
  EXPECT_EQ(TryOpen(files[15], "Quenabel.pcx"), 4);
  CloseFile(files[3]);
  EXPECT_EQ(TryOpen(files[15], "Quenabel.pcx"), 0);  // a closed handle is free again
}

TEST_F(DosFilesTest, AccessModeDecidesWhatTheHandleMayDo) {
  TestMachine pc(InFolder(folder.path()));
  DosFile file;
  EXPECT_EQ(TryOpen(file, "Quenabel.pcx", 3), 12);    // no such access mode
  ASSERT_EQ(TryOpen(file, "Quenabel.pcx", 0x40), 0);  // read only, sharing bits ignored
  CloseFile(file);
  ASSERT_EQ(TryOpen(file, "Quenabel.pcx", 1), 0);  // write only: reading is refused
  SetIoChecks(false);
  BlockRead(file, FarPtr{0x2000, 0}, 1);
  SetIoChecks(true);
  EXPECT_EQ(IoResult(), 5);
}

// A host file that may not be written: read-only for a plain user; for root, who may write any
// such file, an immutable one. Undone when it goes.
class UnwritableFile {
 public:
  explicit UnwritableFile(const std::filesystem::path& file) : file_(file) {
    if (::geteuid() != 0) {
      std::filesystem::permissions(file, std::filesystem::perms::owner_read);
      made_ = true;
    } else {
      made_ = SetImmutable(true);
    }
  }
  ~UnwritableFile() {
    if (made_ && ::geteuid() == 0) SetImmutable(false);
  }
  bool made() const { return made_; }

 private:
  bool SetImmutable(bool on) {
    const int fd = ::open(file_.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
  }
  std::filesystem::path file_;
  bool made_ = false;
};

TEST_F(DosFilesTest, ReadOnlyHostFileRefusesWritingModes) {
  const UnwritableFile locked(folder.Write("locked.dat", {1}));
  if (!locked.made()) GTEST_SKIP() << "this file system cannot make a file unwritable for root";
  TestMachine pc(InFolder(folder.path()));
  DosFile dos;
  EXPECT_EQ(TryOpen(dos, "LOCKED.DAT", 1), 5);
  EXPECT_EQ(TryOpen(dos, "LOCKED.DAT", 2), 5);
  EXPECT_EQ(TryOpen(dos, "LOCKED.DAT", 0), 0);
}

TEST_F(DosFilesTest, NamedPipeIsRefusedWithoutWaitingForAWriter) {
  // A pipe in the folder under the picture's name must not hang the open or the first read.
  ASSERT_EQ(::mkfifo((folder.path() / "PIPE.PCX").c_str(), 0600), 0);
  TestMachine pc(InFolder(folder.path()));
  DosFile file;
  EXPECT_EQ(TryOpen(file, "pipe.pcx"), 5);
  EXPECT_EQ(pc.machine().files().OpenCount(), 0);
}

TEST(DosErrorForHostOpenError, HostFailuresBecomeTheCodesDosGives) {
  const std::pair<int, uint8_t> cases[] = {
      {ENOENT, 2}, {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {ELOOP, 3}, {EMFILE, 4},
      {ENFILE, 4}, {EACCES, 5},  {EPERM, 5},        {EROFS, 5}, {EISDIR, 5},
  };
  for (auto [hostError, code] : cases)
    EXPECT_EQ(DosErrorForHostOpenError(hostError), code) << hostError;
}

TEST_F(DosFilesTest, IoResultIsReadOnceThenCleared) {
  TestMachine pc(InFolder(folder.path()));
  DosFile file;
  SetIoChecks(false);
  OpenFile(file, "NOPE.PCX", 1);
  SetIoChecks(true);
  EXPECT_EQ(IoResult(), 2);
  EXPECT_EQ(IoResult(), 0);
}

TEST_F(DosFilesTest, FailedOperationWithChecksOnIsTheRuntimeStop) {
  TestMachine pc(InFolder(folder.path()));
  DosFile file;
  EXPECT_EQ(pc.Run([&] { OpenFile(file, "NOPE.PCX", 1); }), 2);
  EXPECT_EQ(pc.standardOutput(), "Runtime error 2.\r\n");
}

TEST_F(DosFilesTest, ShortBlockReadStopsWithCode100AfterReadingWhatThereIs) {
  TestMachine pc(InFolder(folder.path()));
  DosFile file;
  ASSERT_EQ(TryOpen(file, "Quenabel.pcx"), 0);
  EXPECT_EQ(pc.Run([&] { BlockRead(file, FarPtr{0x2000, 0}, 6); }), 100);
  EXPECT_EQ(pc.standardOutput(), "Runtime error 100.\r\n");
  EXPECT_EQ(PeekByte(FarPtr{0x2000, 4}), 5);
}

TEST_F(DosFilesTest, SizeAndPositionCountRecords) {
  TestMachine pc(InFolder(folder.path()));
  DosFile file;
  ASSERT_EQ(TryOpen(file, "Quenabel.pcx"), 0);
  EXPECT_EQ(FileSize(file), 5);
  EXPECT_EQ(FilePos(file), 0);
  BlockRead(file, FarPtr{0x2000, 0}, 3);
  EXPECT_EQ(FilePos(file), 3);
  EXPECT_EQ(PeekWord(FarPtr{0x2000, 1}), 0x0302);

  DosFile pairs;
  SetFileMode(0);
  OpenFile(pairs, "Quenabel.pcx", 2);  // records of two bytes
  EXPECT_EQ(FileSize(pairs), 2);
  BlockRead(pairs, FarPtr{0x2000, 0}, 2);
  EXPECT_EQ(FilePos(pairs), 2);
}

TEST_F(DosFilesTest, OperationsOnAClosedFileAreError103) {
  TestMachine pc(InFolder(folder.path()));
  DosFile file;
  SetIoChecks(false);
  const std::vector<std::function<void()>> operations = {
      [&] {
        BlockRead(file, FarPtr{0x2000, 0}, 1);
      },
      [&] { FileSize(file); },
      [&] { FilePos(file); },
      [&] { CloseFile(file); },
  };
  for (const auto& operation : operations) {
    operation();
    EXPECT_EQ(IoResult(), 103);
  }
}

TEST_F(DosFilesTest, FileModeIsTwoAtStartAndChecksAreOn) {
  TestMachine pc(InFolder(folder.path()));
  EXPECT_EQ(GetFileMode(), 2);
  EXPECT_TRUE(IoChecks());
}

}  // namespace

namespace {

// A file the host lends the emulated disk, held in memory: found by its name in the root
// folder before the folder's own file, read only, read as a host file is.
TEST_F(DosFilesTest, AFileHeldInMemoryIsFoundBeforeTheFoldersAndReadOnly) {
  MachineConfig config = InFolder(folder.path());
  config.memoryFiles.push_back({"Quenabel.pcx", {7, 6, 5, 4, 3, 2, 1}});
  TestMachine pc(config);
  DosFileSystem& files = pc.machine().files();
  struct Case {
    const char* name;
    uint8_t code;
    uint8_t firstByte;
  };
  const Case cases[] = {
      {"Quenabel.pcx", 0, 7},
      {"QUENABEL.PCX", 0, 7},
      {"c:\\quenabel.pcx", 0, 7},
      {"\\Quenabel.pcx", 0, 7},
      {"IMAGES.OLD\\Quenabel.pcx", kDosFileNotFound, 0},  // only in the root folder
      {"Quenabel", kDosFileNotFound, 0},
  };
  for (const Case& c : cases) {
    int16_t handle = -1;
    ASSERT_EQ(files.Open(c.name, 0, handle), c.code) << c.name;
    if (c.code != 0) continue;
    uint8_t first = 0;
    uint8_t error = 0;
    EXPECT_EQ(files.Read(handle, &first, 1, error), 1u);
    EXPECT_EQ(first, c.firstByte) << c.name;
    EXPECT_EQ(files.Close(handle), 0);
  }
  int16_t handle = -1;
  EXPECT_EQ(files.Open("Quenabel.pcx", 1, handle), kDosAccessDenied);
  EXPECT_EQ(files.Open("Quenabel.pcx", 2, handle), kDosAccessDenied);

  ASSERT_EQ(files.Open("Quenabel.pcx", 0, handle), 0);
  uint32_t size = 0;
  EXPECT_EQ(files.Size(handle, size), 0);
  EXPECT_EQ(size, 7u);
  uint8_t bytes[8] = {};
  uint8_t error = 0;
  EXPECT_EQ(files.Read(handle, bytes, 3, error), 3u);
  uint32_t position = 0;
  EXPECT_EQ(files.Position(handle, position), 0);
  EXPECT_EQ(position, 3u);
  EXPECT_EQ(files.Read(handle, bytes, 8, error), 4u);  // what is left, as at a file's end
  EXPECT_EQ(error, 0);
  EXPECT_EQ(bytes[0], 4);
  EXPECT_EQ(files.Read(handle, bytes, 8, error), 0u);
  EXPECT_EQ(files.Close(handle), 0);
  EXPECT_EQ(files.OpenCount(), 0);
  // The folder's own file is as it was.
  EXPECT_EQ(ReadWholeFile(folder.path() / "Quenabel.pcx"), (Bytes{1, 2, 3, 4, 5}));
}

}  // namespace
