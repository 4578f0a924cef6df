// The files a run writes besides its standard streams (the dump, the captures): their paths
// checked before the run starts, and each written whole or not at all, leaving nothing of the
// user's replaced but the output asked for.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Why an output path cannot serve, with the host's exit code for it: a path of the wrong kind or
// one already in use is a refused setting; one the system will not let us write is "not
// writable".
struct OutputRefusal {
  int exitCode = 0;
  std::string message;
};

// Where an output file goes: the file written as the kernel's own open finds it (its symbolic
// links followed, under the kernel's rules for links in shared folders), a standard output or
// error stream that the path names (/dev/stdout, /dev/fd/2...), or nowhere (/dev/null).
struct OutputTarget {
  std::filesystem::path file;  // absolute, links resolved
  std::FILE* stream = nullptr;
  bool discard = false;
  // Whether file existed when it was prepared, and which file it was then (st_dev, st_ino).
  bool existed = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// Where the program's emulated DOS looks for its picture: a folder, and a DOS file name that it
// matches there without regard to case (empty: nowhere).
struct PictureLookup {
  std::filesystem::path folder;
  std::string dosName;
};

// The files no output file may be: the picture the program reads (its host path, empty when
// there is none), any name the emulated DOS would take for the picture (every spelling of its
// name in other cases, in its folder), the captures of the capture folder (when there is one),
// and the outputs prepared before this one.
struct ReservedFiles {
  std::filesystem::path picture;
  std::optional<std::filesystem::path> recordFolder;
  PictureLookup pictureLookup;
  std::vector<OutputTarget> outputs;
};

// The dump file, as the kernel follows its symbolic links: refused when it is a FIFO, a device
// other than /dev/null, or a folder, a link to a missing file, an open file other than the
// standard output and error, one of the reserved files (or a capture of a folder that another
// run holds), or in a folder that cannot take a file. Nothing of the user's is removed: the file
// is replaced only when its new content is written whole.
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
// at all (WriteFileWhole), a standard stream, or nowhere; in pieces, so that a stop signal
// during a long write abandons it (a file is then left as it was). False, with the reason in
// error.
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
  bool Held() const { return descriptor_ >= 0; }

 private:
  int descriptor_ = -1;
};

// The capture folder: created when missing (the folders made are added to created, for a start
// that does not happen to remove), then held for the run by lock; refused when it is not a
// writable folder, is held by another run, already holds captures (NNNNNN.png, which a new
// run's would mix with), or is a name the emulated DOS would take for the picture.
std::optional<OutputRefusal> PrepareRecordFolder(
    const std::filesystem::path& folder, FolderLock& lock, const PictureLookup& pictureLookup = {},
    std::vector<std::filesystem::path>* created = nullptr);

// Removes the folders PrepareRecordFolder made, the deepest first, as long as they are empty and
// lock holds the capture folder (a folder another run holds is that run's now).
void RemoveCreatedFolders(const std::vector<std::filesystem::path>& created,
                          const FolderLock& lock);

// Whether name is a capture's file name: six digits or more and ".png" (a run past retrace
// 999999 names its captures with seven digits and more; ls -v lists them in order).
bool IsCaptureName(const std::string& name);

// An output written as it goes (the recording): into a temporary file of the target's folder
// (nameless where the file system allows, so that nothing is left if the process is killed),
// which becomes the target only at Finish; straight to a standard stream; or nowhere. Removed,
// unless finished, when the object goes.
class StreamedOutput {
 public:
  StreamedOutput();
  ~StreamedOutput();
  StreamedOutput(const StreamedOutput&) = delete;
  StreamedOutput& operator=(const StreamedOutput&) = delete;

  // Begins the output to target. False, with the reason in error.
  bool Open(const OutputTarget& target, std::string& error);
  // Appends bytes; never throws. False once any write has failed.
  bool Append(const void* bytes, std::size_t size);
  // Whether a write has failed.
  bool Failed() const { return failure_ != 0; }
  // Writes out what is buffered and puts the file in place. False, with the reason in error.
  bool Finish(std::string& error);

 private:
  struct Temporary;
  std::unique_ptr<Temporary> temporary_;
  std::FILE* stream_ = nullptr;
  bool discard_ = false;
  int failure_ = 0;  // the errno of the first failed write
};

// Writes file through write (which gives false, with the reason in error, when it fails): into a
// temporary file of the same folder (nameless where the file system allows O_TMPFILE, else a
// short hidden name), put in place once all of it is written, so that file is either the whole
// new content or what it was before. False, with the reason in error, when anything fails; the
// temporary file is removed then, and by a second stop signal meanwhile.
bool WriteFileWhole(const std::filesystem::path& file,
                    const std::function<bool(std::FILE* stream, std::string& error)>& write,
                    std::string& error);
// The same for bytes already made: one write, no stream (a PNG capture, 70 a second).
bool WriteFileWhole(const std::filesystem::path& file, std::span<const uint8_t> bytes,
                    std::string& error);
