// A value of any length as one line of a message shows it: short values whole, a long one by
// a readable beginning and its length, so that no message grows with what it quotes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How many bytes of a value a message shows at the most.
constexpr std::size_t kShownValueBytes = 60;

// The value in double quotes, printable ASCII as it stands and every other byte (the quote and
// the backslash among them) as \xNN; a longer value is cut after its first kShownValueBytes
// bytes and followed by its length: "1,2,3"... (130000 bytes).
std::string QuotedValue(std::string_view value);

// A path or other text as it stands (UTF-8 kept), control characters as \xNN; a longer one is
// cut after its first kShownValueBytes bytes (never inside a UTF-8 character) and followed by
// "... (N bytes)".
std::string ShownText(std::string_view text);
