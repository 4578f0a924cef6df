// The VESA machine settings: the version, the mode list with its suffixes, the start mode, and
// a one-line reason for every value refused.
#include "host/core/vbe_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/settings.h"

namespace {

// Feeds setting strings to three parsers and checks the parsed value or the refusal. A result
// tests true on success and is dereferenced for its value; on refusal it tests false and the
// reason stands in the caller's error string. The start mode is judged against a configuration of
// a presence flag, a version and a mode list, which the tests build from the default modes.
TEST(VbeSettings, VersionNamesABiosWithTheDefaultModes) {
  struct Case {
    const char* value;
    bool present;
    uint16_t version;
  };
  for (const Case& c : {Case{"none", false, 0}, Case{"NONE", false, 0}, Case{"1.0", true, 0x0100},
                        Case{"1.1", true, 0x0101}, Case{"1.2", true, 0x0102},
                        Case{"2.0", true, 0x0200}, Case{"3.0", true, 0x0300}}) {
    std::string error;
    const auto vbe = ParseVbeVersion(c.value, error);
    ASSERT_TRUE(vbe) << c.value;
    EXPECT_EQ(vbe->present, c.present) << c.value;
    if (c.present) {
      EXPECT_EQ(vbe->version, c.version) << c.value;
    }
    // The default modes come even with none, so only the presence flag tells that there is no VESA
    // BIOS, not an empty list.
    EXPECT_EQ(vbe->modes.size(), DefaultVbeModes().size());
  }
}

// The text must match exactly: 2 lacks its minor digit and " 2.0" has a leading space, which the
// mode list below does accept before an entry.
TEST(VbeSettings, OtherVersionsAreRefused) {
  for (const char* value : {"2", "2.1", "1.3", "4.0", " 2.0", "0x200", "v2.0"}) {
    std::string error;
    EXPECT_FALSE(ParseVbeVersion(value, error)) << value;
    EXPECT_EQ(error, "expected none, 1.0, 1.1, 1.2, 2.0 or 3.0") << value;
  }
}

TEST(VbeSettings, ModesAreListedInOrderWithTheirSuffixes) {
  std::string error;
  // A space before an entry, a capital H and a capitalised suffix are accepted. The fourth entry
  // carries two suffixes and must end up both unsupported and unanswered.
  const auto modes = ParseVbeModes(
      "101h:640x480x8, 150h:320x200x8:unsupported,1A0H:800x600x16:fails,"
      "10Dh:320x200x15:Unsupported:unanswered,102h:800x600x4",
      error);
  ASSERT_TRUE(modes) << error;
  ASSERT_EQ(modes->size(), 5u);
  const VbeModeEntry& first = (*modes)[0];
  EXPECT_EQ(first.number, 0x101);
  EXPECT_EQ(first.width, 640);
  EXPECT_EQ(first.height, 480);
  EXPECT_EQ(first.bitsPerPixel, 8);
  EXPECT_TRUE(first.supported);
  EXPECT_FALSE(first.infoFails);
  EXPECT_FALSE(first.infoUnanswered);
  EXPECT_FALSE((*modes)[1].supported);
  EXPECT_EQ((*modes)[2].number, 0x1A0);
  EXPECT_TRUE((*modes)[2].infoFails);
  EXPECT_FALSE((*modes)[3].supported);
  EXPECT_TRUE((*modes)[3].infoUnanswered);
  EXPECT_EQ((*modes)[4].bitsPerPixel, 4);
}

TEST(VbeSettings, NoneIsAnEmptyList) {
  std::string error;
  // An empty list is a success and not a refusal: the result tests true but holds no entries.
  const auto modes = ParseVbeModes("none", error);
  ASSERT_TRUE(modes);
  EXPECT_TRUE(modes->empty());
}

TEST(VbeSettings, MalformedModeListsAreRefusedWithTheirReason) {
  struct Case {
    const char* value;
    const char* reasonPart;
  };
  // In the last row 20000 pixels of 32 bits make 20000 x 4 = 80,000 bytes a line, over the limit
  // of 65,535. A trailing comma leaves an empty entry, hence the quoted empty text in its reason.
  // The suffix unanswered is refused after fails, though it may follow unsupported.
  const Case cases[] = {
      {"101:640x480x8", "expected NUMh:WIDTHxHEIGHTxBPP"},
      {"101h", "expected NUMh:WIDTHxHEIGHTxBPP"},
      {"101h:640x480", "width and height"},
      {"101h:0x480x8", "width and height"},
      {"101h:640x70000x8", "width and height"},
      {"101h:640x480x7", "bits per pixel"},
      {"4000h:640x480x8", "at most 3FFFh"},
      {"FFFFh:640x480x8", "at most 3FFFh"},
      {"10000h:640x480x8", "expected NUMh"},
      {"101h:640x480x8:bogus", "suffix \"bogus\""},
      {"101h:640x480x8:", "suffix \"\""},
      {"101h:640x480x8:fails:unanswered", "suffix \"unanswered\""},
      {"101h:640x480x8:unsupported:unsupported", "suffix \"unsupported\""},
      {"101h:640x480x8,101h:800x600x8", "mode 101h is listed twice"},
      {"101h:640x480x8,", "\"\": expected"},
      {"101h:20000x10x32", "more than 65535 bytes"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseVbeModes(c.value, error)) << c.value;
    EXPECT_NE(error.find(c.reasonPart), std::string::npos) << c.value << " -> " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

TEST(VbeSettings, StartModeIsTextGraphicsOrAListedMode) {
  struct Case {
    const char* value;
    uint16_t mode;
  };
  const VbeConfig vbe{true, 0x0200, DefaultVbeModes()};
  // 4101h is 4000h + 101h: the mode is accepted through its listed number 101h, and the flag stays
  // in the result.
  for (const Case& c : {Case{"3", 0x03}, Case{"03h", 0x03}, Case{"13h", 0x13}, Case{"101h", 0x101},
                        Case{"150h", 0x150}, Case{"4101h", 0x4101}}) {
    std::string error;
    const auto mode = ParseStartMode(c.value, vbe, error);
    ASSERT_TRUE(mode) << c.value << ": " << error;
    EXPECT_EQ(*mode, c.mode);
  }
}

TEST(VbeSettings, StartModeOutsideTheListIsRefused) {
  struct Case {
    const char* value;
    bool present;
    const char* reasonPart;
  };
  // Decimal 19 equals 13h but is refused all the same, so the spelling counts and not just the
  // number.
  const Case cases[] = {
      {"19", true, "expected 3, 13h"},
      {"xyz", true, "expected 3, 13h"},
      {"120h", true, "mode 120h is not in the VESA mode list"},
      {"FFFFh", true, "mode FFFFh is not in the VESA mode list"},  // as typed, flags and all
      {"101h", false, "without a VESA BIOS extension"},
  };
  for (const Case& c : cases) {
    // The list still holds 101h when present is false, so the last row can only be refused for the
    // missing BIOS.
    const VbeConfig vbe{c.present, 0x0200, DefaultVbeModes()};
    std::string error;
    EXPECT_FALSE(ParseStartMode(c.value, vbe, error)) << c.value;
    EXPECT_NE(error.find(c.reasonPart), std::string::npos) << c.value << " -> " << error;
  }
  const VbeConfig none{false, 0x0200, DefaultVbeModes()};
  std::string error;
  EXPECT_TRUE(ParseStartMode("13h", none, error));
}

}  // namespace
