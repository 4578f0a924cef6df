// Writing the dump of ROTDEMO_DUMP (its JSON: host/core/dump_json.h).
#pragma once

#include <filesystem>
#include <string>

#include "host/core/dump_json.h"

// Writes the dump whole or not at all. False, with the reason in error, when the file cannot be
// written.
bool WriteDump(const std::filesystem::path& file, const MachineDump& dump, std::string& error);
