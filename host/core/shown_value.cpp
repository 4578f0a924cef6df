/*
 * Builds message text from a value: both public functions go byte by byte through the beginning
 * that ShownBytes allows, escaping where needed, then append what LengthAfterCut gives, which is
 * empty when the value is shown whole.
 */
#include "host/core/shown_value.h"

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendEscaped(std::string& shown, unsigned char byte) {
  shown += "\\x";
  shown += kHex[byte >> 4];
  shown += kHex[byte & 0xF];
}

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// How many of text's bytes are shown: all of a short text, else at most kShownValueBytes,
// ending before a UTF-8 character that they would cut.
std::size_t ShownBytes(std::string_view text) {
  if (text.size() <= kShownValueBytes) return text.size();
  // The text is longer than the limit here, so text[end] exists. It is the first byte left out:
  // while it continues a character, end moves back towards that character's lead byte. A
  // three-byte character at bytes 59 to 61 gives end 59.
  std::size_t end = kShownValueBytes;
  while (end > 0 && IsUtf8Continuation(text[end])) --end;
  return end;
}

std::string LengthAfterCut(std::string_view text) {
  if (text.size() <= kShownValueBytes) return "";
  return "... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace

std::string QuotedValue(std::string_view value) {
  std::string shown = "\"";
  for (const char c : value.substr(0, ShownBytes(value))) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
      shown += c;
    } else {
      AppendEscaped(shown, byte);
    }
  }
  return shown + "\"" + LengthAfterCut(value);
}

std::string ShownText(std::string_view text) {
  std::string shown;
  for (const char c : text.substr(0, ShownBytes(text))) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      AppendEscaped(shown, byte);
    } else {
      shown += c;
    }
  }
  return shown + LengthAfterCut(text);
}
