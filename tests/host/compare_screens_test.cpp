// The page's compare view: the address of each screen's page, with the settings of the whole
// view, its own model and the keys that take it to its phase.
#include "host/web/compare_screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/web/page_settings.h"
#include "platform/pc/cpu_model.h"

namespace {

struct ScreenRead {
  std::string cpu;
  std::size_t keys;
  bool picture;
  Timing timing;
};

// What each screen's page reads from its address; every one must be taken.
std::vector<ScreenRead> ReadScreens(const char* query) {
  std::vector<ScreenRead> screens;
  for (const std::string& screen : CompareScreenQueries(query)) {
    const PageSettingsOutcome read = ReadPageQuery(screen);
    EXPECT_TRUE(read.settings) << screen << ": " << read.refusal;
    if (!read.settings) continue;
    EXPECT_EQ(read.own->compare, PageCompare::kNone) << screen;
    EXPECT_EQ(read.warnings, "") << screen;
    screens.push_back(
        {read.cpu, read.settings->keys.size(), read.picture, read.settings->machine.timing});
  }
  return screens;
}

TEST(CompareScreens, ThePhasesRunOnTheAddressesModelReachedByOneKeyAPhaseBefore) {
  const auto screens = ReadScreens("Compare=phases&cpu=486DX2-66&timing=virtual&picture=none");
  ASSERT_EQ(screens.size(), 3u);
  for (std::size_t i = 0; i < screens.size(); ++i) {
    EXPECT_EQ(screens[i].cpu, "486dx2-66");
    EXPECT_EQ(screens[i].keys, i);  // phase i + 1
    EXPECT_FALSE(screens[i].picture);
    EXPECT_EQ(screens[i].timing, Timing::kVirtual);
  }
  EXPECT_EQ(KeysToPhase(1), "");
  EXPECT_EQ(KeysToPhase(3), "1,2");
}

TEST(CompareScreens, OnePhaseRunsOnEachPeriodPcInTheModelsOrder) {
  std::vector<std::string> periodModels;
  for (const CpuModelInfo& model : CpuModels()) {
    if (model.pc) periodModels.emplace_back(model.name);
  }
  for (const auto& [query, keys] :
       {std::pair{"compare=models", 0u}, std::pair{"compare=models&phase=1", 0u},
        std::pair{"compare=models&phase=3&hold=5", 2u}}) {
    SCOPED_TRACE(query);
    const auto screens = ReadScreens(query);
    ASSERT_EQ(screens.size(), periodModels.size());
    for (std::size_t i = 0; i < screens.size(); ++i) {
      EXPECT_EQ(screens[i].cpu, periodModels[i]);
      EXPECT_EQ(screens[i].keys, keys);
    }
  }
  // The address's other settings reach every screen as they were given.
  EXPECT_EQ(CompareScreenQueries("compare=models&phase=3&hold=5").front(),
            "hold=5&cpu=386dx-33&keys=1,2");
}

TEST(CompareScreens, NoComparisonOrARefusedSettingGivesNoScreens) {
  for (const char* query : {"", "cpu=host", "compare=phases&keys=1", "compare=models&cpu=host",
                            "compare=phases&timing=bogus", "compare=models&phase=0"}) {
    EXPECT_TRUE(CompareScreenQueries(query).empty()) << query;
  }
}

// Even a setting the page only warns about reaches the screens, which warn about it in turn.
TEST(CompareScreens, AValueWithOtherBytesReachesTheScreensEncoded) {
  const auto screens = CompareScreenQueries("compare=phases&timming=a+b%26c%C3%A9&hold=1,2");
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_EQ(screens[0], "timming=a%20b%26c%C3%A9&hold=1,2");
  EXPECT_EQ(screens[2], "timming=a%20b%26c%C3%A9&hold=1,2&keys=1,2");
}

}  // namespace
