#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "demo/demo.h"
#include "platform/pc/rom_font.h"
#include "platform/text.h"
#include "tests/support/test_machine.h"

namespace {

struct Caption {
  const char* utf8;
  int left;
};

const Caption kCaptions[] = {
    {"sans table précalculée", 72}, {"AVEC table", 120}, {"table + optimisation", 80}};

constexpr int kCaptionTop = 191;

// Whether every set pixel of the caption's glyphs, from column left on rows 191 to 198, shows
// the colour (the picture may show anywhere else, between the strokes too).
bool ShowsCaption(const std::vector<uint8_t>& screen, const Caption& caption, uint8_t colour) {
  const Text text = Cp437(caption.utf8);
  const auto& font = RomFontGlyphs();
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t code = static_cast<uint8_t>(text[i]);
    for (int row = 0; row < 8; ++row) {
      for (int bit = 7; bit >= 0; --bit) {
        if (!((font[8 * code + row] >> bit) & 1)) continue;
        const int x = caption.left + 8 * static_cast<int>(i) + (7 - bit);
        if (screen[(kCaptionTop + row) * 320 + x] != colour) return false;
      }
    }
  }
  return true;
}

}  // namespace

TEST(DemoCaptions, EachPhaseShowsItsCaptionCentredUnderThePicture) {
  MachineConfig config;
  config.currentDirectory = ROTDEMO_SOURCE_DIR "/assets";
  TestMachine pc(config);
  // A key ends each phase; the screens between show frames of phases 1, 2 and 3.
  pc.TypeAtRetrace(5, ' ', 0x39);
  pc.TypeAtRetrace(10, ' ', 0x39);
  pc.TypeAtRetrace(15, ' ', 0x39);
  const std::map<uint64_t, int> phaseShownAt = {{3, 0}, {8, 1}, {13, 2}};
  std::map<int, std::vector<uint8_t>> screens;
  pc.onRetrace = [&](uint64_t retrace) {
    auto it = phaseShownAt.find(retrace);
    if (it != phaseShownAt.end()) screens[it->second] = pc.GraphicsScreen();
  };
  ASSERT_EQ(pc.Run(RotdemoProgram), 0);
  ASSERT_EQ(screens.size(), 3u);
  for (int phase = 0; phase < 3; ++phase) {
    for (int other = 0; other < 3; ++other) {
      EXPECT_EQ(ShowsCaption(screens[phase], kCaptions[other], CaptionColour), phase == other)
          << "screen of phase " << phase + 1 << ", caption \"" << kCaptions[other].utf8 << "\"";
    }
  }
}
