/*
 * Finds a processor model by its name and joins all the names for messages, both from the
 * kCpuModels table.
 */
#include "platform/pc/cpu_model.h"

#include "platform/text.h"

std::optional<CpuModel> CpuModelNamed(std::string_view name) {
  for (const CpuModelInfo& info : kCpuModels) {
    if (EqualsIgnoringCase(info.name, name)) return info.model;
  }
  return std::nullopt;
}

// "a, b or c".
std::string CpuModelNames() {
  std::string joined;
  for (std::size_t i = 0; i < kCpuModelCount; ++i) {
    // With four names, i = 1 and 2 put a comma first, i = 3 " or ".
    if (i > 0) joined += i + 1 == kCpuModelCount ? " or " : ", ";
    joined += kCpuModels[i].name;
  }
  return joined;
}
