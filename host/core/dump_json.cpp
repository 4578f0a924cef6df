/*
 * Builds the end-of-run dump by joining strings, with no JSON library. DumpOf gathers the last
 * screen's state into a MachineDump but leaves its phases empty, so a caller that wants them must
 * fill them in before DumpJson. DumpJson then writes the fields in a fixed order, and its helpers
 * each return one complete value, leaving the comma or line end after it to their caller. Screen
 * text, captions and part names pass through JsonString, which does the escaping.
 */
#include "host/core/dump_json.h"

#include <cstdio>
#include <utility>

namespace {

std::string TextRowJson(const TextScreen& text, int row) {
  std::string utf8;
  for (int column = 0; column < kTextColumns; ++column)
    utf8 += CellUtf8(text.Character(row, column));
  // The row is joined first and escaped once, so a quote or backslash on the screen cannot end the
  // string early.
  return JsonString(utf8);
}

std::string AttributesJson(const TextScreen& text, int row) {
  std::string json = "[";
  for (int column = 0; column < kTextColumns; ++column) {
    if (column > 0) json += ",";
    json += std::to_string(text.Attribute(row, column));
  }
  return json + "]";
}

std::string KeyboardJson(const std::vector<std::pair<uint8_t, uint8_t>>& keys) {
  std::string json = "[";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) json += ", ";
    json += '[';
    // to_string widens the byte to int, so the pair (13, 28) comes out as the numbers [13, 28],
    // not as characters.
    json += std::to_string(keys[i].first);
    json += ", ";
    json += std::to_string(keys[i].second);
    json += ']';
  }
  return json + "]";
}

// frames_per_second with two decimals, as the README gives the rates.
std::string PhaseJson(const PhaseCost& phase) {
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.2f", phase.framesPerSecond);
  std::string json = "    {\"caption\": " + JsonString(phase.caption);
  json += ", \"first_retrace\": " + std::to_string(phase.firstRetrace);
  json += ", \"last_retrace\": " + std::to_string(phase.lastRetrace);
  json += ", \"frames\": " + std::to_string(phase.frames);
  json += ", \"frames_per_second\": ";
  json += rate;
  json += ",\n     \"cycles\": " + std::to_string(phase.cycles);
  json += ", \"cycles_by_operation\": {";
  // The index is taken as the CostPart value, so cyclesByPart must keep that enum's order; an
  // empty one gives {}.
  for (std::size_t part = 0; part < phase.cyclesByPart.size(); ++part) {
    if (part > 0) json += ", ";
    json += JsonString(CostPartName(static_cast<CostPart>(part)));
    json += ": " + std::to_string(phase.cyclesByPart[part]);
  }
  return json + "}}";
}

template <typename RowJson>
std::string RowsJson(const TextScreen& text, RowJson rowJson) {
  std::string json = "[\n";
  for (int row = 0; row < kTextRows; ++row) {
    json += "    " + rowJson(text, row) + (row + 1 < kTextRows ? ",\n" : "\n");
  }
  return json + "  ]";
}

}  // namespace

MachineDump DumpOf(const ScreenState& screen,
                   std::vector<std::pair<uint8_t, uint8_t>> keyboardBuffer, int exitCode) {
  MachineDump dump;
  dump.exitCode = exitCode;
  dump.retraces = screen.retrace;
  // Keeps the low byte alone: mode 0x101 is dumped as 1.
  dump.videoMode = screen.mode & 0xFF;
  dump.keyboardBuffer = std::move(keyboardBuffer);
  dump.cursorColumn = screen.cursor.biosColumn;
  dump.cursorRow = screen.cursor.biosRow;
  dump.text = screen.text;
  return dump;
}

std::string PhasesJson(const std::vector<PhaseCost>& phases) {
  if (phases.empty()) return "[]";
  std::string json = "[\n";
  for (std::size_t i = 0; i < phases.size(); ++i) {
    json += PhaseJson(phases[i]) + (i + 1 < phases.size() ? ",\n" : "\n");
  }
  return json + "  ]";
}

std::string JsonString(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string json = "\"";
  for (char c : utf8) {
    // Unsigned, because where char is signed the bytes of a multi-byte UTF-8 character would be
    // negative and pass the test for below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20) {
      json += "\\u00";
      json += kHex[byte >> 4];
      json += kHex[byte & 0xF];
    } else {
      json += c;
    }
  }
  return json + "\"";
}

std::string DumpJson(const MachineDump& dump) {
  std::string json = "{\n";
  json += "  \"exit_code\": " + std::to_string(dump.exitCode) + ",\n";
  json += "  \"retraces\": " + std::to_string(dump.retraces) + ",\n";
  json += "  \"video_mode\": " + std::to_string(dump.videoMode) + ",\n";
  json += "  \"keyboard_buffer\": " + KeyboardJson(dump.keyboardBuffer) + ",\n";
  json += "  \"cursor\": [" + std::to_string(dump.cursorColumn) + ", " +
          std::to_string(dump.cursorRow) + "],\n";
  json += "  \"text_rows\": " + RowsJson(dump.text, TextRowJson) + ",\n";
  json += "  \"text_attrs\": " + RowsJson(dump.text, AttributesJson) + ",\n";
  json += "  \"phases\": " + PhasesJson(dump.phases) + "\n";
  return json + "}\n";
}
