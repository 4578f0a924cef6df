/*
 * Checks output paths before a run and writes whole files at its end. The Prepare functions return
 * a refusal with an exit code and a message, or nothing when the path will serve; they also change
 * the disk, since an old output file is removed and a missing capture folder is created.
 * WriteFileWhole fills a temporary file beside the target and renames it into place, so a failed
 * write leaves no partial file under the final name.
 */
#include "host/native/output_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "host/core/exit_codes.h"

namespace fs = std::filesystem;

namespace {

constexpr mode_t kNewFileMode = 0666;  // as fopen would create it, less the umask

fs::path FolderOf(const fs::path& file) {
  // A bare name such as out.gif has no parent path, so the current directory stands for it.
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

OutputRefusal Refused(int exitCode, std::string message) { return {exitCode, std::move(message)}; }

// What a path that exists is, for a message.
std::string KindOf(fs::file_status status) {
  switch (status.type()) {
    case fs::file_type::directory:
      return "a folder";
    case fs::file_type::fifo:
      return "a FIFO";
    case fs::file_type::block:
    case fs::file_type::character:
      return "a device";
    case fs::file_type::socket:
      return "a socket";
    default:
      return "not a plain file";
  }
}

// A temporary file in folder, opened for writing: its descriptor, or -1 with errno set.
int CreateTemporary(const fs::path& folder, const std::string& stem, std::string& path) {
  // mkstemp replaces the six X in place, so path holds the real name afterwards, for the later
  // rename or unlink.
  path = (folder / ("." + stem + ".XXXXXX")).string();
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return -1;
  // The umask can be read only by setting it, so it is put back at once. mkstemp gives owner-only
  // access; with a umask of 022 the file becomes 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, kNewFileMode & ~mask);
  return fd;
}

// 0 when folder takes a new file, or the errno that refuses it.
int FolderRefusesFiles(const fs::path& folder) {
  std::string path;
  // Creating a real file also finds what permission bits do not show, such as a read-only file
  // system.
  const int fd = CreateTemporary(folder, "rotdemo-probe", path);
  if (fd < 0) return errno;
  ::close(fd);
  ::unlink(path.c_str());
  return 0;
}

// A file written at the end of the run, named for messages ("the dump FILE").
std::optional<OutputRefusal> PrepareOutputFile(const fs::path& file, const fs::path& picture,
                                               const std::string& named) {
  std::error_code failure;
  const fs::file_status status = fs::status(file, failure);
  if (fs::exists(status)) {
    if (!fs::is_regular_file(status)) {
      return Refused(kExitBadSetting, named + " is " + KindOf(status) + ", not a file");
    }
    // Compares the files themselves, not their names, so a link or another spelling of the
    // picture's path is refused too.
    if (!picture.empty() && fs::equivalent(file, picture, failure)) {
      return Refused(kExitBadSetting,
                     named + " is the picture the program reads; name another file");
    }
  }
  // This comes before the removal below, so a folder that takes no new files leaves the old output
  // in place.
  if (const int refusal = FolderRefusesFiles(FolderOf(file)); refusal != 0) {
    return Refused(kExitCannotWrite, "cannot write " + named + ": " + std::strerror(refusal));
  }
  // remove returns false without an error when the file is already gone, which counts as success.
  if (fs::exists(status) && !fs::remove(file, failure) && failure) {
    return Refused(kExitCannotWrite, "cannot replace " + named + ": " + failure.message());
  }
  return std::nullopt;
}

}  // namespace

bool IsCaptureName(const std::string& name) {
  // Six digits and ".png" make 10 characters: 000042.png matches, 42.png does not.
  if (name.size() != 10 || !name.ends_with(".png")) return false;
  for (int i = 0; i < 6; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

std::optional<OutputRefusal> PrepareDumpFile(const fs::path& file, const fs::path& picture) {
  return PrepareOutputFile(file, picture, "the dump " + file.string());
}

std::optional<OutputRefusal> PrepareRecordingFile(const fs::path& file, const fs::path& picture) {
  return PrepareOutputFile(file, picture, "the recording " + file.string());
}

std::optional<OutputRefusal> PrepareRecordFolder(const fs::path& folder) {
  std::error_code failure;
  const fs::file_status status = fs::status(folder, failure);
  const std::string named = "the capture folder " + folder.string();
  if (!fs::exists(status)) {
    fs::create_directories(folder, failure);
    if (failure)
      return Refused(kExitCannotWrite, "cannot create " + named + ": " + failure.message());
    return std::nullopt;
  }
  if (!fs::is_directory(status)) {
    return Refused(kExitBadSetting, named + " is " + KindOf(status) + ", not a folder");
  }
  if (const int refusal = FolderRefusesFiles(folder); refusal != 0) {
    return Refused(kExitBadSetting, named + " is not writable: " + std::strerror(refusal));
  }
  // When the folder cannot be opened the iterator equals the end, so the loop is skipped and
  // failure is reported after it.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure)) {
    const std::string name = entry.path().filename().string();
    if (IsCaptureName(name)) {
      return Refused(kExitBadSetting, named + " already holds captures (" + name +
                                          "); empty it or name another folder");
    }
  }
  if (failure) return Refused(kExitBadSetting, named + " cannot be read: " + failure.message());
  return std::nullopt;
}

bool WriteFileWhole(const fs::path& file,
                    const std::function<bool(std::FILE* stream, std::string& error)>& write,
                    std::string& error) {
  std::string temporary;
  // The temporary shares the target's folder because rename cannot move a file across file
  // systems.
  const int fd = CreateTemporary(FolderOf(file), file.filename().string(), temporary);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  std::FILE* stream = ::fdopen(fd, "wb");
  if (stream == nullptr) {
    // Until fdopen succeeds the descriptor has no stream to own it, so it is closed by hand;
    // later, fclose closes it.
    error = std::strerror(errno);
    ::close(fd);
    ::unlink(temporary.c_str());
    return false;
  }
  std::string writeError;
  // Cleared so that a leftover value is not reported; if it is still 0 after a failure, the
  // general message below is used.
  errno = 0;
  bool whole = write(stream, writeError);
  // whole stands last so that the flush runs even when the writer reported failure.
  whole = std::fflush(stream) == 0 && !std::ferror(stream) && whole;
  // Saved now because fclose may change errno; its own error is taken only when nothing failed
  // before.
  int failure = errno;
  if (std::fclose(stream) != 0 && whole) {
    whole = false;
    failure = errno;
  }
  if (whole && std::rename(temporary.c_str(), file.c_str()) == 0) return true;
  if (whole) failure = errno;
  ::unlink(temporary.c_str());
  // The writer's own message comes first, then the system's error.
  error = !writeError.empty() ? writeError
          : failure != 0      ? std::strerror(failure)
                              : "the write did not complete";
  return false;
}
