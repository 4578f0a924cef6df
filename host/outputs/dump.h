// Writing the dump of ROTDEMO_DUMP (its JSON: host/core/dump_json.h).
#pragma once

#include <string>

#include "host/core/dump_json.h"
#include "host/outputs/output_files.h"

// Writes the dump to its target: a file whole or not at all, or a standard stream. False, with
// the reason in error, when it cannot be written.
bool WriteDump(const OutputTarget& target, const MachineDump& dump, std::string& error);
