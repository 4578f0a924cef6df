// The bytes of a terminal's keys decoded into PC keystrokes, and the lone Esc told from the
// start of a sequence by the wait after it.
#include "host/core/terminal_keys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Keys = std::vector<KeyStroke>;

// The tests measure this wait to the millisecond: 24 ms after the last byte nothing has expired
// yet, at 25 ms it has.
constexpr auto kWait = 25ms;
// An arbitrary origin, the clock's epoch. The decoder is handed the time with each call, so the
// tests move through the wait by adding to this value and no test sleeps.
const TerminalKeyDecoder::Clock::time_point kStart{};

// A key without a character has character 0 and is told by its scan code alone: Alt+A is {0,
// 0x1E}, with the same scan code as a plain 'a'.
constexpr KeyStroke Extended(uint8_t scanCode) { return KeyStroke{0, scanCode}; }

// The keys stand in the order they are typed; an empty list means that the bytes type nothing.
struct BytesCase {
  std::string bytes;
  Keys keys;
};

// Each case read in one piece, as a terminal writes a key's bytes at once.
TEST(TerminalKeysTest, BytesOfOneReadTypeTheirKeys) {
  // Alt+A is split into two literals because a hex escape takes every hex digit after it: "\x1ba"
  // would be read as one escape. In the double Esc only the first is typed, as the second may
  // still begin a sequence, so the loop below does not ask whether the decoder is waiting.
  const BytesCase cases[] = {
      {"a", {{'a', 0x1E}}},
      {"Z", {{'Z', 0x2C}}},
      {" ", {{' ', 0x39}}},
      {"~", {{'~', 0x29}}},
      {"ab1", {{'a', 0x1E}, {'b', 0x30}, {'1', 0x02}}},
      {"\r", {kEnterKey}},
      {"\t", {kTabKey}},
      {"\x7f", {kBackspaceKey}},
      {"\b", {kBackspaceKey}},
      {"\x01", {{0x01, 0x1E}}},  // Ctrl+A
      {"\x1a", {{0x1A, 0x2C}}},  // Ctrl+Z, when the terminal passes it
      {"\n", {{0x0A, 0x24}}},    // Ctrl+J
      {"\x1b\x1b", {kEscKey}},   // Esc, then an Esc that waits
      {"\x1b[A", {Extended(scan::kUp)}},
      {"\x1b[B", {Extended(scan::kDown)}},
      {"\x1b[C", {Extended(scan::kRight)}},
      {"\x1b[D", {Extended(scan::kLeft)}},
      {"\x1bOA", {Extended(scan::kUp)}},
      {"\x1bOD", {Extended(scan::kLeft)}},
      {"\x1b[1;5C", {Extended(scan::kRight)}},  // a modified arrow is the arrow
      {"\x1b[H", {Extended(scan::kHome)}},
      {"\x1b[F", {Extended(scan::kEnd)}},
      {"\x1bOH", {Extended(scan::kHome)}},
      {"\x1bOF", {Extended(scan::kEnd)}},
      {"\x1b[1~", {Extended(scan::kHome)}},
      {"\x1b[7~", {Extended(scan::kHome)}},
      {"\x1b[4~", {Extended(scan::kEnd)}},
      {"\x1b[8~", {Extended(scan::kEnd)}},
      {"\x1b[2~", {Extended(scan::kInsert)}},
      {"\x1b[3~", {Extended(scan::kDelete)}},
      {"\x1b[5~", {Extended(scan::kPageUp)}},
      {"\x1b[6~", {Extended(scan::kPageDown)}},
      {"\x1bOP", {Extended(scan::kF1)}},
      {"\x1bOQ", {Extended(scan::kF1 + 1)}},
      {"\x1bOR", {Extended(scan::kF1 + 2)}},
      {"\x1bOS", {Extended(scan::kF1 + 3)}},
      {"\x1b[1;2P", {Extended(scan::kF1)}},
      {"\x1b[11~", {Extended(scan::kF1)}},
      {"\x1b[14~", {Extended(scan::kF1 + 3)}},
      {"\x1b[15~", {Extended(scan::kF1 + 4)}},
      {"\x1b[17~", {Extended(scan::kF1 + 5)}},
      {"\x1b[21~", {Extended(scan::kF1 + 9)}},
      {"\x1b[23~", {Extended(scan::kF11)}},
      {"\x1b[24~", {Extended(scan::kF12)}},
      {"\x1b[24;5~", {Extended(scan::kF12)}},
      {"\x1b[[A", {Extended(scan::kF1)}},  // the Linux console
      {"\x1b[[E", {Extended(scan::kF1 + 4)}},
      {"\x1b[Z", {Extended(scan::kTab)}},  // Shift+Tab
      {"\x1bOM", {kEnterKey}},             // the keypad's Enter
      {"\x1b"
       "a",
       {Extended(0x1E)}},  // Alt+A
      {"\x1b[A\x1b[B", {Extended(scan::kUp), Extended(scan::kDown)}},
      {"x\x1b[6~y", {{'x', 0x2D}, Extended(scan::kPageDown), {'y', 0x15}}},
      {"\xc3\xa9", {{0x82, 0}}},      // é
      {"\xe2\x94\x94", {{0xC0, 0}}},  // └
  };
  for (const BytesCase& c : cases) {
    // A fresh decoder for each case: the Esc left pending by the double Esc would otherwise run
    // into the next case's bytes.
    TerminalKeyDecoder decoder(kWait);
    EXPECT_EQ(decoder.Decode(c.bytes, kStart), c.keys) << testing::PrintToString(c.bytes);
  }
}

TEST(TerminalKeysTest, BytesOfNoPcKeyTypeNothingAndSpoilNoKeyAfterThem) {
  const std::string noKeys[] = {
      std::string(1, '\0'),
      "\x1c",
      "\x1f",
      "\x1b[99~",
      "\x1b[200~",
      "\x1b[?1;2c",
      "\x1b[<0;3;4M",  // a mouse report
      "\x80",
      "\xff",
      "\xe2\x82\xac",  // a stray continuation, no UTF-8, € (not in code page 437)
      "\x1bOx",
      "\x1b[[Z",
  };
  for (const std::string& bytes : noKeys) {
    TerminalKeyDecoder decoder(kWait);
    // The q shows that the decoder found the exact end of the bytes it ignored. Stopping too early
    // in "\x1b[99~" would type a '~' as well, and reading too far would swallow the q.
    EXPECT_EQ(decoder.Decode(bytes + "q", kStart), (Keys{{'q', 0x10}}))
        << testing::PrintToString(bytes);
    EXPECT_FALSE(decoder.Waiting());
  }
}

TEST(TerminalKeysTest, AKeyCutAcrossReadsIsTypedWhenItsLastByteComes) {
  const BytesCase cases[] = {
      {"\x1b[24~", {Extended(scan::kF12)}},
      {"\x1bOP", {Extended(scan::kF1)}},
      {"\x1b[[B", {Extended(scan::kF1 + 1)}},
      {"\xe2\x94\x94", {{0xC0, 0}}},
  };
  for (const BytesCase& c : cases) {
    // Each place between two bytes is tried, with neither piece empty: the five bytes of F12 are
    // cut in four ways, one of them right after the Esc.
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      TerminalKeyDecoder decoder(kWait);
      EXPECT_EQ(decoder.Decode(c.bytes.substr(0, cut), kStart), Keys{});
      EXPECT_TRUE(decoder.Waiting());
      // The rest comes 5 ms later, well inside the 25 ms wait, so an Esc cut off on its own still
      // belongs to its sequence.
      EXPECT_EQ(decoder.Decode(c.bytes.substr(cut), kStart + 5ms), c.keys)
          << testing::PrintToString(c.bytes) << " cut at " << cut;
      EXPECT_FALSE(decoder.Waiting());
    }
  }
}

TEST(TerminalKeysTest, ALoneEscIsTheEscKeyOnceTheWaitHasPassed) {
  TerminalKeyDecoder decoder(kWait);
  EXPECT_EQ(decoder.Decode("\x1b", kStart), Keys{});
  // The two sides of the limit: nothing at 24 ms, the key at exactly 25 ms.
  EXPECT_EQ(decoder.Expire(kStart + kWait - 1ms), Keys{});
  EXPECT_EQ(decoder.Expire(kStart + kWait), Keys{kEscKey});
  EXPECT_FALSE(decoder.Waiting());
  EXPECT_EQ(decoder.Expire(kStart + 2 * kWait), Keys{});  // typed once
}

TEST(TerminalKeysTest, TheWaitCountsFromTheLastByteRead) {
  TerminalKeyDecoder decoder(kWait);
  EXPECT_EQ(decoder.Decode("\x1b", kStart), Keys{});
  EXPECT_EQ(decoder.Decode("[", kStart + 20ms), Keys{});
  // 30 ms is past the wait counted from the Esc, but only 10 ms after the '['. Were the time
  // counted from the first byte, this would type Alt+[ and the 'B' below would come out as a
  // letter.
  EXPECT_EQ(decoder.Expire(kStart + 30ms), Keys{});
  EXPECT_EQ(decoder.Decode("B", kStart + 40ms), Keys{Extended(scan::kDown)});
}

TEST(TerminalKeysTest, WhatAWaitCutsShortIsEscOrAltOrNothing) {
  // Esc and one more character is what Alt with that key sends, so '[' and 'O' fall back to their
  // own scan codes. Once parameters have followed, no such key is possible and the bytes are
  // dropped.
  const BytesCase cases[] = {
      {"\x1b", {kEscKey}},
      {"\x1b[", {Extended(0x1A)}},  // Alt+[
      {"\x1bO", {Extended(0x18)}},  // Alt+O
      {"\x1b[1;5", {}},             // a sequence cut short is no key
      {"q\x1b", {{'q', 0x10}, kEscKey}},
  };
  for (const BytesCase& c : cases) {
    TerminalKeyDecoder decoder(kWait);
    // For "q\x1b" the q comes from Decode and the Esc only from Expire, so the two results are
    // joined in that order before they are compared.
    Keys keys = decoder.Decode(c.bytes, kStart);
    const Keys expired = decoder.Expire(kStart + kWait);
    keys.insert(keys.end(), expired.begin(), expired.end());
    EXPECT_EQ(keys, c.keys) << testing::PrintToString(c.bytes);
    EXPECT_FALSE(decoder.Waiting());
  }
}

TEST(TerminalKeysTest, AnOverlongSequenceIsDroppedNotKeptWaiting) {
  TerminalKeyDecoder decoder(kWait);
  // The sequence is 103 bytes long up to its '~'. Giving up on it must not turn the rest of it
  // into keys: the remaining digits and the '~' are dropped too, and the z is the first key typed.
  EXPECT_EQ(decoder.Decode("\x1b[" + std::string(100, '1') + "~z", kStart), (Keys{{'z', 0x2C}}));
  EXPECT_FALSE(decoder.Waiting());
}

}  // namespace
