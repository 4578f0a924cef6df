// The page's settings from its address: the names, the page's own settings, the address's rules
// (names, control characters, a setting given twice), the model the page shows whatever else is
// refused, and refusals worded as natively.
#include "host/web/page_settings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "host/core/model_texts.h"
#include "host/core/shown_value.h"
#include "host/native/native_settings.h"
#include "platform/pc/cpu_model.h"

namespace {

// Feeds address queries to ReadPageQuery and checks the refusal line, the settings, the model and
// the warnings it gives back. The rows of QueryCase drive one parameterised test, a row for an
// address. Two further tests look at the settings that belong to the page and at the warnings. The
// last test decodes its values itself, hands them to ParseSettings under native variable names and
// expects the same wording. A row holds bare pointers, so a text built at run time must live in an
// object that outlasts the tests, as kUnknownModelLine does.
struct QueryCase {
  const char* query;
  const char* refusal;  // the whole line; "" when the settings are taken
  const char* cpu;      // the model the page shows; "" when refused
  const char* refusedCpu;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// QueryCase. Without it a failing row would be printed as raw bytes instead of its query.
void PrintTo(const QueryCase& c, std::ostream* os) { *os << '?' << c.query; }

// Every model of the list, as the refusal names them.
const std::string kUnknownModelLine = "bad setting cpu=\"z80\": expected " + CpuModelNames();

class PageQueryTest : public testing::TestWithParam<QueryCase> {};

TEST_P(PageQueryTest, RefusesTheFirstBadSettingAndNamesTheModelWhateverElseItRefuses) {
  const QueryCase& c = GetParam();
  const PageSettingsOutcome outcome = ReadPageQuery(c.query);
  EXPECT_EQ(outcome.refusal, c.refusal);
  // Settings are there exactly when the refusal is empty, and the page's own settings come and go
  // with them. Later tests rely on that pairing when they check one and read the other.
  EXPECT_EQ(outcome.settings.has_value(), std::string(c.refusal).empty());
  EXPECT_EQ(outcome.own.has_value(), outcome.settings.has_value());
  EXPECT_EQ(outcome.cpu, c.cpu);
  EXPECT_EQ(outcome.refusedCpu, c.refusedCpu);
  // The model shown must be the name of the model actually set, not the text typed: CPU=486DX2-66
  // is shown as 486dx2-66. A row that refuses another setting still names a model but has no
  // settings to compare with.
  if (outcome.settings && !outcome.cpu.empty()) {
    EXPECT_EQ(CpuModelInfoOf(outcome.settings->machine.cpu).name, outcome.cpu);
  }
}

// Order matters in several rows. A good cpu after a bad timing is still shown, while of two bad
// settings the first is reported. A cpu given twice shows no model, even though its first value
// was good. A plus sign decodes to a space, so keys=1+2 is refused as "1 2", and 5%3Af%25 is
// refused as 5:f%. An empty value counts as not given: keys= may stand beside compare, where
// keys=30 may not.
INSTANTIATE_TEST_SUITE_P(
    Addresses, PageQueryTest,
    testing::Values(
        QueryCase{"", "", "386dx-33", ""},
        QueryCase{"?timing=virtual&keys=1,2", "", "386dx-33", ""},
        QueryCase{"CPU=486DX2-66", "", "486dx2-66", ""}, QueryCase{"Cpu=Host", "", "host", ""},
        QueryCase{"cpu=", "", "386dx-33", ""}, QueryCase{"cpu", "", "386dx-33", ""},
        QueryCase{"cpu=z80", kUnknownModelLine.c_str(), "", "\"z80\""},
        QueryCase{"timing=bogus&cpu=pentium-90",
                  "bad setting timing=\"bogus\": expected real or virtual", "pentium-90", ""},
        QueryCase{"keys=30%00&timing=bogus",
                  "bad setting keys=\"30\\x00\": a control character is in no value", "386dx-33",
                  ""},
        QueryCase{"cpu=host%0A",
                  "bad setting cpu=\"host\\x0A\": a control character is in no value", "",
                  "\"host\\x0A\""},
        QueryCase{"a-b=1&timing=bogus", "bad setting \"a-b\": not a setting's name", "386dx-33",
                  ""},
        QueryCase{"cpu=486dx2-66&keys=1&CPU=host",
                  "bad setting cpu=\"host\": already set to \"486dx2-66\" (give it once)", "",
                  "\"host\""},
        QueryCase{"hold=1&hold=1", "bad setting hold=\"1\": already set to \"1\" (give it once)",
                  "386dx-33", ""},
        QueryCase{"dump=run.json", "dump is not a setting of the page (the page writes no files)",
                  "386dx-33", ""},
        QueryCase{"picture=some", "bad setting picture=\"some\": expected none", "386dx-33", ""},
        QueryCase{"hold=5,x",
                  "bad setting hold=\"5,x\": expected retrace numbers up to 10000000, "
                  "comma-separated",
                  "386dx-33", ""},
        QueryCase{"keys=1+2",
                  "bad setting keys=\"1 2\": \"1 2\" is not N or N:KEY (N a retrace number, of "
                  "digits only)",
                  "386dx-33", ""},
        QueryCase{"compare=sideways", "bad setting compare=\"sideways\": expected phases or models",
                  "386dx-33", ""},
        QueryCase{"compare=phases&keys=30",
                  "bad setting compare=\"phases\": each screen reaches its phase by keys of its "
                  "own (give no keys with it)",
                  "386dx-33", ""},
        QueryCase{"cpu=pentium-90&compare=Models",
                  "bad setting compare=\"Models\": it runs each period PC (give no cpu with it)",
                  "pentium-90", ""},
        QueryCase{"compare=phases&phase=2",
                  "bad setting phase=\"2\": it chooses the phase of compare=models alone",
                  "386dx-33", ""},
        QueryCase{"compare=models&phase=4", "bad setting phase=\"4\": expected 1, 2 or 3",
                  "386dx-33", ""},
        QueryCase{"compare=models&phase=3&keys=", "", "386dx-33", ""},
        QueryCase{"keys=5%3Af%25",
                  "bad setting keys=\"5:f%\": \"f%\" is not a key (one printable "
                  "character, or Space, Enter, Esc, Tab, Backspace, Comma, Up, "
                  "Down, Left, Right, F1 to F12)",
                  "386dx-33", ""}));

TEST(PageSettings, ThePagesOwnSettingsReachItAndAreNoTypos) {
  // The %2C decodes to a comma before the script is split, so the keys read 1,2:a and make two.
  // The holds are expected in the order given, not sorted.
  const PageSettingsOutcome outcome = ReadPageQuery("picture=None&hold=5,183,0&keys=1%2C2:a");
  ASSERT_TRUE(outcome.own) << outcome.refusal;
  EXPECT_FALSE(outcome.own->picture);
  EXPECT_EQ(outcome.own->holds, (std::vector<uint64_t>{5, 183, 0}));
  EXPECT_EQ(outcome.settings->keys.size(), 2u);
  EXPECT_EQ(outcome.warnings, "");
  // This picture flag stands on the outcome itself, beside the one in own, because own is absent
  // when a setting is refused.
  EXPECT_FALSE(outcome.picture);
  // The picture the program is to find, as its model, is known whatever else is refused.
  EXPECT_FALSE(ReadPageQuery("cpu=z80&picture=none").picture);
  const PageSettingsOutcome plain = ReadPageQuery("");
  EXPECT_TRUE(plain.picture);
  ASSERT_TRUE(plain.own);
  EXPECT_TRUE(plain.own->picture);
  EXPECT_TRUE(plain.own->holds.empty());
  EXPECT_EQ(plain.own->compare, PageCompare::kNone);
  // Phase 0 stands for none given, since the phases an address may choose are 1 to 3.
  EXPECT_EQ(plain.own->phase, 0);
  const PageSettingsOutcome models = ReadPageQuery("COMPARE=models&Phase=2");
  ASSERT_TRUE(models.own) << models.refusal;
  EXPECT_EQ(models.own->compare, PageCompare::kModels);
  EXPECT_EQ(models.own->phase, 2);
  EXPECT_EQ(ReadPageQuery("compare=PHASES").own->compare, PageCompare::kPhases);
}

TEST(PageSettings, WarningsNameThePagesSettings) {
  // Unknown names are warned about and ignored, not refused, so the settings are still taken. The
  // warning for slowdown comes first although timming stands first in the address.
  const PageSettingsOutcome outcome = ReadPageQuery("timming=virtual&slowdown=2");
  ASSERT_TRUE(outcome.settings);
  EXPECT_TRUE(outcome.warnings.starts_with(
      "slowdown is no longer a setting of rotdemo (it is gone: the host model runs at the host's "
      "own speed; for a period PC's speed use cpu=" +
      std::string(BuiltText<WritePeriodModelNames>()) +
      " instead); ignored; timming is not a setting of rotdemo (a typo?); ignored"))
      << outcome.warnings;
  // The expected text above builds its model list by a function, so this checks the start of that
  // list against names written out by hand.
  EXPECT_NE(outcome.warnings.find("cpu=386dx-33, 486dx2-66"), std::string::npos);
}

// The same refused value reads the same on the page as natively, but for the setting's name:
// bytes outside printable ASCII as \xNN, a long value cut at its beginning with its length.
TEST(PageSettings, ARefusedValueReadsAsNatively) {
  // The script holds the numbers 0 to 2999 with their commas, 13,890 characters, and the faulty
  // entry comes at its very end. The refusal must still stay under 400 characters, which it can
  // only do by cutting the value.
  std::string longScript;
  for (int i = 0; i < 3000; ++i) longScript += std::to_string(i) + ",";
  longScript += "Nokey";
  const std::pair<std::string, std::string> cases[] = {{"keys", "3:%C3%A9"},
                                                       {"keys", longScript},
                                                       {"free_memory", "64k"},
                                                       {"vbe", "3.5"},
                                                       {"keys", "%22%5C"}};
  for (const auto& [name, encoded] : cases) {
    SCOPED_TRACE(name + "=" + encoded.substr(0, 40));
    const PageSettingsOutcome page =
        ReadPageQuery(name + "=" + encoded + "&vbe_modes=13h:320x200x8");
    std::string value = encoded;
    // Turns each %XX into its byte, since the native side takes values undecoded: %C3 is replaced
    // by the single byte 195. The search starts again from the front each time, so a value
    // containing %25 must not be added here: its decoded percent sign would be taken for another
    // escape.
    for (std::size_t at; (at = value.find('%')) != std::string::npos;) {
      value.replace(at, 3, 1, static_cast<char>(std::stoi(value.substr(at + 1, 2), nullptr, 16)));
    }
    std::string variable = "ROTDEMO_" + name;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& ch : variable) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const auto native = ParseSettings({{variable, value}, {"ROTDEMO_VBE_MODES", "13h:320x200x8"}},
                                      NativeSettings());
    ASSERT_TRUE(native.refusal);
    std::string line = RefusalLine(*native.refusal, NativeSettings().naming);
    // The two lines should differ in the setting's name alone, so the variable's name, such as
    // ROTDEMO_KEYS, is swapped for keys before they are compared.
    line.replace(line.find(variable), variable.size(), name);
    EXPECT_EQ(page.refusal, line);
    EXPECT_LT(page.refusal.size(), 400u);
  }
}

}  // namespace
