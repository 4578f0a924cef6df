/*
 * Renders a machine dump as JSON and passes it to WriteOutput.
 */
#include "host/outputs/dump.h"

#include "host/outputs/output_files.h"

bool WriteDump(const OutputTarget& target, const MachineDump& dump, std::string& error) {
  return WriteOutput(target, "the dump", DumpJson(dump), error);
}
