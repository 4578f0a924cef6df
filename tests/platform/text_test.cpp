/*
 * Checks the conversions between UTF-8, code page 437 and host text, the small string helpers, and
 * the standard output that WriteText, WriteInteger and WriteLineEnd feed. Cp437 is strict and
 * throws on what it cannot encode, while HostTextFromDos leaves control bytes alone and only turns
 * CR LF into a newline.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/dos.h"
#include "tests/support/test_machine.h"

TEST(Cp437Text, EncodesFrenchAndGraphicCharacters) {
  struct Case {
    const char* utf8;
    std::string bytes;
  };
  const Case cases[] = {
      {"é è ê à", "\x82 \x8A \x88 \x85"},
      {"└> ", "\xC0> "},
      {"Fichier déjà ouvert", "Fichier d\x82j\x85 ouvert"},
      {"☺♪♫⌂", "\x01\x0D\x0E\x7F"},
      {"░▒▓█", "\xB0\xB1\xB2\xDB"},
      {"αß·∙\u00A0", "\xE0\xE1\xFA\xF9\xFF"},
      {"\r\n", "\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437(c.utf8), c.bytes) << c.utf8;
}

TEST(Cp437Text, EveryByteRoundTripsThroughUtf8) {
  for (int byte = 1; byte < 256; ++byte) {
    std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(Cp437(Utf8FromCp437(one)), one) << byte;
  }
}

TEST(Cp437Text, RefusesCharactersItLacksAndBrokenUtf8) {
  // The first two are valid characters the code page lacks; then come a lead byte alone, one
  // followed by a non-continuation byte, a three-byte sequence cut short, and an overlong form of
  // the slash.
  for (const char* bad : {"€", "œ", "\xC3", "\xC3\x28", "\xE2\x82", "\xC0\xAF"}) {
    EXPECT_THROW(Cp437(bad), std::invalid_argument) << bad;
  }
}

TEST(Cp437Text, UnicodeOfControlAndHighBytes) {
  EXPECT_EQ(UnicodeFromCp437(0x00), U'\0');
  EXPECT_EQ(UnicodeFromCp437(0x01), U'☺');
  EXPECT_EQ(UnicodeFromCp437(0x1F), U'▼');
  EXPECT_EQ(UnicodeFromCp437(0x9E), U'₧');
  EXPECT_EQ(UnicodeFromCp437(0xFF), U'\u00A0');
}

TEST(HostText, TranslatesHighBytesAndDosLineEnds) {
  struct Case {
    std::string dos;
    std::string host;
  };
  const Case cases[] = {
      {"Plus assez de m\x82moire\r\n", "Plus assez de mémoire\n"},
      {"a\rb\nc\r", "a\rb\nc\r"},  // only the CR LF pair is a line end
      {"\r\r\n", "\r\n"},
      {std::string("\x01\x00\x7F", 3), std::string("\x01\x00\x7F", 3)},
      {"\xC0> ", "└> "},
  };
  for (const Case& c : cases) EXPECT_EQ(HostTextFromDos(c.dos), c.host);
}

TEST(TextHelpers, CutAndDecimal) {
  EXPECT_EQ(Cut("abcdef", 3), "abc");
  EXPECT_EQ(Cut("ab", 3), "ab");
  EXPECT_EQ(Cut(std::string(300, 'x')).size(), kMaxTextLength);
  EXPECT_EQ(DecimalText(0), "0");
  EXPECT_EQ(DecimalText(-42), "-42");
  EXPECT_EQ(DecimalText(589824), "589824");
}

TEST(StandardOutput, WritesTheProgramsBytes) {
  TestMachine test;
  WriteText(Cp437("Mémoire : "));
  // The value lies beyond the 16-bit range, so a narrower integer would print something else.
  WriteInteger(-74000);
  WriteLineEnd();
  EXPECT_EQ(test.standardOutput(), "M\x82moire : -74000\r\n");
}

TEST(StandardOutput, FailedWriteStopsWithRuntimeError101) {
  TestMachine test;
  test.FailStandardOutput();
  EXPECT_EQ(test.Run([] { WriteText("x"); }), kRunErrorDiskWrite);
  EXPECT_EQ(test.standardOutput(), "");
}

TEST(StandardOutput, WithoutHostOutputIsDiscarded) {
  Machine machine(MachineConfig{});
  EXPECT_EQ(RunProgram(machine, [] { WriteText("lost"); }), 0);
  EXPECT_EQ(RunProgram(machine, [] { Halt(8); }), 8);
}
