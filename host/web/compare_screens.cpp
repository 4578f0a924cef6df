/*
 * Turns the query of one address into the queries of the screens it compares. The query is read
 * twice: ReadPageQuery tells which comparison and phase it asks for, and SharedPairs keeps its
 * other settings as pairs. Each screen then takes its own copy of those pairs, adds its cpu or
 * keys, and has them encoded and joined into a query again.
 */
#include "host/web/compare_screens.h"

#include <utility>

#include "host/web/page_settings.h"
#include "platform/pc/cpu_model.h"
#include "platform/text.h"

namespace {

constexpr int kFirstPhase = 1;

// A name or value in an address: letters, digits and "_.,:-~" as they are, any other byte %XX.
std::string Encoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    // Unsigned, so that a byte of 0x80 or more still shifts to a digit index of 0 to 15: 0xC3
    // becomes %C3.
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        std::string_view("_.,:-~").find(c) != std::string_view::npos) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0xF];
    }
  }
  return encoded;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The address's settings but those of the comparison itself.
Pairs SharedPairs(std::string_view query) {
  Pairs shared;
  for (auto& [name, value] : PageQueryPairs(query)) {
    // Left in, compare= would have each screen's page ask for the comparison again; the phase is
    // reached by keys instead.
    if (EqualsIgnoringCase(name, "compare") || EqualsIgnoringCase(name, "phase")) continue;
    shared.emplace_back(std::move(name), std::move(value));
  }
  return shared;
}

std::string ScreenQuery(Pairs pairs, int phase) {
  if (phase != kFirstPhase) pairs.emplace_back("keys", KeysToPhase(phase));
  std::string query;
  for (const auto& [name, value] : pairs) {
    if (!query.empty()) query += '&';
    query.append(Encoded(name)).append("=").append(Encoded(value));
  }
  return query;
}

}  // namespace

// Counts up to the phase but not to it: 3 gives "1,2", 1 an empty string.
std::string KeysToPhase(int phase) {
  std::string keys;
  for (int key = 1; key < phase; ++key) {
    if (!keys.empty()) keys += ',';
    keys += std::to_string(key);
  }
  return keys;
}

std::vector<std::string> CompareScreenQueries(std::string_view query) {
  const PageSettingsOutcome read = ReadPageQuery(query);
  if (!read.own) return {};
  const Pairs shared = SharedPairs(query);
  std::vector<std::string> screens;
  switch (read.own->compare) {
    case PageCompare::kNone:
      break;
    case PageCompare::kPhases:
      for (int phase = kFirstPhase; phase <= 3; ++phase) {
        screens.push_back(ScreenQuery(shared, phase));
      }
      break;
    case PageCompare::kModels:
      for (const CpuModelInfo& model : CpuModels()) {
        if (!model.pc) continue;
        Pairs pairs = shared;
        pairs.emplace_back("cpu", std::string(model.name));
        // A phase of 0 counts as not set and gives the first.
        screens.push_back(ScreenQuery(std::move(pairs), read.own->phase ? read.own->phase : 1));
      }
      break;
  }
  return screens;
}
