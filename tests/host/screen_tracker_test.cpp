// The one change tracker of the screen: what it says changed between two retraces, the
// rectangle of the colours that changed, and a mode 13h screen found again after another mode.
#include "host/core/screen_tracker.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

#include "host/core/screen_picture.h"
#include "platform/pc_map.h"

namespace {

// Pixel value 1 fills the screen, and two calls with the same retrace give equal screens, so a
// test sees just the differences it makes itself.
ScreenState Graphics(uint64_t retrace) {
  ScreenState screen;
  screen.retrace = retrace;
  screen.mode = kGraphicsMode;
  screen.graphics.assign(kGraphicsScreenBytes, 1);
  screen.palette[1] = DacColour{10, 20, 30};
  screen.palette[2] = DacColour{10, 20, 30};  // the same colour as entry 1
  return screen;
}

// The blink phase is worked out once, from the retrace given here. A test that moves the retrace
// on and cares about the blink must set it again.
ScreenState Text(uint64_t retrace) {
  ScreenState screen;
  screen.retrace = retrace;
  screen.mode = kTextMode;
  screen.blink = BlinkPhaseAt(retrace);
  return screen;
}

// One change to a screen and the flags expected after it. before is a function because the test
// calls it twice: for the screen taken first and for the equal copy that change then alters.
struct ChangeCase {
  const char* name;
  std::function<ScreenState()> before;
  std::function<void(ScreenState&)> change;
  bool mode, pixels, graphicsPalette, palette, cells, cursor, picture;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class ScreenChangeTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(ScreenChangeTest, SaysWhatDiffersFromTheRetraceBefore) {
  const ChangeCase& c = GetParam();
  ScreenTracker tracker;
  tracker.Take(c.before());
  EXPECT_TRUE(tracker.Change().first);
  EXPECT_TRUE(tracker.Change().picture);
  ScreenState after = c.before();
  // The retrace moves on before the change is applied, so a change that replaces the whole screen
  // can read the new number and keep it. The Nothing case shows that a later retrace alone sets
  // none of the flags compared here.
  after.retrace += 1;
  c.change(after);
  tracker.Take(after);
  const ScreenChange& change = tracker.Change();
  EXPECT_FALSE(change.first);
  EXPECT_EQ(change.mode, c.mode);
  EXPECT_EQ(change.pixels, c.pixels);
  EXPECT_EQ(change.graphicsPalette, c.graphicsPalette);
  EXPECT_EQ(change.palette, c.palette);
  EXPECT_EQ(change.cells, c.cells);
  EXPECT_EQ(change.cursor, c.cursor);
  EXPECT_EQ(change.picture, c.picture);
  EXPECT_EQ(tracker.Screen().retrace, after.retrace);
}

// The flags stand in the order of ChangeCase's fields. picture goes by pixel values, not by
// colours: APixel turns a 1 into a 2 of the same colour and still expects it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenChangeTest,
    testing::Values(ChangeCase{"Nothing", [] { return Graphics(1); }, [](ScreenState&) {}, false,
                               false, false, false, false, false, false},
                    ChangeCase{"APixel", [] { return Graphics(1); },
                               [](ScreenState& s) { s.graphics[100] = 2; }, false, true, false,
                               false, false, false, true},
                    ChangeCase{"TheDac", [] { return Graphics(1); },
                               [](ScreenState& s) { s.palette[1].red = 63; }, false, false, true,
                               true, false, false, true},
                    // The text page behind mode 13h is not on the screen.
                    ChangeCase{"TextCellsBehindMode13h", [] { return Graphics(1); },
                               [](ScreenState& s) { s.text.cells[0] = 'A'; }, false, false, false,
                               false, true, false, false},
                    ChangeCase{"ACellInTextMode", [] { return Text(1); },
                               [](ScreenState& s) { s.text.cells[0] = 'A'; }, false, false, false,
                               false, true, false, true},
                    ChangeCase{"TheBiosCursorOnly", [] { return Text(1); },
                               [](ScreenState& s) { s.cursor.biosColumn = 5; }, false, false, false,
                               false, false, true, false},
                    ChangeCase{"TheCrtcCursorInTextMode", [] { return Text(1); },
                               [](ScreenState& s) { s.cursor.cell = 81; }, false, false, false,
                               false, false, true, true},
                    ChangeCase{"IntoMode13h", [] { return Text(1); },
                               [](ScreenState& s) {
                                 // The assignment below replaces the whole state, so the retrace
                                 // is read first and handed on. Pixels and graphics palette count
                                 // as changed because this tracker has taken no mode 13h screen
                                 // before.
                                 const uint64_t retrace = s.retrace;
                                 s = Graphics(retrace);
                               },
                               true, true, true, true, false, false, true}));

TEST(ScreenTracker, AMode13hScreenFoundAgainAfterTextModeIsNoNewPicture) {
  ScreenTracker tracker;
  tracker.Take(Graphics(1));
  tracker.Take(Text(2));
  EXPECT_TRUE(tracker.Change().mode);
  EXPECT_FALSE(tracker.ColourChange().has_value());  // not in mode 13h
  // Pixels and graphics palette are compared with the mode 13h screen of retrace 1, across the
  // text screen of retrace 2.
  tracker.Take(Graphics(3));
  EXPECT_TRUE(tracker.Change().mode);
  EXPECT_FALSE(tracker.Change().pixels);
  EXPECT_FALSE(tracker.Change().graphicsPalette);
  EXPECT_FALSE(tracker.ColourChange().has_value());
}

TEST(ScreenTracker, TheColourChangeIsTheRectangleOfTheColoursThatDiffer) {
  ScreenTracker tracker;
  tracker.Take(Graphics(1));
  EXPECT_EQ(tracker.ColourChange(), (PixelRectangle{0, 0, 320, 200}));  // nothing before it
  ScreenState screen = Graphics(2);
  screen.graphics[10 * 320 + 20] = 3;  // black
  screen.graphics[12 * 320 + 25] = 3;
  screen.graphics[50 * 320 + 60] = 2;  // another entry of the same colour: no change seen
  tracker.Take(screen);
  EXPECT_TRUE(tracker.Change().pixels);
  // The rectangle is left, top, width and height. The colours differ at (20, 10) and (25, 12), so
  // the width is 25 - 20 + 1 = 6 and the height 12 - 10 + 1 = 3; counting (60, 50) too would give
  // 41 by 41.
  EXPECT_EQ(tracker.ColourChange(), (PixelRectangle{20, 10, 6, 3}));
  // Entry 3 takes entry 1's colour: its two pixels change colour again.
  screen.retrace = 3;
  screen.palette[3] = DacColour{10, 20, 30};
  tracker.Take(screen);
  EXPECT_FALSE(tracker.Change().pixels);
  EXPECT_TRUE(tracker.Change().graphicsPalette);
  EXPECT_EQ(tracker.ColourChange(), (PixelRectangle{20, 10, 6, 3}));
  // New values of the same colours: new pixels, no new colour.
  screen.retrace = 4;
  screen.graphics[50 * 320 + 60] = 1;
  tracker.Take(screen);
  EXPECT_TRUE(tracker.Change().pixels);
  EXPECT_FALSE(tracker.ColourChange().has_value());
}

// The cursor's half of its blink turns every 8 retraces, the characters' every 16.
TEST(ScreenTracker, InTextModeTheBlinkChangesTheViewOnlyWhereItShows) {
  ScreenTracker tracker;
  // Between retraces 7 and 8 the cursor's half turns, as 7 / 8 = 0 and 8 / 8 = 1, while the
  // characters' half stays, as 7 / 16 and 8 / 16 are both 0.
  ScreenState screen = Text(7);
  tracker.Take(screen);
  screen.retrace = 8;
  screen.blink = BlinkPhaseAt(8);
  tracker.Take(screen);
  EXPECT_TRUE(tracker.Change().blink);
  EXPECT_TRUE(tracker.Change().textView);  // the cursor goes off
  EXPECT_TRUE(tracker.Change().picture);
  // The cursor goes away in the Take at retrace 16, so that the Take at 24 compares two screens
  // that both lack it. The characters' half is 1 at both, as 16 / 16 = 24 / 16 = 1 in whole
  // numbers.
  screen.cursor.enabled = false;
  screen.retrace = 16;
  screen.blink = BlinkPhaseAt(16);
  tracker.Take(screen);
  screen.retrace = 24;  // only the disabled cursor's blink turns
  screen.blink = BlinkPhaseAt(24);
  tracker.Take(screen);
  EXPECT_TRUE(tracker.Change().blink);
  EXPECT_FALSE(tracker.Change().textView);
  EXPECT_FALSE(tracker.Change().picture);
}

}  // namespace
