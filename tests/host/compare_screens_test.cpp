// The page's compare view: the address of each screen's page, with the settings of the whole
// view, its own model and the keys that take it to its phase.
#include "host/web/compare_screens.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "demo/demo.h"
#include "host/core/display.h"
#include "host/web/page_settings.h"
#include "platform/pc/cpu_model.h"
#include "tests/host/hosted_run.h"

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

// A display that stops the run at the first readout with a rate, or at a retrace no phase's
// second frame comes after.
class FirstRate : public Display {
 public:
  void ShowScreen(const ScreenTracker& screen) override { retrace_ = screen.Screen().retrace; }
  PortRequests TakeRequests() override {
    PortRequests requests;
    if (!rated.empty() || retrace_ >= kLastRetrace) requests.stop = HostStop{130, "seen"};
    return requests;
  }
  void ShowReadout(const std::string& text) override {
    if (rated.empty() && text.find(" frames/s") != std::string::npos) rated = text;
  }
  bool TakesKeys() const override { return false; }

  std::string rated;

 private:
  static constexpr uint64_t kLastRetrace = 400;
  uint64_t retrace_ = 0;
};

// The keys a screen's address types take the program to its phase on every period PC, before
// any rate is read: the earlier phases show one frame each, too few for one.
TEST(CompareScreens, EachScreensKeysReachItsPhaseOnEveryPeriodPc) {
  const std::vector<std::string> screens = CompareScreenQueries("compare=phases");
  ASSERT_EQ(screens.size(), kPhaseCaptions.size());
  for (std::size_t phase = 0; phase < screens.size(); ++phase) {
    const std::string& screen = screens[phase];
    for (const CpuModelInfo& model : CpuModels()) {
      if (!model.pc) continue;
      const PageSettingsOutcome read = ReadPageQuery(screen + "&cpu=" + std::string(model.name));
      ASSERT_TRUE(read.settings) << read.refusal;
      Settings settings = HeadlessSettings();
      settings.machine.cpu = model.model;
      settings.machine.currentDirectory = ROTDEMO_SOURCE_DIR "/assets";
      settings.keys = read.settings->keys;
      FirstRate display;
      NativeRun run(settings, display);
      run.Run(RotdemoProgram);
      EXPECT_NE(display.rated.find(" — " + std::string(kPhaseCaptions[phase]) + " — "),
                std::string::npos)
          << model.name << ", " << screen << ": " << display.rated;
    }
  }
}

}  // namespace
