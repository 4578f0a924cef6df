// The machine settings: each ROTDEMO_* variable's accepted values and refusals, the defaults,
// the key script, and the machine configuration built from the settings.
#include "host/core/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/shown_value.h"
#include "host/native/native_settings.h"
#include "host/web/page_settings.h"
#include "platform/pc/cpu_model.h"
#include "platform/pc/dos_heap.h"
#include "platform/pc/machine_config.h"

namespace {

// One variable set alone, with the outcome expected of it. The refusal is matched as a part of the
// line, so a case can pick out the words that tell its reason from another.
struct SettingCase {
  const char* name;
  const char* value;
  const char* refusal;  // nullptr when accepted; otherwise a part of the error line
};

// GoogleTest finds this function through the namespace of its argument, so it must stay beside the
// struct. The quotes make a trailing blank visible, as in the case "headless ".
void PrintTo(const SettingCase& c, std::ostream* os) {
  *os << c.name << "=\"" << c.value << '"' << (c.refusal ? " refused" : " accepted");
}

class SettingValidationTest : public testing::TestWithParam<SettingCase> {};

// ParseSettings gives either settings or a refusal, and the two branches check that exactly one of
// them is there. The variable stands alone in the environment, so the outcome depends on its value
// and the defaults.
TEST_P(SettingValidationTest, AcceptsOrRefusesWithOneLineNamingTheVariable) {
  const SettingCase& c = GetParam();
  const SettingsOutcome outcome = ParseSettings({{c.name, c.value}});
  if (c.refusal == nullptr) {
    // GoogleTest evaluates the streamed message just when the check fails. That matters here,
    // because an accepted value leaves no refusal to take the reason from.
    EXPECT_TRUE(outcome.settings.has_value()) << outcome.refusal->reason;
    EXPECT_FALSE(outcome.refusal.has_value());
  } else {
    ASSERT_FALSE(outcome.settings.has_value());
    // ASSERT leaves the test at once; the checks after it read through the optional, which must
    // hold a refusal by then.
    ASSERT_TRUE(outcome.refusal.has_value());
    EXPECT_EQ(outcome.refusal->variable, c.name);
    EXPECT_EQ(outcome.refusal->value, c.value);
    const std::string line = RefusalLine(*outcome.refusal, NativeSettings().naming);
    // A find result of 0 means that the line begins with this text, while npos in the checks below
    // means that the text is absent.
    EXPECT_EQ(line.find(std::string("bad setting ") + c.name + "="), 0u) << line;
    EXPECT_NE(line.find(c.refusal), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  }
  // This holds for both branches: a known variable gives no warning, whether its value is accepted
  // or refused.
  EXPECT_TRUE(outcome.warnings.empty());
}

// Names match in either case, but blanks are not trimmed. In a key script the comma separates, so
// "4:," has an empty key and is refused, while "4: ," is the space key and "5::" the colon. The
// retrace limit is tried on both sides, 10000000 and 10000001, then with a number 1000 below the
// largest 64-bit value and with one too large for 64 bits; both must give the same refusal instead
// of wrapping round. A final slash makes "frames.v2/" a folder in spite of its dot.
INSTANTIATE_TEST_SUITE_P(
    EveryVariable, SettingValidationTest,
    testing::Values(SettingCase{"ROTDEMO_DISPLAY", "window", nullptr},
                    SettingCase{"ROTDEMO_DISPLAY", "headless", nullptr},
                    SettingCase{"ROTDEMO_DISPLAY", "Headless", nullptr},
                    SettingCase{"ROTDEMO_DISPLAY", "", nullptr},
                    SettingCase{"ROTDEMO_DISPLAY", "terminal", nullptr},
                    SettingCase{"ROTDEMO_DISPLAY", "Terminal", nullptr},
                    SettingCase{"ROTDEMO_DISPLAY", "tty", "expected window, headless or"},
                    SettingCase{"ROTDEMO_DISPLAY", "headless ", "headless or terminal"},
                    SettingCase{"ROTDEMO_TIMING", "real", nullptr},
                    SettingCase{"ROTDEMO_TIMING", "virtual", nullptr},
                    SettingCase{"ROTDEMO_TIMING", "fast", "expected real or virtual"},
                    SettingCase{"ROTDEMO_CPU", "386dx-33", nullptr},
                    SettingCase{"ROTDEMO_CPU", "486DX2-66", nullptr},
                    SettingCase{"ROTDEMO_CPU", "Pentium-90", nullptr},
                    SettingCase{"ROTDEMO_CPU", "host", nullptr},
                    SettingCase{"ROTDEMO_CPU", "386", "expected 386dx-33, 486dx2-66, "},
                    SettingCase{"ROTDEMO_CPU", "pentium", "expected 386dx-33"},
                    SettingCase{"ROTDEMO_KEYS", "0,1:a,2:Enter,3:f12,4:,,5::", "not a key"},
                    SettingCase{"ROTDEMO_KEYS", "0,1:a,2:Enter,3:f12,4: ,5::", nullptr},
                    SettingCase{"ROTDEMO_KEYS", "1,x", "retrace number"},
                    SettingCase{"ROTDEMO_KEYS", "1,", "retrace number"},
                    SettingCase{"ROTDEMO_KEYS", "-1", "retrace number"},
                    SettingCase{"ROTDEMO_KEYS", "3:F13", "not a key"},
                    SettingCase{"ROTDEMO_KEYS", "3:\x82", "\\x82"},
                    SettingCase{"ROTDEMO_KEYS", "10000000", nullptr},
                    SettingCase{"ROTDEMO_KEYS", "1,10000001", "is at most 10000000"},
                    SettingCase{"ROTDEMO_KEYS", "18446744073709550615:a", "is at most 10000000"},
                    SettingCase{"ROTDEMO_KEYS", "99999999999999999999", "is at most 10000000"},
                    SettingCase{"ROTDEMO_KEYS", "5x", "\"5x\" is not N or N:KEY"},
                    SettingCase{"ROTDEMO_RECORD", "captures", nullptr},
                    SettingCase{"ROTDEMO_RECORD", "frames.v2/", nullptr},
                    SettingCase{"ROTDEMO_RECORD", "movie.mp4", "a recording is a GIF file"},
                    SettingCase{"ROTDEMO_RECORD", "out/run.png", "ending in .gif"},
                    SettingCase{"ROTDEMO_DUMP", "run.json", nullptr},
                    SettingCase{"ROTDEMO_FREE_MEMORY", "0", nullptr},
                    SettingCase{"ROTDEMO_FREE_MEMORY", "589824", nullptr},
                    SettingCase{"ROTDEMO_FREE_MEMORY", "589825", "from 0 to 589824"},
                    SettingCase{"ROTDEMO_FREE_MEMORY", "64k", "from 0 to 589824"},
                    SettingCase{"ROTDEMO_FREE_MEMORY", "-5", "from 0 to 589824"},
                    SettingCase{"ROTDEMO_FREE_MEMORY", "0x100", "from 0 to 589824"},
                    SettingCase{"ROTDEMO_VBE", "none", nullptr},
                    SettingCase{"ROTDEMO_VBE", "1.2", nullptr},
                    SettingCase{"ROTDEMO_VBE", "1.5", "\"1.5\""},
                    SettingCase{"ROTDEMO_VBE_MODES", "101h:640x480x8", nullptr},
                    SettingCase{"ROTDEMO_VBE_MODES", "640x480", "\"640x480\""},
                    SettingCase{"ROTDEMO_START_MODE", "13h", nullptr},
                    SettingCase{"ROTDEMO_START_MODE", "4242h", "\"4242h\""}));

TEST(SettingsTest, ARefusalQuotesALongValueByItsBeginningAndItsLength) {
  // The beginnings lead the long value into three different readers: as the key of a script entry,
  // as a plain word and as the description of a VESA mode.
  const std::pair<const char*, std::string> cases[] = {
      {"ROTDEMO_KEYS", "1:"}, {"ROTDEMO_DISPLAY", ""}, {"ROTDEMO_VBE_MODES", "101h:"}};
  for (const auto& [name, beginning] : cases) {
    SCOPED_TRACE(name);
    std::string value = beginning;
    // With its beginning the value is 130000 to 130005 bytes long, which is why the expected text
    // below stops after the digits 130.
    value.append(130'000, 'x');
    const SettingsOutcome outcome = ParseSettings({{name, value}});
    ASSERT_TRUE(outcome.refusal.has_value());
    const std::string line = RefusalLine(*outcome.refusal, NativeSettings().naming);
    // Builds the quotation as the line should show it: the first kShownValueBytes bytes, the
    // closing quote, three dots and the start of the length.
    std::string shown = "=\"";
    shown.append(value, 0, kShownValueBytes).append("\"... (130");
    EXPECT_NE(line.find(shown), std::string::npos) << line.substr(0, 400);
    // The limit covers the whole line, so the reason may not repeat the long value in full either.
    // The failure messages are cut to 400 bytes for the same cause.
    EXPECT_LT(line.size(), 500u) << line.substr(0, 400);
  }
}

TEST(SettingsTest, DefaultsAreAWindowInRealTimeWithTheDefaultMachine) {
  // An empty environment is accepted, so no variable is compulsory and what the checks below see
  // comes from the defaults alone.
  const SettingsOutcome outcome = ParseSettings({});
  ASSERT_TRUE(outcome.settings.has_value());
  const Settings& settings = *outcome.settings;
  EXPECT_EQ(settings.display, DisplayKind::kWindow);
  EXPECT_EQ(settings.machine.timing, Timing::kReal);
  EXPECT_TRUE(settings.keys.empty());
  EXPECT_FALSE(settings.recordFolder.has_value());
  EXPECT_FALSE(settings.dumpFile.has_value());
  EXPECT_EQ(settings.machine.freeMemoryBytes, kDefaultFreeMemory);
  EXPECT_EQ(settings.machine.cpu, kDefaultCpuModel);
  EXPECT_EQ(settings.machine.startMode, 0x03);
}

// The default timing depends on another variable, the display, so it can be settled only once the
// display is known. An explicit timing wins in both directions: real with headless, virtual with
// the window.
TEST(SettingsTest, TimingDefaultsToVirtualWhenHeadlessUnlessSet) {
  const auto headless = ParseSettings({{"ROTDEMO_DISPLAY", "headless"}});
  ASSERT_TRUE(headless.settings);
  EXPECT_EQ(headless.settings->machine.timing, Timing::kVirtual);
  const auto headlessReal =
      ParseSettings({{"ROTDEMO_DISPLAY", "headless"}, {"ROTDEMO_TIMING", "real"}});
  ASSERT_TRUE(headlessReal.settings);
  EXPECT_EQ(headlessReal.settings->machine.timing, Timing::kReal);
  const auto windowVirtual = ParseSettings({{"ROTDEMO_TIMING", "virtual"}});
  ASSERT_TRUE(windowVirtual.settings);
  EXPECT_EQ(windowVirtual.settings->machine.timing, Timing::kVirtual);
}

// Of the displays tried, headless is the one that moves the default to virtual time; a terminal is
// treated like the window.
TEST(SettingsTest, TheTerminalDisplayKeepsTheHostsTimeUnlessSet) {
  const auto terminal = ParseSettings({{"ROTDEMO_DISPLAY", "terminal"}});
  ASSERT_TRUE(terminal.settings);
  EXPECT_EQ(terminal.settings->display, DisplayKind::kTerminal);
  EXPECT_EQ(terminal.settings->machine.timing, Timing::kReal);
  const auto terminalVirtual =
      ParseSettings({{"ROTDEMO_DISPLAY", "terminal"}, {"ROTDEMO_TIMING", "virtual"}});
  ASSERT_TRUE(terminalVirtual.settings);
  EXPECT_EQ(terminalVirtual.settings->machine.timing, Timing::kVirtual);
}

TEST(SettingsTest, ValuesReachTheSettings) {
  const auto outcome = ParseSettings({{"ROTDEMO_RECORD", "out/frames"},
                                      {"ROTDEMO_DUMP", "run.json"},
                                      {"ROTDEMO_FREE_MEMORY", "74000"}});
  // The optional must hold settings before the arrows below read through it, so this check has to
  // end the test when it fails.
  ASSERT_TRUE(outcome.settings);
  EXPECT_EQ(outcome.settings->recordFolder, std::filesystem::path("out/frames"));
  EXPECT_EQ(outcome.settings->dumpFile, std::filesystem::path("run.json"));
  EXPECT_EQ(outcome.settings->machine.freeMemoryBytes, 74000u);
}

// The two fields exclude each other, and each loop checks that the other one is empty. The ending
// counts in either case, and /dev/null goes the way of a file although it has no ending.
TEST(SettingsTest, ARecordingNamedDotGifIsOneAnimationAnyOtherNameAFolder) {
  for (const char* name : {"run.gif", "out/Run.GIF", "/dev/null"}) {
    const auto outcome = ParseSettings({{"ROTDEMO_RECORD", name}});
    ASSERT_TRUE(outcome.settings);
    EXPECT_EQ(outcome.settings->recordAnimation, std::filesystem::path(name));
    EXPECT_FALSE(outcome.settings->recordFolder);
  }
  // These come close to the ending without having it: "gif" has no dot, ".gif" has nothing before
  // the dot, and the slash of "run.gif/" marks a folder. std::filesystem likewise finds no
  // extension in them.
  for (const char* name : {"frames", "gif", ".gif", "run.gif/"}) {
    const auto outcome = ParseSettings({{"ROTDEMO_RECORD", name}});
    ASSERT_TRUE(outcome.settings);
    EXPECT_EQ(outcome.settings->recordFolder, std::filesystem::path(name)) << name;
    EXPECT_FALSE(outcome.settings->recordAnimation) << name;
  }
}

TEST(SettingsTest, AFolderThatExistsIsACaptureFolderWhateverItsName) {
  // The name mktemp -d gives, with a dot in it; until it exists it reads as a file's name.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("rotdemo-settings." + std::to_string(getpid()));
  // The same value is parsed twice, before and after the folder is made, so the outcome depends on
  // the file system as well as on the text. The process number in the name keeps test processes
  // that run at the same time apart.
  EXPECT_FALSE(ParseSettings({{"ROTDEMO_RECORD", folder.string()}}).settings);
  std::filesystem::create_directory(folder);
  const auto outcome = ParseSettings({{"ROTDEMO_RECORD", folder.string()}});
  // The folder is removed before the first ASSERT, because a failing ASSERT returns from the test
  // and would leave it behind.
  std::filesystem::remove(folder);
  ASSERT_TRUE(outcome.settings);
  EXPECT_EQ(outcome.settings->recordFolder, folder);
  EXPECT_FALSE(outcome.settings->recordAnimation);
}

TEST(SettingsTest, VesaSettingsFoldIntoTheMachine) {
  const auto outcome = ParseSettings({{"ROTDEMO_VBE", "1.2"},
                                      {"ROTDEMO_VBE_MODES", "101h:640x480x8,13h:320x200x8"},
                                      {"ROTDEMO_START_MODE", "101h"}});
  ASSERT_TRUE(outcome.settings);
  // The major number is in the high byte and the minor one in the low byte, so "1.2" becomes
  // 0x0102.
  EXPECT_EQ(outcome.settings->machine.vbe.version, 0x0102);
  // The size is asserted first because the next check indexes the list. The modes keep the order
  // of the text, so 101h is at index 0.
  ASSERT_EQ(outcome.settings->machine.vbe.modes.size(), 2u);
  EXPECT_EQ(outcome.settings->machine.vbe.modes[0].number, 0x101);
  EXPECT_EQ(outcome.settings->machine.startMode, 0x101);
  // The start mode is checked against the mode list that is set with it.
  const auto refused =
      ParseSettings({{"ROTDEMO_VBE_MODES", "13h:320x200x8"}, {"ROTDEMO_START_MODE", "101h"}});
  EXPECT_FALSE(refused.settings);
  ASSERT_TRUE(refused.refusal);
  // Both variables are well formed by themselves; the refusal falls on the start mode, and its
  // reason cites the list that the mode is missing from.
  EXPECT_EQ(refused.refusal->variable, "ROTDEMO_START_MODE");
  EXPECT_EQ(refused.refusal->reason, "mode 101h is not in the VESA mode list (ROTDEMO_VBE_MODES)");
}

// The misspelt variable is reported and has no effect: its value headless does not reach the
// display, which stays a window.
TEST(SettingsTest, UnknownRotdemoVariableWarnsOnOneLineButRuns) {
  const auto outcome = ParseSettings({{"ROTDEMO_DISPALY", "headless"}, {"ROTDEMO_TIMING", "real"}});
  ASSERT_TRUE(outcome.settings);
  ASSERT_EQ(outcome.warnings.size(), 1u);
  EXPECT_EQ(WarningLine(outcome.warnings[0], NativeSettings().naming),
            "ROTDEMO_DISPALY is not a setting of rotdemo (a typo?); ignored");
  EXPECT_EQ(outcome.settings->display, DisplayKind::kWindow);
}

TEST(SettingsTest, ThePageNamesVariablesAsQueryParametersAndRefusesTheNativeOnes) {
  // The native program's outputs and display have no place on a page; they are refused before
  // any value is read, the first in table order.
  const auto& page = PageSettings();
  // Three variables are unacceptable here. The environment gives timing, dump and display in that
  // order, yet the refusal names display: the bad timing value is not reached, and table order
  // decides between the other two. The empty display value, which the native program accepts, does
  // not help.
  const auto native = ParseSettings(
      {{"ROTDEMO_TIMING", "sometimes"}, {"ROTDEMO_DUMP", "run.json"}, {"ROTDEMO_DISPLAY", ""}},
      page);
  EXPECT_FALSE(native.settings);
  ASSERT_TRUE(native.refusal);
  EXPECT_EQ(RefusalLine(*native.refusal, page.naming),
            "display is not a setting of the page (the page is its own display)");

  // The page's naming has to reach two places of the line, the variable at its start and the one
  // cited inside the reason.
  const auto badValue =
      ParseSettings({{"ROTDEMO_VBE_MODES", "13h:320x200x8"}, {"ROTDEMO_START_MODE", "101h"}}, page);
  ASSERT_TRUE(badValue.refusal);
  EXPECT_EQ(RefusalLine(*badValue.refusal, page.naming),
            "bad setting start_mode=\"101h\": mode 101h is not in the VESA mode list (vbe_modes)");
  // Without VESA the same start mode is refused for another reason, which cites the variable
  // together with its value.
  const auto noVesa =
      ParseSettings({{"ROTDEMO_VBE", "none"}, {"ROTDEMO_START_MODE", "101h"}}, page);
  ASSERT_TRUE(noVesa.refusal);
  EXPECT_NE(RefusalLine(*noVesa.refusal, page.naming).find("(vbe=none)"), std::string::npos)
      << noVesa.refusal->reason;

  // An unknown variable is worded for the page too: the prefix goes and the rest turns to small
  // letters, though no row of the table has that name.
  const auto typo = ParseSettings({{"ROTDEMO_TIMMING", "real"}}, page);
  ASSERT_EQ(typo.warnings.size(), 1u);
  EXPECT_EQ(WarningLine(typo.warnings[0], page.naming),
            "timming is not a setting of rotdemo (a typo?); ignored");
}

// A front end's wording renames the variables a reason cites, never the person's quoted value.
TEST(SettingsTest, AFrontEndsWordingRenamesTheCitedVariablesButNotTheQuotedValues) {
  const SettingNaming& page = PageSettings().naming;
  // The longer name must be taken whole. If ROTDEMO_VBE were replaced inside ROTDEMO_VBE_MODES,
  // the result would be vbe_MODES.
  EXPECT_EQ(page.Worded("see ROTDEMO_VBE_MODES and ROTDEMO_VBE=none, not \"ROTDEMO_KEYS\""),
            "see vbe_modes and vbe=none, not \"ROTDEMO_KEYS\"");
  // The native naming keeps the full names, and the next check shows that the bare prefix with a
  // star is not taken for a variable.
  EXPECT_EQ(NativeSettings().naming.Worded("see ROTDEMO_VBE"), "see ROTDEMO_VBE");
  EXPECT_EQ(page.Worded("the ROTDEMO_* variables"), "the ROTDEMO_* variables");
  // The value is itself the name of a variable. It appears twice in the line, once after the
  // equals sign and once in the reason, and must stay as typed in both places while the setting's
  // own name becomes keys.
  const auto outcome = ParseSettings({{"ROTDEMO_KEYS", "ROTDEMO_CPU"}}, PageSettings());
  ASSERT_TRUE(outcome.refusal);
  EXPECT_EQ(RefusalLine(*outcome.refusal, page),
            "bad setting keys=\"ROTDEMO_CPU\": \"ROTDEMO_CPU\" is not N or N:KEY (N a retrace "
            "number, of digits only)");
}

// The slowdown is gone: set, with any value, it warns on one line and the run goes on with the
// period model, and the warning names every period model of the program's list.
TEST(SettingsTest, TheRetiredSlowdownWarnsThatItIsGoneAndNamesThePeriodModels) {
  // A retired variable's value is not checked: a word is ignored just like a number.
  for (const char* value : {"500", "1", "nonsense"}) {
    const auto outcome = ParseSettings({{"ROTDEMO_SLOWDOWN", value}});
    ASSERT_TRUE(outcome.settings) << value;
    ASSERT_EQ(outcome.warnings.size(), 1u);
    const std::string line = WarningLine(outcome.warnings[0], NativeSettings().naming);
    EXPECT_TRUE(line.starts_with("ROTDEMO_SLOWDOWN is no longer a setting of rotdemo (it is gone"))
        << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    for (const CpuModelInfo& model : CpuModels()) {
      // Only models with pc set have to be named, since the advice is about period machines; the
      // list may hold models without it.
      if (model.pc) {
        EXPECT_NE(line.find(model.name), std::string::npos) << line;
      }
    }
    EXPECT_EQ(outcome.settings->machine.cpu, kDefaultCpuModel);
    // Each front end's advice names the model setting as that front end does.
    EXPECT_NE(line.find("ROTDEMO_CPU="), std::string::npos) << line;
    // The warning is worded when it is printed, not when it is made, so the one object gives both
    // front ends' lines.
    const std::string onPage = WarningLine(outcome.warnings[0], PageSettings().naming);
    EXPECT_TRUE(onPage.starts_with("slowdown is no longer a setting of rotdemo")) << onPage;
    EXPECT_NE(onPage.find("use cpu=386dx-33"), std::string::npos) << onPage;
    // A single prefix left over would mean that some cited variable escaped the page's naming.
    EXPECT_EQ(onPage.find("ROTDEMO_"), std::string::npos) << onPage;
  }
}

// The refusal names every model of the list, in its order, the last after "or".
TEST(SettingsTest, AnUnknownModelIsRefusedNamingEveryModel) {
  const auto outcome = ParseSettings({{"ROTDEMO_CPU", "386"}});
  ASSERT_TRUE(outcome.refusal);
  // The expected text is built from the list itself, so a model added there must appear in the
  // refusal without a change to this test.
  std::string names;
  const auto models = CpuModels();
  for (std::size_t i = 0; i < models.size(); ++i) {
    // The separator goes before each name: nothing for the first, " or " for the last, a comma
    // otherwise, so three names give "A, B or C". Testing for the first comes before testing for
    // the last, so a single name gets no " or ".
    names += (i == 0 ? "" : i + 1 == models.size() ? " or " : ", ") + std::string(models[i].name);
  }
  EXPECT_EQ(outcome.refusal->reason, "expected " + names);
}

// A table of two rows: one read, one retired.
bool ReadTestCpu(std::string_view value, Settings& settings, std::string& reason) {
  // A reader of a row returns false with the reason filled in, and leaves the settings as they
  // were; it returns true after storing the value. ParseSettings turns the reason into the
  // refusal.
  if (value != "486") {
    reason = "expected 486";
    return false;
  }
  settings.machine.cpu = ModelOf(PeriodPcNamed("486dx2-66"));
  return true;
}

// A live row gives its variable, its values and default as listed, and its reader. The retired one
// gives advice instead, which ends up in the brackets of its warning.
constexpr SettingRow kTestRows[] = {
    SettingRow::RetiredRow("ROTDEMO_OLD", "use ROTDEMO_NEW instead"),
    SettingRow("ROTDEMO_NEW", "486", "none", ReadTestCpu),
};

TEST(SettingsTest, ARowIsAllASettingNeedsAndARetiredRowWarnsAndIsIgnored) {
  // Passing a table replaces the program's own, so the parser must work from the rows it is given.
  // The retired variable comes first, with a value that its warning does not depend on, and the
  // next one is still read.
  const auto outcome =
      ParseSettings({{"ROTDEMO_OLD", "not a number"}, {"ROTDEMO_NEW", "486"}}, kTestRows);
  ASSERT_TRUE(outcome.settings);
  EXPECT_EQ(outcome.settings->machine.cpu, ModelOf(PeriodPcNamed("486dx2-66")));
  ASSERT_EQ(outcome.warnings.size(), 1u);
  EXPECT_EQ(WarningLine(outcome.warnings[0], NativeSettings().naming),
            "ROTDEMO_OLD is no longer a setting of rotdemo (use ROTDEMO_NEW instead); ignored");
  // A variable of the real table is unknown to this one.
  const auto other = ParseSettings({{"ROTDEMO_DISPLAY", "headless"}}, kTestRows);
  // The warnings are counted before the first is used, as indexing an empty list is undefined.
  ASSERT_EQ(other.warnings.size(), 1u);
  EXPECT_EQ(other.warnings[0].variable, "ROTDEMO_DISPLAY");
  const auto refused = ParseSettings({{"ROTDEMO_NEW", "386"}}, kTestRows);
  ASSERT_TRUE(refused.refusal);
  // The whole refusal is compared: variable, value as given, and the reader's reason with nothing
  // added. The "bad setting" wording comes later, from RefusalLine.
  EXPECT_EQ(*refused.refusal, (SettingRefusal{"ROTDEMO_NEW", "386", "expected 486"}));
}

TEST(SettingsTest, EveryRowNamesItsVariableOnceAndCanBeListed) {
  // Collects the names seen so far. It is kept after the first loop, so the page's own rows are
  // checked against the shared ones as well as against each other.
  std::vector<std::string_view> names;
  for (const SettingRow& row : SettingRows()) {
    EXPECT_TRUE(row.variable.starts_with("ROTDEMO_")) << row.variable;
    // A retired row needs neither values nor a default. A live one must be taken by at least one
    // front end, or nobody could set it.
    if (!row.Retired()) {
      EXPECT_FALSE(row.values.empty()) << row.variable;
      EXPECT_FALSE(row.byDefault.empty()) << row.variable;
      EXPECT_TRUE(NativeSettings().Takes(row) || PageSettings().Takes(row)) << row.variable;
    }
    // The count comes before the push_back, so a row does not find itself; 0 means that no earlier
    // row has this name.
    EXPECT_EQ(std::count(names.begin(), names.end(), row.variable), 0) << row.variable;
    names.push_back(row.variable);
  }
  // A front end's own rows are no shared ones, and what it leaves out is a shared row.
  for (const auto& row : PageSettings().rows) {
    EXPECT_TRUE(row.variable.starts_with("ROTDEMO_")) << row.variable;
    EXPECT_FALSE(row.values.empty()) << row.variable;
    EXPECT_FALSE(row.byDefault.empty()) << row.variable;
    EXPECT_EQ(std::count(names.begin(), names.end(), row.variable), 0) << row.variable;
    names.push_back(row.variable);
  }
  for (const auto& frontEnd : {PageSettings().leftOut, NativeSettings().leftOut}) {
    for (const LeftOutSetting& out : frontEnd) {
      // The rows are held in one variable so that begin and end belong to the same range. The
      // predicate also asks for a live row, so leaving out a retired setting fails the test.
      const auto rows = SettingRows();
      EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const SettingRow& row) {
        return row.variable == out.variable && !row.Retired();
      })) << out.variable;
    }
  }
}

// The table spells these rows' values out, as a listing shows them; they are the models' list
// and the heap's limit.
TEST(SettingsTest, TheListedModelsAndFreeMemoryAreTheMachinesOwn) {
  // Finds a row by its variable and returns it by value. The name must be one of the table's,
  // since the result of the search is read at once.
  const auto row = [](std::string_view variable) {
    const auto rows = SettingRows();
    return *std::find_if(rows.begin(), rows.end(),
                         [&](const SettingRow& r) { return r.variable == variable; });
  };
  std::string models;
  for (const CpuModelInfo& model : CpuModels()) {
    // The text is still empty just before the first name, so the bar is put between names and not
    // in front of them.
    models += (models.empty() ? "" : " | ") + std::string(model.name);
  }
  EXPECT_EQ(row("ROTDEMO_CPU").values, models);
  // The first model of the list is the documented default, so reordering the models changes what
  // the table has to say.
  EXPECT_EQ(row("ROTDEMO_CPU").byDefault, CpuModels().front().name);
  EXPECT_EQ(row("ROTDEMO_FREE_MEMORY").values, "0 to " + std::to_string(kMaxFreeMemory));
  EXPECT_EQ(row("ROTDEMO_FREE_MEMORY").byDefault, std::to_string(kDefaultFreeMemory));
}

TEST(SettingsTest, OnlyRotdemoVariablesAreTakenFromTheEnvironment) {
  // The array has the form of a process environment: NAME=VALUE strings ended by a null pointer.
  // The entries try a foreign name, a value with an equals sign in it, an empty value, the prefix
  // in the middle of a name, and a name without an equals sign.
  const char* const environment[] = {"HOME=/root",           "ROTDEMO_KEYS=1:a=b", "ROTDEMO_DUMP=",
                                     "XROTDEMO_TIMING=real", "ROTDEMO_NOVALUE",    nullptr};
  const Environment variables = RotdemoVariables(environment);
  // The split is at the first equals sign, so "1:a=b" stays whole. An empty value is kept as set
  // to nothing, while the entry without an equals sign is dropped.
  EXPECT_EQ(variables, (Environment{{"ROTDEMO_KEYS", "1:a=b"}, {"ROTDEMO_DUMP", ""}}));
}

struct ScriptCase {
  const char* script;
  std::vector<ScriptedKey> keys;
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << "ROTDEMO_KEYS=\"" << c.script << '"'; }

class KeyScriptTest : public testing::TestWithParam<ScriptCase> {};

// Comparing the whole lists checks the order as well as the keys; error serves as the message when
// a script is refused.
TEST_P(KeyScriptTest, GivesTheKeysInRetraceOrder) {
  std::string error;
  const auto keys = ParseKeyScript(GetParam().script, error);
  ASSERT_TRUE(keys.has_value()) << error;
  EXPECT_EQ(*keys, GetParam().keys);
}

// A number alone presses the space key. Sorting goes by the number, not its text: 00012 is 12 and
// comes after 9 and 10. Keys of the same retrace keep the order of the script, so q stays before
// Q. A key is a character and a scan code, with character 0 for arrows and function keys. The
// comma has to be spelled out, because the sign itself separates entries.
INSTANTIATE_TEST_SUITE_P(
    Scripts, KeyScriptTest,
    testing::Values(ScriptCase{"1,2,352", {{1, kSpaceKey}, {2, kSpaceKey}, {352, kSpaceKey}}},
                    ScriptCase{"0:Esc,5:q,5:Q,3:Enter",
                               {{0, kEscKey}, {3, kEnterKey}, {5, {'q', 0x10}}, {5, {'Q', 0x10}}}},
                    ScriptCase{"7:up,7:F1,7:f10,7:F11,7:tab,7:BACKSPACE,7:space,7:comma,7::,7: ",
                               {{7, {0, 0x48}},
                                {7, {0, 0x3B}},
                                {7, {0, 0x44}},
                                {7, {0, 0x85}},
                                {7, kTabKey},
                                {7, kBackspaceKey},
                                {7, kSpaceKey},
                                {7, {',', 0x33}},
                                {7, {':', 0x27}},
                                {7, kSpaceKey}}},
                    ScriptCase{"00012:Left,9:Right,10:Down",
                               {{9, {0, 0x4D}}, {10, {0, 0x50}}, {12, {0, 0x4B}}}}));

}  // namespace
