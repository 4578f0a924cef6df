/*
 * Builds the whole JSON text in memory before WriteOutput is called; the callback reports false
 * when fwrite takes fewer bytes than that.
 */
#include "host/native/dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/core/shown_value.h"
#include "host/native/output_files.h"

bool WriteDump(const OutputTarget& target, const MachineDump& dump, std::string& error) {
  const std::string json = DumpJson(dump);
  return WriteOutput(
      target, "the dump",
      [&json](std::FILE* stream, std::string&) {
        return std::fwrite(json.data(), 1, json.size(), stream) == json.size();
      },
      error);
}
