#include "host/native/dump.h"

#include <cstdio>

#include "host/native/output_files.h"

bool WriteDump(const std::filesystem::path& file, const MachineDump& dump, std::string& error) {
  const std::string json = DumpJson(dump);
  std::string reason;
  const bool written = WriteFileWhole(
      file,
      [&json](std::FILE* stream, std::string&) {
        return std::fwrite(json.data(), 1, json.size(), stream) == json.size();
      },
      reason);
  if (!written) error = "cannot write the dump " + file.string() + ": " + reason;
  return written;
}
