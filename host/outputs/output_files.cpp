#include "host/outputs/output_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "host/core/exit_codes.h"
#include "host/core/shown_value.h"
#include "host/outputs/interrupt_signal.h"

namespace fs = std::filesystem;

namespace {

constexpr mode_t kNewFileMode = 0666;  // as fopen would create it, less the umask
constexpr int kLinkLimit = 40;         // links followed at the most, as the kernel does

fs::path FolderOf(const fs::path& file) {
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

OutputRefusal Refused(int exitCode, std::string message) { return {exitCode, std::move(message)}; }

// What a path that exists is, for a message.
std::string KindOf(fs::file_status status) {
  switch (status.type()) {
    case fs::file_type::regular:
      return "a plain file";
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

// A temporary file of a folder, opened for writing, known to the stop path from its creation
// until it is renamed or removed, so that a second stop signal leaves none behind. Removed when
// the object goes, unless renamed.
class TemporaryFile {
 public:
  TemporaryFile(const fs::path& folder, const std::string& stem)
      : path_((folder / ("." + stem + ".XXXXXX")).string()) {
    const StopSignalsHeld held;
    descriptor_ = ::mkstemp(path_.data());
    error_ = errno;
    if (descriptor_ < 0) return;
    SetTemporaryFileOnStop(path_.c_str());
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(descriptor_, kNewFileMode & ~mask);
  }
  ~TemporaryFile() {
    if (descriptor_ < 0 || renamed_) return;
    const StopSignalsHeld held;
    ::unlink(path_.c_str());
    SetTemporaryFileOnStop(nullptr);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // The descriptor it was opened with (the caller closes it), or -1 when it could not be made.
  int descriptor() const { return descriptor_; }
  // The errno of its creation.
  int error() const { return error_; }

  // 0 once it is file, else the errno of the rename.
  int RenameTo(const fs::path& file) {
    const StopSignalsHeld held;
    if (std::rename(path_.c_str(), file.c_str()) != 0) return errno;
    renamed_ = true;
    SetTemporaryFileOnStop(nullptr);
    return 0;
  }

 private:
  std::string path_;
  int descriptor_ = -1;
  int error_ = 0;
  bool renamed_ = false;
};

// 0 when folder takes a new file, or the errno that refuses it.
int FolderRefusesFiles(const fs::path& folder) {
  const TemporaryFile probe(folder, "rotdemo-probe");
  if (probe.descriptor() < 0) return probe.error();
  ::close(probe.descriptor());
  return 0;
}

enum class Descriptor { kNone, kStandardOutput, kStandardError, kOther };

// The open file that path names as an entry of a /proc/PID/fd folder, where /dev/stdout,
// /dev/fd/N and /proc/self/fd/N lead. Such an entry is no file to replace: its link leads to
// the open file's name, or to none.
Descriptor DescriptorNamed(const fs::path& path) {
  std::error_code failure;
  const fs::path folder = fs::canonical(FolderOf(path), failure);
  if (failure || folder.filename() != "fd" || !folder.string().starts_with("/proc/")) {
    return Descriptor::kNone;
  }
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/";
  const bool ours = folder == fs::path(own + "fd") || folder.string().starts_with(own + "task/");
  if (ours && path.filename() == "1") return Descriptor::kStandardOutput;
  if (ours && path.filename() == "2") return Descriptor::kStandardError;
  return Descriptor::kOther;
}

// Follows file's symbolic links to what they lead to: target is that file, or the standard
// stream they name.
std::optional<OutputRefusal> FollowLinks(fs::path file, const std::string& named,
                                         OutputTarget& target) {
  for (int links = 0; links <= kLinkLimit; ++links) {
    switch (DescriptorNamed(file)) {
      case Descriptor::kStandardOutput:
        target.stream = stdout;
        return std::nullopt;
      case Descriptor::kStandardError:
        target.stream = stderr;
        return std::nullopt;
      case Descriptor::kOther:
        return Refused(kExitBadSetting, named + " names an open file (" + ShownText(file.string()) +
                                            "); name a file, /dev/stdout or /dev/stderr");
      case Descriptor::kNone:
        break;
    }
    std::error_code failure;
    if (!fs::is_symlink(fs::symlink_status(file, failure))) {
      target.file = file;
      return std::nullopt;
    }
    const fs::path leadsTo = fs::read_symlink(file, failure);
    if (failure) {
      return Refused(kExitCannotWrite, "cannot read the link " + ShownText(file.string()) + " of " +
                                           named + ": " + failure.message());
    }
    file = leadsTo.is_absolute() ? leadsTo : FolderOf(file) / leadsTo;
  }
  return Refused(kExitBadSetting, named + " leads through more than " + std::to_string(kLinkLimit) +
                                      " symbolic links");
}

bool IsAmongTheCaptures(const fs::path& file, const ReservedFiles& reserved) {
  std::error_code failure;
  return reserved.recordFolder && IsCaptureName(file.filename().string()) &&
         fs::equivalent(FolderOf(file), *reserved.recordFolder, failure);
}

// Refuses a target file that no output may be.
std::optional<OutputRefusal> RefuseReserved(const fs::path& file, const ReservedFiles& reserved,
                                            const std::string& named) {
  std::error_code failure;
  const fs::file_status status = fs::symlink_status(file, failure);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    return Refused(kExitBadSetting, named + " is " + KindOf(status) + ", not a file");
  }
  if (fs::exists(status) && !reserved.picture.empty() &&
      fs::equivalent(file, reserved.picture, failure)) {
    return Refused(kExitBadSetting, named + " is the picture the program reads; name another file");
  }
  if (IsAmongTheCaptures(file, reserved)) {
    return Refused(kExitBadSetting,
                   named +
                       " would be one of the run's captures; name a file outside the "
                       "capture folder or not named NNNNNN.png");
  }
  return std::nullopt;
}

}  // namespace

bool IsCaptureName(const std::string& name) {
  if (name.size() != 10 || !name.ends_with(".png")) return false;
  for (int i = 0; i < 6; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

namespace {

// An output file written at the end of the run (what: "the dump"), prepared as PrepareDumpFile
// says.
std::optional<OutputRefusal> PrepareOutputFile(const fs::path& file, const ReservedFiles& reserved,
                                               OutputTarget& target, const std::string& what) {
  target = {};
  std::string named = what + " " + ShownText(file.string());
  if (auto refusal = FollowLinks(file, named, target)) return refusal;
  if (target.stream != nullptr) return std::nullopt;
  if (target.file != file) named += " (a link to " + ShownText(target.file.string()) + ")";
  if (auto refusal = RefuseReserved(target.file, reserved, named)) return refusal;
  if (const int refusal = FolderRefusesFiles(FolderOf(target.file)); refusal != 0) {
    return Refused(kExitCannotWrite, "cannot write " + named + ": " + std::strerror(refusal));
  }
  std::error_code failure;
  if (!fs::remove(target.file, failure) && failure) {
    return Refused(kExitCannotWrite, "cannot replace " + named + ": " + failure.message());
  }
  return std::nullopt;
}

}  // namespace

std::optional<OutputRefusal> PrepareDumpFile(const fs::path& file, const ReservedFiles& reserved,
                                             OutputTarget& target) {
  return PrepareOutputFile(file, reserved, target, "the dump");
}

std::optional<OutputRefusal> PrepareRecordingFile(const fs::path& file,
                                                  const ReservedFiles& reserved,
                                                  OutputTarget& target) {
  return PrepareOutputFile(file, reserved, target, "the recording");
}

std::optional<OutputRefusal> PreparePictureFile(const fs::path& file, const ReservedFiles& reserved,
                                                OutputTarget& target) {
  return PrepareOutputFile(file, reserved, target, "the picture");
}

bool WriteOutput(const OutputTarget& target, const std::string& named, std::string_view bytes,
                 std::string& error) {
  const auto write = [bytes](std::FILE* stream, std::string&) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
  };
  if (target.stream != nullptr) {
    std::string unused;
    errno = 0;
    if (write(target.stream, unused) && std::fflush(target.stream) == 0) return true;
    error = "cannot write " + named + " to standard " +
            (target.stream == stdout ? "output" : "error") + ": " +
            (errno != 0 ? std::strerror(errno) : "the write did not complete");
    return false;
  }
  std::string reason;
  const bool written = WriteFileWhole(target.file, write, reason);
  if (!written)
    error = "cannot write " + named + " " + ShownText(target.file.string()) + ": " + reason;
  return written;
}

FolderLock::~FolderLock() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

int FolderLock::Take(const fs::path& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return errno;
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    ::close(descriptor);
    return EWOULDBLOCK;
  }
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = descriptor;
  return 0;
}

std::optional<OutputRefusal> PrepareRecordFolder(const fs::path& folder, FolderLock& lock) {
  std::error_code failure;
  const std::string named = "the capture folder " + ShownText(folder.string());
  if (!fs::exists(fs::status(folder, failure))) {
    fs::create_directories(folder, failure);
    if (failure)
      return Refused(kExitCannotWrite, "cannot create " + named + ": " + failure.message());
  }
  const fs::file_status status = fs::status(folder, failure);
  if (!fs::is_directory(status)) {
    return Refused(kExitBadSetting, named + " is " + KindOf(status) + ", not a folder");
  }
  if (const int refusal = lock.Take(folder); refusal == EWOULDBLOCK) {
    return Refused(kExitBadSetting, named + " is in use by another run of rotdemo");
  } else if (refusal != 0) {
    return Refused(kExitBadSetting, named + " cannot be read: " + std::strerror(refusal));
  }
  if (const int refusal = FolderRefusesFiles(folder); refusal != 0) {
    return Refused(kExitBadSetting, named + " is not writable: " + std::strerror(refusal));
  }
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
  TemporaryFile temporary(FolderOf(file), file.filename().string());
  if (temporary.descriptor() < 0) {
    error = std::strerror(temporary.error());
    return false;
  }
  std::FILE* stream = ::fdopen(temporary.descriptor(), "wb");
  if (stream == nullptr) {
    error = std::strerror(errno);
    ::close(temporary.descriptor());
    return false;
  }
  std::string writeError;
  errno = 0;
  bool whole = write(stream, writeError);
  whole = std::fflush(stream) == 0 && !std::ferror(stream) && whole;
  int failure = errno;
  if (std::fclose(stream) != 0 && whole) {
    whole = false;
    failure = errno;
  }
  if (whole) {
    failure = temporary.RenameTo(file);
    if (failure == 0) return true;
  }
  error = !writeError.empty() ? writeError
          : failure != 0      ? std::strerror(failure)
                              : "the write did not complete";
  return false;
}
