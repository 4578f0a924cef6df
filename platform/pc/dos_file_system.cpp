#include "platform/pc/dos_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/text.h"

// A host file by its descriptor, or a file held in memory with its position.
struct DosFileSystem::OpenFile {
  int descriptor = -1;
  const DiskFile* memory = nullptr;
  uint32_t position = 0;
};

namespace {

namespace fs = std::filesystem;

// Characters that DOS refuses in a file or folder name (besides the control codes).
constexpr std::string_view kForbiddenCharacters = "\"*+,:;<=>?[]|";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsValidComponent(std::string_view component) {
  return std::none_of(component.begin(), component.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 ||
           kForbiddenCharacters.find(c) != std::string_view::npos;
  });
}

// The entry of folder whose name matches the DOS name without regard to case: the exact match
// first, else the first match in name order, so the choice never depends on the listing order.
bool FindEntry(const fs::path& folder, const std::string& dosComponent, fs::path& entry) {
  const std::string wanted = Utf8FromCp437(dosComponent);
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return false;
  std::vector<std::string> matches;
  for (const fs::directory_entry& candidate : it) {
    std::string name = candidate.path().filename().string();
    if (name == wanted) {
      entry = folder / name;
      return true;
    }
    if (EqualsIgnoringCase(name, wanted)) matches.push_back(std::move(name));
  }
  if (matches.empty()) return false;
  entry = folder / *std::min_element(matches.begin(), matches.end());
  return true;
}

std::vector<std::string> SplitComponents(std::string_view path) {
  std::vector<std::string> components;
  std::string current;
  for (char c : path) {
    if (IsSeparator(c)) {
      components.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  components.push_back(std::move(current));
  return components;
}

bool IsDirectory(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

}  // namespace

uint8_t DosErrorForHostOpenError(int error) {
  switch (error) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    default:  // EACCES, EPERM, EROFS, EISDIR, ETXTBSY and the rest: DOS can only refuse
      return kDosAccessDenied;
  }
}

namespace {

int HostFlagsForAccess(uint8_t access) {
  switch (access) {
    case 0:
      return O_RDONLY;
    case 1:
      return O_WRONLY;
    default:
      return O_RDWR;
  }
}

}  // namespace

DosFileSystem::DosFileSystem(std::filesystem::path currentDirectory,
                             std::vector<DiskFile> memoryFiles)
    : currentDirectory_(std::move(currentDirectory)), memoryFiles_(std::move(memoryFiles)) {}

DosFileSystem::~DosFileSystem() {
  for (auto& [handle, file] : open_) {
    if (file->memory == nullptr) ::close(file->descriptor);
  }
}

// The file held in memory that a DOS name stands for: a name of the root folder alone ("NAME",
// "\NAME", "C:NAME", "C:\NAME"), matched without regard to case.
const DiskFile* DosFileSystem::MemoryFile(const std::string& dosName) const {
  std::string_view name(dosName);
  name = name.substr(0, name.find('\0'));
  if (name.size() >= 2 && name[1] == ':' && EqualsIgnoringCase(name.substr(0, 1), "C"))
    name.remove_prefix(2);
  if (!name.empty() && IsSeparator(name.front())) name.remove_prefix(1);
  for (const DiskFile& file : memoryFiles_) {
    if (EqualsIgnoringCase(name, file.name)) return &file;
  }
  return nullptr;
}

int16_t DosFileSystem::FreeHandle() const {
  int16_t free = kFirstFileHandle;
  while (free < kHandleLimit && open_.count(free) != 0) ++free;
  return free;
}

// The current folder is the root of drive C:; "C:" names the current drive, "\" its root, and
// ".." above the root is path not found (DOS has no parent of the root).
uint8_t ResolveDosName(const fs::path& currentDirectory, const std::string& dosName,
                       fs::path& hostPath) {
  std::string_view name(dosName);
  name = name.substr(0, name.find('\0'));  // DOS sees the name up to its terminating zero
  if (name.size() >= 2 && name[1] == ':') {
    if (!EqualsIgnoringCase(name.substr(0, 1), "C")) return kDosPathNotFound;  // the only drive
    name.remove_prefix(2);
  }
  if (name.empty()) return kDosFileNotFound;
  if (IsSeparator(name.front())) name.remove_prefix(1);

  const std::vector<std::string> components = SplitComponents(name);
  std::vector<fs::path> folders{currentDirectory};
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    const std::string& component = components[i];
    if (component == ".") continue;
    if (component == "..") {
      if (folders.size() == 1) return kDosPathNotFound;
      folders.pop_back();
      continue;
    }
    fs::path folder;
    if (component.empty() || !IsValidComponent(component) ||
        !FindEntry(folders.back(), component, folder) || !IsDirectory(folder)) {
      return kDosPathNotFound;
    }
    folders.push_back(folder);
  }

  const std::string& last = components.back();
  if (last.empty()) return kDosPathNotFound;
  if (last == "." || last == "..") {
    if (last == ".." && folders.size() == 1) return kDosPathNotFound;
    hostPath = last == "." ? folders.back() : folders[folders.size() - 2];
    return 0;
  }
  if (!IsDirectory(folders.back())) return kDosPathNotFound;
  if (!IsValidComponent(last) || !FindEntry(folders.back(), last, hostPath))
    return kDosFileNotFound;
  return 0;
}

uint8_t DosFileSystem::Open(const std::string& dosName, uint8_t accessMode, int16_t& handle) {
  handle = -1;
  const uint8_t access = accessMode & 0x07;  // bits 4 to 7 are sharing and inheritance: ignored
  if (access > 2) return kDosInvalidAccessCode;
  if (const DiskFile* memory = MemoryFile(dosName)) {
    if (access != 0) return kDosAccessDenied;  // read only, as a file of a write-protected disk
    const int16_t free = FreeHandle();
    if (free == kHandleLimit) return kDosTooManyOpenFiles;
    auto file = std::make_unique<OpenFile>();
    file->memory = memory;
    open_[free] = std::move(file);
    handle = free;
    return 0;
  }
  fs::path hostPath;
  if (uint8_t error = ResolveDosName(currentDirectory_, dosName, hostPath); error != 0)
    return error;
  if (IsDirectory(hostPath)) return kDosAccessDenied;

  const int16_t free = FreeHandle();
  if (free == kHandleLimit) return kDosTooManyOpenFiles;

  // Opened without blocking and checked to be a regular file, so that a named pipe or a device
  // in the folder is refused (access denied) instead of hanging the open or the reads.
  const int descriptor =
      ::open(hostPath.c_str(), HostFlagsForAccess(access) | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return DosErrorForHostOpenError(errno);
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
      ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(descriptor);
    return kDosAccessDenied;
  }
  auto file = std::make_unique<OpenFile>();
  file->descriptor = descriptor;
  open_[free] = std::move(file);
  handle = free;
  return 0;
}

uint32_t DosFileSystem::Read(int16_t handle, uint8_t* destination, uint32_t count, uint8_t& error) {
  error = 0;
  auto it = open_.find(handle);
  if (it == open_.end()) {
    error = kDosInvalidHandle;
    return 0;
  }
  if (OpenFile& file = *it->second; file.memory != nullptr) {
    const std::size_t size = file.memory->bytes.size();
    const uint32_t done = static_cast<uint32_t>(
        std::min<std::size_t>(count, size - std::min<std::size_t>(file.position, size)));
    std::copy_n(file.memory->bytes.begin() + file.position, done, destination);
    file.position += done;
    return done;
  }
  uint32_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(it->second->descriptor, destination + done, count - done);
    if (got == 0) break;  // end of file
    if (got < 0) {
      if (errno == EINTR) continue;
      error = (errno == EBADF || errno == EISDIR) ? kDosAccessDenied : kDosReadFault;
      return done;
    }
    done += static_cast<uint32_t>(got);
  }
  return done;
}

// DOS's sizes and positions are 32-bit; the runtime's are signed, so larger host files are
// shown at the largest size it can hold.
uint8_t DosFileSystem::Size(int16_t handle, uint32_t& size) {
  size = 0;
  auto it = open_.find(handle);
  if (it == open_.end()) return kDosInvalidHandle;
  if (const DiskFile* memory = it->second->memory) {
    size = static_cast<uint32_t>(std::min<std::size_t>(memory->bytes.size(), INT32_MAX));
    return 0;
  }
  struct stat status {};
  if (::fstat(it->second->descriptor, &status) != 0) return kDosReadFault;
  size = static_cast<uint32_t>(std::min<off_t>(status.st_size, INT32_MAX));
  return 0;
}

uint8_t DosFileSystem::Position(int16_t handle, uint32_t& position) {
  position = 0;
  auto it = open_.find(handle);
  if (it == open_.end()) return kDosInvalidHandle;
  if (it->second->memory != nullptr) {
    position = it->second->position;
    return 0;
  }
  const off_t at = ::lseek(it->second->descriptor, 0, SEEK_CUR);
  if (at < 0) return kDosReadFault;
  position = static_cast<uint32_t>(std::min<off_t>(at, INT32_MAX));
  return 0;
}

uint8_t DosFileSystem::Close(int16_t handle) {
  auto it = open_.find(handle);
  if (it == open_.end()) return kDosInvalidHandle;
  if (it->second->memory == nullptr) ::close(it->second->descriptor);
  open_.erase(it);
  return 0;
}

int DosFileSystem::OpenCount() const { return static_cast<int>(open_.size()); }
