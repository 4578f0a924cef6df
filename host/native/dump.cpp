#include "host/native/dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/core/shown_value.h"
#include "host/native/output_files.h"

bool WriteDump(const OutputTarget& target, const MachineDump& dump, std::string& error) {
  const std::string json = DumpJson(dump);
  const auto writeJson = [&json](std::FILE* stream, std::string&) {
    return std::fwrite(json.data(), 1, json.size(), stream) == json.size();
  };
  if (target.stream != nullptr) {
    std::string unused;
    errno = 0;
    if (writeJson(target.stream, unused) && std::fflush(target.stream) == 0) return true;
    error = std::string("cannot write the dump to standard ") +
            (target.stream == stdout ? "output" : "error") + ": " +
            (errno != 0 ? std::strerror(errno) : "the write did not complete");
    return false;
  }
  std::string reason;
  const bool written = WriteFileWhole(target.file, writeJson, reason);
  if (!written) error = "cannot write the dump " + ShownText(target.file.string()) + ": " + reason;
  return written;
}
