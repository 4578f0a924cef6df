#include "host/core/terminal_keys.h"

#include <array>
#include <optional>

#include "platform/text.h"

namespace {

constexpr char kEsc = '\x1b';
// Bytes that long without the final byte of their sequence are no key a terminal sends: they
// are dropped rather than kept waiting.
constexpr std::size_t kLongestSequence = 256;

constexpr KeyStroke Extended(uint8_t scanCode) { return KeyStroke{0, scanCode}; }

// How much of the bytes one step of decoding took, and the key it found, if any. Nothing taken
// means the bytes end inside a key: they wait for more.
struct Step {
  std::size_t taken = 0;
  std::optional<KeyStroke> key;
};

constexpr Step Incomplete() { return Step{}; }

// The keys of "CSI n ~" (and rxvt's "$", "^", "@" forms of the same numbers).
std::optional<KeyStroke> TildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return Extended(scan::kHome);
    case 2:
      return Extended(scan::kInsert);
    case 3:
      return Extended(scan::kDelete);
    case 4:
    case 8:
      return Extended(scan::kEnd);
    case 5:
      return Extended(scan::kPageUp);
    case 6:
      return Extended(scan::kPageDown);
    case 23:
      return Extended(scan::kF11);
    case 24:
      return Extended(scan::kF12);
    default:
      break;
  }
  // F1 to F5 are 11 to 15, F6 to F10 are 17 to 21: 16 is skipped.
  if (number >= 11 && number <= 15) return Extended(static_cast<uint8_t>(scan::kF1 + number - 11));
  if (number >= 17 && number <= 21) return Extended(static_cast<uint8_t>(scan::kF1 + number - 12));
  return std::nullopt;
}

// The keys named by a final letter, in both "CSI 1;m X" and "SS3 X".
std::optional<KeyStroke> LetterKey(char final) {
  switch (final) {
    case 'A':
      return Extended(scan::kUp);
    case 'B':
      return Extended(scan::kDown);
    case 'C':
      return Extended(scan::kRight);
    case 'D':
      return Extended(scan::kLeft);
    case 'H':
      return Extended(scan::kHome);
    case 'F':
      return Extended(scan::kEnd);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return Extended(static_cast<uint8_t>(scan::kF1 + (final - 'P')));
    default:
      return std::nullopt;
  }
}

bool IsFinalByte(char byte) { return byte >= 0x40 && byte <= 0x7E; }

// The first number of a sequence's parameters ("15;2" gives 15); 1 when there is none.
int FirstParameter(std::string_view parameters) {
  int number = 0;
  bool digits = false;
  for (const char c : parameters) {
    if (c < '0' || c > '9') break;
    if (number < 1000) number = number * 10 + (c - '0');
    digits = true;
  }
  return digits ? number : 1;
}

// "ESC [" at the start of bytes: parameters and intermediates, then one final byte.
Step ControlSequence(std::string_view bytes) {
  if (bytes.size() < 3) return Incomplete();
  if (bytes[2] == '[') {  // the Linux console's F1 to F5: "ESC [ [ A" to "ESC [ [ E"
    if (bytes.size() < 4) return Incomplete();
    const char final = bytes[3];
    if (final >= 'A' && final <= 'E') {
      return Step{4, Extended(static_cast<uint8_t>(scan::kF1 + (final - 'A')))};
    }
    return Step{4, std::nullopt};
  }
  std::size_t end = 2;
  while (end < bytes.size() && !IsFinalByte(bytes[end])) ++end;
  if (end == bytes.size()) {
    return bytes.size() < kLongestSequence ? Incomplete() : Step{end, std::nullopt};
  }
  const std::string_view parameters = bytes.substr(2, end - 2);
  const char final = bytes[end];
  const std::size_t taken = end + 1;
  switch (final) {
    case '~':
    case '$':
    case '^':
    case '@':
      return Step{taken, TildeKey(FirstParameter(parameters))};
    case 'Z':
      return Step{taken, Extended(scan::kTab)};  // Shift+Tab
    default:
      return Step{taken, LetterKey(final)};
  }
}

// "ESC O" at the start of bytes: one final letter, after the modifier digits some send.
Step SingleShift(std::string_view bytes) {
  std::size_t end = 2;
  while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;
  if (end == bytes.size()) return Incomplete();
  if (bytes[end] == 'M') return Step{end + 1, kEnterKey};  // the keypad's Enter
  return Step{end + 1, LetterKey(bytes[end])};
}

// Alt and a key: character 0 and the key's scan code, as a PC stores it.
std::optional<KeyStroke> AltKey(char character) {
  if (character == ' ') return kSpaceKey;
  const auto key = KeyStrokeFromCharacter(character);
  if (!key) return std::nullopt;
  return Extended(key->scan);
}

Step EscapeSequence(std::string_view bytes) {
  if (bytes.size() < 2) return Incomplete();
  const char next = bytes[1];
  if (next == '[') return ControlSequence(bytes);
  if (next == 'O') return SingleShift(bytes);
  if (next >= 0x20 && next <= 0x7E) return Step{2, AltKey(next)};
  return Step{1, kEscKey};  // Esc, then a key of its own (another Esc, Ctrl+letter...)
}

// Control codes: the keys that carry them on a PC, and Ctrl with a letter.
std::optional<KeyStroke> ControlKey(char byte) {
  switch (byte) {
    case '\r':
      return kEnterKey;
    case '\t':
      return kTabKey;
    case '\b':
    case 0x7F:
      return kBackspaceKey;
    default:
      break;
  }
  if (byte >= 0x01 && byte <= 0x1A) {
    return KeyStrokeForUsKey(static_cast<char>('a' + byte - 1), KeyModifiers{.ctrl = true});
  }
  return std::nullopt;
}

// The code page 437 byte of a character, for those from 80h up (the ones a US key has not).
std::optional<uint8_t> Cp437ByteOf(char32_t character) {
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    if (UnicodeFromCp437(static_cast<uint8_t>(byte)) == character) {
      return static_cast<uint8_t>(byte);
    }
  }
  return std::nullopt;
}

// A UTF-8 character at the start of bytes: its code page 437 byte with scan code 0, as a PC
// stores a character typed with Alt and the keypad.
Step Utf8Character(std::string_view bytes) {
  const auto lead = static_cast<uint8_t>(bytes[0]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4) return Step{1, std::nullopt};
  char32_t character = lead & (0x3F >> (length - 1));
  for (std::size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return Incomplete();
    const auto continuation = static_cast<uint8_t>(bytes[i]);
    if ((continuation & 0xC0) != 0x80) return Step{i, std::nullopt};
    character = (character << 6) | (continuation & 0x3F);
  }
  const auto byte = Cp437ByteOf(character);
  if (!byte) return Step{length, std::nullopt};
  return Step{length, KeyStroke{*byte, 0}};
}

Step DecodeOne(std::string_view bytes) {
  const char first = bytes[0];
  if (first == kEsc) return EscapeSequence(bytes);
  if (static_cast<uint8_t>(first) >= 0x80) return Utf8Character(bytes);
  if (first >= 0x20 && first <= 0x7E) return Step{1, KeyStrokeFromCharacter(first)};
  return Step{1, ControlKey(first)};
}

// What a wait that ran out makes of bytes that began a key: Esc alone is the Esc key, Esc and
// "[" or "O" is Alt with that key; the rest of a sequence cut short is no key.
std::optional<KeyStroke> KeyOfCutBytes(std::string_view bytes) {
  if (bytes == "\x1b") return kEscKey;
  if (bytes.size() == 2 && bytes[0] == kEsc) return AltKey(bytes[1]);
  return std::nullopt;
}

}  // namespace

std::vector<KeyStroke> TerminalKeyDecoder::Decode(std::string_view bytes, Clock::time_point now) {
  if (bytes.empty()) return Expire(now);
  pending_.append(bytes);
  pendingSince_ = now;
  return DecodePending(false);
}

std::vector<KeyStroke> TerminalKeyDecoder::Expire(Clock::time_point now) {
  if (pending_.empty() || now - pendingSince_ < escWait_) return {};
  return DecodePending(true);
}

std::vector<KeyStroke> TerminalKeyDecoder::DecodePending(bool cut) {
  std::vector<KeyStroke> keys;
  std::size_t at = 0;
  while (at < pending_.size()) {
    const std::string_view rest = std::string_view(pending_).substr(at);
    const Step step = DecodeOne(rest);
    if (step.taken == 0) {
      if (!cut) break;
      if (const auto key = KeyOfCutBytes(rest)) keys.push_back(*key);
      at = pending_.size();
      break;
    }
    if (step.key) keys.push_back(*step.key);
    at += step.taken;
  }
  pending_.erase(0, at);
  return keys;
}
