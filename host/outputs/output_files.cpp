#include "host/outputs/output_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>

#include "host/core/exit_codes.h"
#include "host/core/shown_value.h"
#include "host/outputs/interrupt_signal.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

constexpr mode_t kNewFileMode = 0666;  // as fopen would create it, less the umask
constexpr int kLinkLimit = 40;         // links followed at the most, as the kernel does
// A final write goes out in pieces of this size, each after a look at the stop signals.
constexpr std::size_t kWritePiece = std::size_t{1} << 20;

fs::path FolderOf(const fs::path& file) {
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

OutputRefusal Refused(int exitCode, std::string message) { return {exitCode, std::move(message)}; }

// A descriptor closed when the object goes.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

// What a path that exists is, for a message.
std::string KindOf(mode_t mode) {
  if (S_ISREG(mode)) return "a plain file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISBLK(mode) || S_ISCHR(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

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

// The path the kernel gives an open descriptor (its links resolved), or an empty one.
fs::path PathOfDescriptor(int descriptor) {
  char path[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
  const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
  if (length <= 0 || path[0] != '/') return {};
  return fs::path(std::string(path, static_cast<std::size_t>(length)));
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SameFolder(const fs::path& a, const fs::path& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         SameFile(first, second);
}

// A short hidden name for a temporary file in folder, its length the same for every file, so
// that a file name the system takes never becomes one too long.
std::string TemporaryName(const fs::path& folder, int attempt) {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const unsigned long mixed = static_cast<unsigned long>(now.tv_nsec) ^
                              (static_cast<unsigned long>(::getpid()) << 12) ^
                              static_cast<unsigned long>(attempt) * 2654435761UL;
  char name[32];
  std::snprintf(name, sizeof name, ".rotdemo-%06lx", mixed & 0xFFFFFF);
  return (folder / name).string();
}

// A temporary file of a folder, opened for writing: nameless (O_TMPFILE) where the file system
// allows it, linked into place at the end; else under a short hidden name, known to the stop
// path from its creation until it is renamed or removed, so that a second stop signal leaves
// none behind. Removed when the object goes, unless put in place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const fs::path& folder) : folder_(folder) {
    descriptor_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode);
    if (descriptor_ >= 0) return;
    error_ = errno;
    // Only a file system without nameless files goes on to the named scheme.
    if (error_ != EOPNOTSUPP && error_ != EISDIR && error_ != EINVAL) return;
    const StopSignalsHeld held;
    for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
      path_ = TemporaryName(folder, attempt);
      descriptor_ = ::open(path_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, kNewFileMode);
      error_ = errno;
      if (descriptor_ < 0 && error_ != EEXIST) break;
    }
    if (descriptor_ < 0) {
      path_.clear();
      return;
    }
    place_ = RememberTemporaryFileOnStop(path_.c_str());
  }
  ~TemporaryFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (path_.empty() || inPlace_) return;
    const StopSignalsHeld held;
    ::unlink(path_.c_str());
    ForgetTemporaryFileOnStop(place_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // The descriptor it was opened with (closed when the object goes), or -1 when it could not be
  // made.
  int descriptor() const { return descriptor_; }
  // A stream that writes to it, with a descriptor of its own (the caller closes it), or nullptr
  // with errno set.
  std::FILE* OpenStream() const {
    const int own = ::fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return nullptr;
    std::FILE* stream = ::fdopen(own, "wb");
    if (stream == nullptr) {
      const int error = errno;
      ::close(own);
      errno = error;
    }
    return stream;
  }
  // The errno of its creation.
  int error() const { return error_; }

  // 0 once it is file (after the caller closed or flushed it), else the errno that stopped it.
  int PutInPlace(const fs::path& file) {
    // A file replaced keeps its permissions, as an editor's save keeps them.
    struct stat replaced {};
    const bool replacing = ::lstat(file.c_str(), &replaced) == 0;
    if (replacing && S_ISREG(replaced.st_mode)) ::fchmod(descriptor_, replaced.st_mode & 0777);
    if (path_.empty() && !replacing) {
      // A nameless file gets file's name when there is none yet; no name of its own is made,
      // so no stop signal has one to remove.
      const int linked = LinkAs(file.string());
      if (linked != EEXIST) return Placed(linked);
    }
    const StopSignalsHeld held;
    if (path_.empty()) {
      // Else it gets a temporary name, renamed over file at once.
      for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const std::string name = TemporaryName(folder_, attempt);
        const int named = LinkAs(name);
        if (named == 0) {
          path_ = name;
          place_ = RememberTemporaryFileOnStop(path_.c_str());
        }
        if (named != 0 && named != EEXIST) return named;
      }
      if (path_.empty()) return EEXIST;
    }
    if (std::rename(path_.c_str(), file.c_str()) != 0) return errno;
    ForgetTemporaryFileOnStop(place_);
    return Placed(0);
  }

  // Writes bytes through the descriptor: 0, or the errno that stopped it.
  int Write(std::span<const uint8_t> bytes) const {
    while (!bytes.empty()) {
      const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return written < 0 ? errno : EIO;
      bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return 0;
  }

 private:
  // Links the nameless file under name: through its /proc entry (any user may), else by its
  // descriptor (which takes a privilege).
  int LinkAs(const std::string& name) const {
    const std::string entry = "/proc/self/fd/" + std::to_string(descriptor_);
    if (::linkat(AT_FDCWD, entry.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return 0;
    }
    if (errno == EEXIST) return EEXIST;
    if (::linkat(descriptor_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    return errno;
  }
  int Placed(int error) {
    if (error == 0) inPlace_ = true;
    return error;
  }

  fs::path folder_;
  std::string path_;  // empty for a nameless file
  int descriptor_ = -1;
  int error_ = 0;
  int place_ = -1;
  bool inPlace_ = false;
};

// 0 when folder takes a new file, or the errno that refuses it.
int FolderRefusesFiles(const fs::path& folder) {
  const TemporaryFile probe(folder);
  return probe.descriptor() < 0 ? probe.error() : 0;
}

enum class DescriptorName { kNone, kStandardOutput, kStandardError, kOther };

// The open file that path names as an entry of a /proc/PID/fd folder, where /dev/stdout,
// /dev/fd/N and /proc/self/fd/N lead. Such an entry is no file to replace: its link leads to
// the open file's name, or to none.
DescriptorName DescriptorNamed(const fs::path& path) {
  std::error_code failure;
  const fs::path folder = fs::canonical(FolderOf(path), failure);
  if (failure || folder.filename() != "fd" || !folder.string().starts_with("/proc/")) {
    return DescriptorName::kNone;
  }
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/";
  const bool ours = folder == fs::path(own + "fd") || folder.string().starts_with(own + "task/");
  if (ours && path.filename() == "1") return DescriptorName::kStandardOutput;
  if (ours && path.filename() == "2") return DescriptorName::kStandardError;
  return DescriptorName::kOther;
}

// Whether file's links lead to an open file's /proc entry: target's stream is then set to the
// standard stream it names, or a refusal says which. The links are only read here, to know the
// name they lead to; a file is written only where the kernel's own open leads (OpenedTarget).
std::optional<OutputRefusal> StreamNamed(fs::path file, const std::string& named,
                                         OutputTarget& target) {
  for (int links = 0; links <= kLinkLimit; ++links) {
    switch (DescriptorNamed(file)) {
      case DescriptorName::kStandardOutput:
        target.stream = stdout;
        return std::nullopt;
      case DescriptorName::kStandardError:
        target.stream = stderr;
        return std::nullopt;
      case DescriptorName::kOther:
        return Refused(kExitBadSetting, named + " names an open file (" + ShownText(file.string()) +
                                            "); name a file, /dev/stdout or /dev/stderr");
      case DescriptorName::kNone:
        break;
    }
    std::error_code failure;
    if (!fs::is_symlink(fs::symlink_status(file, failure))) return std::nullopt;
    const fs::path leadsTo = fs::read_symlink(file, failure);
    if (failure) return std::nullopt;  // the open says why
    file = leadsTo.is_absolute() ? leadsTo : FolderOf(file) / leadsTo;
  }
  return std::nullopt;  // the open refuses the loop
}

// The refusal of a path the kernel would not open for errno.
OutputRefusal OpenRefusal(int error, const std::string& named) {
  switch (error) {
    case ELOOP:
      return Refused(kExitBadSetting, named + " leads through more than " +
                                          std::to_string(kLinkLimit) + " symbolic links");
    case ENAMETOOLONG:
      return Refused(kExitBadSetting, named + " is longer than the system's paths can be");
    default:
      return Refused(kExitCannotWrite, "cannot write " + named + ": " + std::strerror(error));
  }
}

bool IsTheNullDevice(const struct stat& file) {
  struct stat null {};
  return S_ISCHR(file.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         file.st_rdev == null.st_rdev;
}

// Whether the kernel's rule for links in shared folders (fs.protected_symlinks) refuses to
// follow link, which lies in folder: a sticky world-writable folder, a link that neither we nor
// the folder's owner made.
bool FollowingIsRefused(const fs::path& folder, const struct stat& link) {
  struct stat shared {};
  if (::stat(folder.c_str(), &shared) != 0) return false;
  const bool stickyShared = (shared.st_mode & S_ISVTX) != 0 && (shared.st_mode & S_IWOTH) != 0;
  return stickyShared && link.st_uid != ::geteuid() && link.st_uid != shared.st_uid;
}

// The first link on file's way that the rule for links in shared folders refuses to follow,
// walked as the kernel walks it; the same rule that a kernel with fs.protected_symlinks set
// applies by itself, here applied on every kernel. Only reads links; empty when none is.
fs::path RefusedLinkOnTheWay(const fs::path& file) {
  std::error_code failure;
  fs::path at = file.is_absolute() ? fs::path("/") : fs::current_path(failure);
  const fs::path relativeFile = file.relative_path();
  std::vector<fs::path> left(relativeFile.begin(), relativeFile.end());
  std::reverse(left.begin(), left.end());
  for (int links = 0; !left.empty() && links <= kLinkLimit;) {
    const fs::path part = left.back();
    left.pop_back();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      at = at.parent_path();
      continue;
    }
    const fs::path next = at / part;
    struct stat status {};
    if (::lstat(next.c_str(), &status) != 0) return {};
    if (!S_ISLNK(status.st_mode)) {
      at = next;
      continue;
    }
    if (FollowingIsRefused(at, status)) return next;
    const fs::path leadsTo = fs::read_symlink(next, failure);
    if (failure) return {};
    if (leadsTo.is_absolute()) at = "/";
    const fs::path relative = leadsTo.relative_path();
    const std::vector<fs::path> pieces(relative.begin(), relative.end());
    left.insert(left.end(), pieces.rbegin(), pieces.rend());
    ++links;
  }
  return {};
}

// The refusal of a path with a link on its way that the rule for links in shared folders
// refuses to follow (RefusedLinkOnTheWay), if it has one.
std::optional<OutputRefusal> RefuseLinkOnTheWay(const fs::path& file, const std::string& named) {
  const fs::path link = RefusedLinkOnTheWay(file);
  if (link.empty()) return std::nullopt;
  return Refused(kExitCannotWrite,
                 "cannot write " + named + ": " + std::strerror(EACCES) + " (the link " +
                     ShownText(link.string()) +
                     " is another user's, in a shared folder: it is not followed)");
}

// Where the kernel's open of file leads: the file itself when it exists (its links followed as
// any open follows them, so that the kernel's rules for links apply: fs.protected_symlinks
// refuses to follow another user's link in a sticky world-writable folder), else the new name
// in the folder the kernel finds.
std::optional<OutputRefusal> OpenedTarget(const fs::path& file, const std::string& named,
                                          OutputTarget& target) {
  if (auto refusal = RefuseLinkOnTheWay(file, named)) return refusal;
  const Descriptor found(::open(file.c_str(), O_PATH | O_CLOEXEC));
  struct stat status {};
  if (found.get() >= 0 && ::fstat(found.get(), &status) == 0) {
    if (IsTheNullDevice(status)) {
      target.discard = true;
      return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
      return Refused(kExitBadSetting, named + " is " + KindOf(status.st_mode) + ", not a file");
    }
    target.file = PathOfDescriptor(found.get());
    if (target.file.empty()) target.file = fs::absolute(file);
    target.existed = true;
    target.device = status.st_dev;
    target.inode = status.st_ino;
    return std::nullopt;
  }
  if (errno != ENOENT) return OpenRefusal(errno, named);
  const Descriptor folder(::open(FolderOf(file).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return OpenRefusal(errno, named);
  if (::fstatat(folder.get(), file.filename().c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(status.st_mode)) {
    // What a careful tool does (cp among them): no file is made through a link to a missing one.
    return Refused(kExitBadSetting,
                   named +
                       " is a symbolic link to a missing file; create the file or name it "
                       "directly");
  }
  const fs::path folderPath = PathOfDescriptor(folder.get());
  target.file = (folderPath.empty() ? fs::absolute(FolderOf(file)) : folderPath) / file.filename();
  return std::nullopt;
}

// Whether the emulated DOS would take name in folder for the picture: the picture's name in
// any case, in the folder it is looked for in.
bool SpelledAsThePicture(const fs::path& folder, const fs::path& name,
                         const PictureLookup& picture) {
  return !picture.folder.empty() &&
         EqualsIgnoringCase(name.string(), Utf8FromCp437(picture.dosName)) &&
         SameFolder(folder, picture.folder);
}

bool IsAmongTheCaptures(const fs::path& file, const ReservedFiles& reserved) {
  std::error_code failure;
  return reserved.recordFolder && IsCaptureName(file.filename().string()) &&
         fs::equivalent(FolderOf(file), *reserved.recordFolder, failure);
}

// Whether file has a capture's name in a folder that another run holds for its captures.
bool IsAnotherRunsCapture(const fs::path& file) {
  if (!IsCaptureName(file.filename().string())) return false;
  FolderLock probe;
  return probe.Take(FolderOf(file)) == EWOULDBLOCK;
}

bool SameOutput(const OutputTarget& a, const OutputTarget& b) {
  if (a.discard || b.discard) return false;
  if (a.stream != nullptr || b.stream != nullptr) return a.stream == b.stream;
  if (a.existed && b.existed) return a.device == b.device && a.inode == b.inode;
  return a.file == b.file;
}

// Refuses a target that no output may be.
std::optional<OutputRefusal> RefuseReserved(const OutputTarget& target,
                                            const ReservedFiles& reserved,
                                            const std::string& named) {
  for (const OutputTarget& other : reserved.outputs) {
    if (SameOutput(target, other)) {
      return Refused(kExitBadSetting, named + " is also the recording; name two different files");
    }
  }
  if (target.stream != nullptr || target.discard) return std::nullopt;
  struct stat picture {};
  if (target.existed && !reserved.picture.empty() &&
      ::stat(reserved.picture.c_str(), &picture) == 0 && picture.st_dev == target.device &&
      picture.st_ino == target.inode) {
    return Refused(kExitBadSetting, named + " is the picture the program reads; name another file");
  }
  if (SpelledAsThePicture(FolderOf(target.file), target.file.filename(), reserved.pictureLookup)) {
    return Refused(kExitBadSetting, named +
                                        " would be read by the program as its picture; name "
                                        "another file");
  }
  if (IsAmongTheCaptures(target.file, reserved)) {
    return Refused(kExitBadSetting,
                   named +
                       " would be one of the run's captures; name a file outside the "
                       "capture folder or not named NNNNNN.png");
  }
  if (IsAnotherRunsCapture(target.file)) {
    return Refused(kExitBadSetting, named +
                                        " would replace a capture of another run of rotdemo, "
                                        "which holds that folder");
  }
  return std::nullopt;
}

}  // namespace

bool IsCaptureName(const std::string& name) {
  constexpr std::size_t kDigits = 6;
  if (name.size() < kDigits + 4 || !name.ends_with(".png")) return false;
  return std::all_of(name.begin(), name.end() - 4,
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

namespace {

// An output file written at the end of the run (what: "the dump"), prepared as PrepareDumpFile
// says.
std::optional<OutputRefusal> PrepareOutputFile(const fs::path& file, const ReservedFiles& reserved,
                                               OutputTarget& target, const std::string& what) {
  target = {};
  std::string named = what + " " + ShownText(file.string());
  if (auto refusal = StreamNamed(file, named, target)) return refusal;
  if (target.stream == nullptr) {
    if (auto refusal = OpenedTarget(file, named, target)) return refusal;
    std::error_code failure;
    if (!target.discard && target.file != fs::absolute(file, failure).lexically_normal()) {
      named += " (" + ShownText(target.file.string()) + ")";
    }
  }
  if (auto refusal = RefuseReserved(target, reserved, named)) return refusal;
  if (target.stream != nullptr || target.discard) return std::nullopt;
  if (const int refusal = FolderRefusesFiles(FolderOf(target.file)); refusal != 0) {
    return Refused(kExitCannotWrite, "cannot write " + named + ": " + std::strerror(refusal));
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

namespace {

// Writes bytes to stream in pieces, each after a look at the stop signals: false, with the
// reason in error, when a write failed or a stop request came meanwhile (one that had come
// before, and ended the run, lets its outputs be written).
bool WriteInPieces(std::FILE* stream, std::string_view bytes, std::string& error) {
  const int stopBefore = RequestedStopSignal();
  for (std::size_t done = 0; done < bytes.size();) {
    if (const int signal = RequestedStopSignal(); signal != stopBefore) {
      error = StopSignalDescription(signal);
      return false;
    }
    const std::size_t piece = std::min(kWritePiece, bytes.size() - done);
    if (std::fwrite(bytes.data() + done, 1, piece, stream) != piece) return false;
    done += piece;
  }
  return true;
}

}  // namespace

bool WriteOutput(const OutputTarget& target, const std::string& named, std::string_view bytes,
                 std::string& error) {
  if (target.discard) return true;
  const auto write = [bytes](std::FILE* stream, std::string& reason) {
    return WriteInPieces(stream, bytes, reason);
  };
  if (target.stream != nullptr) {
    std::string reason;
    errno = 0;
    if (write(target.stream, reason) && std::fflush(target.stream) == 0) return true;
    error = "cannot write " + named + " to standard " +
            (target.stream == stdout ? "output" : "error") + ": " +
            (!reason.empty() ? reason
             : errno != 0    ? std::strerror(errno)
                             : "the write did not complete");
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

namespace {

// Creates folder and the folders above it that are missing, adding each made to created.
std::error_code CreateFolders(const fs::path& folder, std::vector<fs::path>& created) {
  std::error_code failure;
  std::vector<fs::path> missing;
  for (fs::path at = folder; !at.empty() && !fs::exists(fs::symlink_status(at, failure));
       at = at.parent_path()) {
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
    if (!fs::create_directory(*at, failure) && failure) return failure;
    created.push_back(*at);
  }
  return {};
}

}  // namespace

std::optional<OutputRefusal> PrepareRecordFolder(const fs::path& folder, FolderLock& lock,
                                                 const PictureLookup& pictureLookup,
                                                 std::vector<fs::path>* created) {
  std::error_code failure;
  const std::string named = "the capture folder " + ShownText(folder.string());
  fs::path trimmed = folder.lexically_normal();  // frames/ is the folder frames
  if (trimmed.filename().empty()) trimmed = trimmed.parent_path();
  if (SpelledAsThePicture(FolderOf(trimmed), trimmed.filename(), pictureLookup)) {
    return Refused(kExitBadSetting,
                   named + " would be read by the program as its picture; name another folder");
  }
  // The captures go where the kernel would lead an open of the folder, no further.
  if (auto refusal = RefuseLinkOnTheWay(trimmed, named)) return refusal;
  if (!fs::exists(fs::status(folder, failure))) {
    std::vector<fs::path> made;
    failure = CreateFolders(folder, made);
    if (failure) {
      // No run holds the folders made so far, and none will: they go at once.
      for (auto at = made.rbegin(); at != made.rend(); ++at) ::rmdir(at->c_str());
      if (failure == std::errc::filename_too_long) {
        return Refused(kExitBadSetting, named + " is longer than the system's paths can be");
      }
      return Refused(kExitCannotWrite, "cannot create " + named + ": " + failure.message());
    }
    if (created) created->insert(created->end(), made.begin(), made.end());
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
    const std::string entryName = entry.path().filename().string();
    if (IsCaptureName(entryName)) {
      return Refused(kExitBadSetting, named + " already holds captures (" + ShownText(entryName) +
                                          "); empty it or name another folder");
    }
  }
  if (failure) return Refused(kExitBadSetting, named + " cannot be read: " + failure.message());
  return std::nullopt;
}

void RemoveCreatedFolders(const std::vector<fs::path>& created, const FolderLock& lock) {
  if (!lock.Held()) return;
  for (auto folder = created.rbegin(); folder != created.rend(); ++folder) {
    ::rmdir(folder->c_str());  // only an empty one goes
  }
}

namespace {

// Closes stream, having flushed it: 0, or the errno of the first failure.
int CloseStream(std::FILE* stream, bool whole) {
  errno = 0;
  whole = std::fflush(stream) == 0 && !std::ferror(stream) && whole;
  int failure = whole ? 0 : (errno != 0 ? errno : EIO);
  if (std::fclose(stream) != 0 && failure == 0) failure = errno != 0 ? errno : EIO;
  return failure;
}

}  // namespace

bool WriteFileWhole(const fs::path& file,
                    const std::function<bool(std::FILE* stream, std::string& error)>& write,
                    std::string& error) {
  TemporaryFile temporary(FolderOf(file));
  if (temporary.descriptor() < 0) {
    error = std::strerror(temporary.error());
    return false;
  }
  std::FILE* stream = temporary.OpenStream();
  if (stream == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  std::string writeError;
  errno = 0;
  const bool written = write(stream, writeError);
  const int writeErrno = errno;
  int failure = CloseStream(stream, written);
  if (failure == EIO && writeErrno != 0) failure = writeErrno;
  if (failure == 0) {
    failure = temporary.PutInPlace(file);
    if (failure == 0) return true;
  }
  error = !writeError.empty() ? writeError : std::strerror(failure);
  return false;
}

bool WriteFileWhole(const fs::path& file, std::span<const uint8_t> bytes, std::string& error) {
  TemporaryFile temporary(FolderOf(file));
  int failure = temporary.descriptor() < 0 ? temporary.error() : temporary.Write(bytes);
  if (failure == 0) failure = temporary.PutInPlace(file);
  if (failure == 0) return true;
  error = std::strerror(failure);
  return false;
}

struct StreamedOutput::Temporary {
  explicit Temporary(const fs::path& target) : file(target), temporary(FolderOf(target)) {}
  fs::path file;
  TemporaryFile temporary;
};

StreamedOutput::StreamedOutput() = default;

StreamedOutput::~StreamedOutput() {
  if (temporary_ && stream_ != nullptr) std::fclose(stream_);
}

bool StreamedOutput::Open(const OutputTarget& target, std::string& error) {
  discard_ = target.discard;
  if (discard_) return true;
  if (target.stream != nullptr) {
    stream_ = target.stream;
    return true;
  }
  temporary_ = std::make_unique<Temporary>(target.file);
  if (temporary_->temporary.descriptor() < 0) {
    error = std::strerror(temporary_->temporary.error());
    return false;
  }
  stream_ = temporary_->temporary.OpenStream();
  if (stream_ == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

bool StreamedOutput::Append(const void* bytes, std::size_t size) {
  if (discard_ || failure_ != 0) return failure_ == 0;
  if (stream_ == nullptr) {
    failure_ = EBADF;
    return false;
  }
  errno = 0;
  if (std::fwrite(bytes, 1, size, stream_) == size) return true;
  failure_ = errno != 0 ? errno : EIO;
  return false;
}

bool StreamedOutput::Finish(std::string& error) {
  if (discard_) return true;
  if (stream_ == nullptr) {
    error = std::strerror(failure_ != 0 ? failure_ : EBADF);
    return false;
  }
  int failure = failure_;
  if (!temporary_) {
    errno = 0;
    if (std::fflush(stream_) != 0 && failure == 0) failure = errno != 0 ? errno : EIO;
  } else {
    const int closed = CloseStream(stream_, failure == 0);
    stream_ = nullptr;
    if (failure == 0) failure = closed;
    if (failure == 0) failure = temporary_->temporary.PutInPlace(temporary_->file);
  }
  if (failure == 0) return true;
  error = std::strerror(failure);
  return false;
}
