// Texts as the program handles them: byte strings of at most 255 characters in code page 437,
// and their translation to and from the host's UTF-8 at the host boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using Text = std::string;

constexpr std::size_t kMaxTextLength = 255;

// The first maxLength characters of text (all of it when shorter).
Text Cut(std::string_view text, std::size_t maxLength = kMaxTextLength);

// A code page 437 byte string from UTF-8 source text, so that the program's French texts can be
// written readably ("Fichier déjà ouvert"). Throws std::invalid_argument for a character that
// code page 437 lacks.
Text Cp437(std::string_view utf8);

// The Unicode character that code page 437 shows for a byte (00h gives U+0000).
char32_t UnicodeFromCp437(uint8_t byte);

// UTF-8 for a code page 437 byte string, every byte shown as its glyph (control codes included).
std::string Utf8FromCp437(std::string_view cp437);

// What the program writes to standard output, as the host terminal should receive it: bytes 80h
// to FFh through code page 437 to UTF-8, the DOS line end (CR LF) as the host's line end ("\n"),
// every other byte unchanged.
std::string HostTextFromDos(std::string_view dosText);

// Whether two texts are equal with the ASCII letters compared without case (other bytes as they
// are), as DOS compares names and the settings their words.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// A number in decimal digits, without leading spaces or zeros.
Text DecimalText(int64_t value);
