// Code page 437 as the PC shows it: every byte has a glyph, control codes included.
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>
#include <unordered_map>

namespace {

// The glyph of each byte, as Unicode.
constexpr std::array<char32_t, 256> kCp437 = {
    // 00h..1Fh: the graphic glyphs of the control codes
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  //
    // 20h..7Fh: ASCII, and the house at 7Fh
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  //
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  //
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  //
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  //
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  //
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  //
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  //
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  //
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  //
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  //
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  //
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  //
    // 80h..AFh: accented letters, currency and punctuation
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    // B0h..DFh: shades, box drawing and blocks
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    // E0h..FFh: Greek letters and mathematical signs
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

// The reverse of kCp437, built on the first call and shared by reference afterwards.
const std::unordered_map<char32_t, uint8_t>& Cp437FromUnicode() {
  static const std::unordered_map<char32_t, uint8_t> map = [] {
    std::unordered_map<char32_t, uint8_t> m;
    // The 256 glyphs are all different, so no entry overwrites another: U+00E9 maps to 82h. The
    // loop after this one adds second keys for 01h to 1Fh and 7Fh, so U+263A and U+0001 both give
    // 01h.
    for (int byte = 0; byte < 256; ++byte) m[kCp437[byte]] = static_cast<uint8_t>(byte);
    // Source text may use the control characters themselves rather than their glyphs.
    for (char32_t c = 0; c < 0x80; ++c) m[c] = static_cast<uint8_t>(c);
    return m;
  }();
  return map;
}

[[noreturn]] void InvalidUtf8() { throw std::invalid_argument("text is not valid UTF-8"); }

// Decodes the UTF-8 character at utf8[pos], moving pos past it.
char32_t DecodeUtf8(std::string_view utf8, std::size_t& pos) {
  // Reads without a bounds check, so the caller must pass pos below utf8.size().
  auto lead = static_cast<uint8_t>(utf8[pos++]);
  if (lead < 0x80) return lead;
  int continuation = 0;
  char32_t c = 0;
  // The smallest code point that needs this sequence length; it exposes characters encoded in more
  // bytes than necessary.
  char32_t minimum = 0;
  // The top bits of the lead byte give the length. A stray continuation byte (80h to BFh) or F8h
  // and above matches no branch and throws.
  if ((lead & 0xE0) == 0xC0) {
    continuation = 1, c = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    continuation = 2, c = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    continuation = 3, c = lead & 0x07, minimum = 0x10000;
  } else {
    InvalidUtf8();
  }
  for (int i = 0; i < continuation; ++i) {
    // Checked before each read, so a sequence cut off by the end of the text throws.
    if (pos >= utf8.size()) InvalidUtf8();
    auto next = static_cast<uint8_t>(utf8[pos++]);
    if ((next & 0xC0) != 0x80) InvalidUtf8();
    // Each continuation byte adds six bits: E2 98 BA starts at 2, becomes 98h, then 263Ah.
    c = (c << 6) | (next & 0x3F);
  }
  // C0 80 would decode to 0, below its minimum of 80h, and is refused here.
  if (c < minimum || c > 0x10FFFF) InvalidUtf8();
  return c;
}

// Writes at most three bytes, so c must be below 10000h, which holds for every entry of kCp437.
// U+00E9 becomes C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

// Counts bytes, which equal characters in code page 437 but not in UTF-8. A shorter text comes
// back whole.
Text Cut(std::string_view text, std::size_t maxLength) {
  return Text(text.substr(0, std::min(text.size(), maxLength)));
}

// Gives one byte per character. Malformed UTF-8 or a character outside the map throws
// std::invalid_argument, so no partial text is returned.
Text Cp437(std::string_view utf8) {
  const auto& map = Cp437FromUnicode();
  Text out;
  // No increment here: DecodeUtf8 moves pos on by at least one byte.
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t c = DecodeUtf8(utf8, pos);
    auto it = map.find(c);
    if (it == map.end()) {
      // The longest name, U+10FFFF, takes nine bytes with its terminator.
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
      throw std::invalid_argument(std::string("code page 437 has no character ") + name);
    }
    out += static_cast<char>(it->second);
  }
  return out;
}

// The table covers every byte value, so this cannot fail. Control codes give their graphic glyphs:
// 0Ah is U+25D9, not a line feed.
char32_t UnicodeFromCp437(uint8_t byte) { return kCp437[byte]; }

// Control codes become visible glyphs too, so line ends do not survive; HostTextFromDos keeps
// them.
std::string Utf8FromCp437(std::string_view cp437) {
  std::string out;
  for (char byte : cp437) AppendUtf8(out, UnicodeFromCp437(static_cast<uint8_t>(byte)));
  return out;
}

// Bytes below 80h pass through unchanged, apart from the CR of a CR LF pair, so tabs and line
// feeds still act as controls.
std::string HostTextFromDos(std::string_view dosText) {
  std::string out;
  for (std::size_t i = 0; i < dosText.size(); ++i) {
    auto byte = static_cast<uint8_t>(dosText[i]);
    // A CR without an LF right after it is kept, also at the end of the text: CR CR LF becomes CR
    // LF.
    if (byte == '\r' && i + 1 < dosText.size() && dosText[i + 1] == '\n') {
      out += '\n';
      // Steps over the LF already written, which would otherwise appear twice.
      ++i;
    } else if (byte >= 0x80) {
      AppendUtf8(out, UnicodeFromCp437(byte));
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

Text DecimalText(int64_t value) { return std::to_string(value); }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // Folds only a to z. Accented letters keep their case, so 82h and 90h (small and capital e
  // acute) differ.
  auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
  // With both ends given, std::equal returns false for texts of different length instead of
  // reading past the shorter one.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return upper(x) == upper(y); });
}
