// The files a run writes besides its standard streams (the dump, the captures): their paths
// checked before the run starts, and each written whole or not at all, leaving nothing of the
// user's replaced but the output asked for.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Why an output path cannot serve, with the host's exit code for it: a path of the wrong kind or
// one already in use is a refused setting; one the system will not let us write is "not
// writable".
struct OutputRefusal {
  int exitCode = 0;
  std::string message;
};

// The files no output file may be: the picture the program reads (its host path, empty when
// there is none) and the captures of the capture folder (when there is one).
struct ReservedFiles {
  std::filesystem::path picture;
  std::optional<std::filesystem::path> recordFolder;
};

// Where an output file goes: the file written (for a symbolic link, the file it leads to), or
// the standard output or error stream that the path names (/dev/stdout, /dev/fd/2...).
struct OutputTarget {
  std::filesystem::path file;
  std::FILE* stream = nullptr;
};

// The dump file, followed through its symbolic links to its target: refused when the target is
// a FIFO, a device or a folder, an open file other than the standard output and error, one of
// the reserved files, or in a folder that cannot take a file. A usable dump's older file is
// removed (a link stays, its target goes), so that no earlier run's dump outlives a run that
// does not end cleanly.
std::optional<OutputRefusal> PrepareDumpFile(const std::filesystem::path& file,
                                             const ReservedFiles& reserved, OutputTarget& target);

// The recording (ROTDEMO_RECORD=FILE.gif): refused and prepared as the dump is.
std::optional<OutputRefusal> PrepareRecordingFile(const std::filesystem::path& file,
                                                  const ReservedFiles& reserved,
                                                  OutputTarget& target);

// The picture rotdemo --convert writes: refused and prepared as the dump is.
std::optional<OutputRefusal> PreparePictureFile(const std::filesystem::path& file,
                                                const ReservedFiles& reserved,
                                                OutputTarget& target);

// Writes an output's bytes (named for messages: "the dump") to its target: a file whole or not
// at all (WriteFileWhole), or a standard stream. False, with the reason in error.
bool WriteOutput(const OutputTarget& target, const std::string& named, std::string_view bytes,
                 std::string& error);

// A folder held by one process at a time (flock on the folder itself), let go when the object
// goes or the process ends.
class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // 0 once the folder is held (or when its file system has no locks), else the errno: EWOULDBLOCK
  // when another process holds it.
  int Take(const std::filesystem::path& folder);

 private:
  int descriptor_ = -1;
};

// The capture folder: created when missing, then held for the run by lock; refused when it is
// not a writable folder, is held by another run, or already holds captures (NNNNNN.png, which a
// new run's would mix with).
std::optional<OutputRefusal> PrepareRecordFolder(const std::filesystem::path& folder,
                                                 FolderLock& lock);

// Whether name is a capture's file name: six digits and ".png".
bool IsCaptureName(const std::string& name);

// Writes file through write (which gives false, with the reason in error, when it fails): into a
// temporary file of the same folder, renamed over file once all of it is written, so that file
// is either the whole new content or what it was before. False, with the reason in error, when
// anything fails; the temporary file is removed then, and by a second stop signal meanwhile.
bool WriteFileWhole(const std::filesystem::path& file,
                    const std::function<bool(std::FILE* stream, std::string& error)>& write,
                    std::string& error);
