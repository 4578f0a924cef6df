/*
 * Checks DrawText by drawing into memory and comparing the whole 320 by 200 frame with one built
 * from the lines that should appear. The fixture installs a made-up font whose glyphs show their
 * own code, so a wrong character or a shifted cell changes the frame. RomFont and DrawTarget are
 * shared globals, so each test sets both before it draws. The table-driven tests repaint the
 * background before each case, because ink stays in the target. The last test uses the ROM font
 * and works out its expected pixels straight from the glyph bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/font.h"
#include "graphics/graphics.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/text.h"
#include "tests/support/test_machine.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr uint32_t kTargetBytes = 64000;
// With the 64,000 bytes of the target the block comes to 65,024 bytes, which still fits the 16-bit
// size that GetMem is given. A guard of more than 1,535 bytes would wrap in that cast.
constexpr uint16_t kGuardBytes = 1024;
// Neither the ink nor the background, so a stray write of either value shows in the guard.
constexpr uint8_t kGuard = 0xEE;
constexpr uint8_t kBackground = 7;
constexpr uint8_t kInk = 12;
constexpr FarPtr kTestFont{0x5000, 0};

// A font that shows which code sits in a cell: row 0 full, row 1 the code's bits, rows 2 to 7
// only the outer pixels (81h). The space is blank.
std::vector<uint8_t> TestGlyph(uint8_t code) {
  if (code == ' ') return std::vector<uint8_t>(8, 0);
  return {0xFF, code, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81};
}

using Frame = std::vector<uint8_t>;

// One line as the test expects it: its text, left column and top row.
struct Line {
  std::string text;
  int left;
  int top;
};

// A fresh machine with the test font as RomFont and a DrawTarget in a heap block whose last
// 1,024 bytes are a guard that nothing may touch.
class DrawTextTest : public ::testing::Test {
 protected:
  DrawTextTest() {
    uint8_t* font = MemoryAt(kTestFont, 2048);
    for (int code = 0; code < 256; ++code) {
      const std::vector<uint8_t> glyph = TestGlyph(static_cast<uint8_t>(code));
      std::copy(glyph.begin(), glyph.end(), font + 8 * code);
    }
    RomFont = kTestFont;
    block_ = GetMem(static_cast<uint16_t>(kTargetBytes + kGuardBytes));
    uint8_t* bytes = MemoryAt(block_, kTargetBytes + kGuardBytes);
    std::fill(bytes, bytes + kTargetBytes, kBackground);
    std::fill(bytes + kTargetBytes, bytes + kTargetBytes + kGuardBytes, kGuard);
    SetDrawTarget(block_);
  }

  Frame Target() {
    const uint8_t* bytes = MemoryAt(block_, kTargetBytes);
    return Frame(bytes, bytes + kTargetBytes);
  }

  bool GuardIntact() {
    const uint8_t* guard = MemoryAt(block_, kTargetBytes + kGuardBytes) + kTargetBytes;
    return std::all_of(guard, guard + kGuardBytes, [](uint8_t b) { return b == kGuard; });
  }

  // The frame that the lines give on the background, each glyph stamped with its set pixels
  // only and cut at the target's edges.
  static Frame Expected(const std::vector<Line>& lines) {
    Frame frame(kTargetBytes, kBackground);
    for (const Line& line : lines) {
      for (size_t i = 0; i < line.text.size(); ++i) {
        const std::vector<uint8_t> glyph = TestGlyph(static_cast<uint8_t>(line.text[i]));
        for (int row = 0; row < 8; ++row) {
          for (int column = 0; column < 8; ++column) {
            const int x = line.left + 8 * static_cast<int>(i) + column;
            const int y = line.top + row;
            // Cuts only at the right and bottom edges, so an expected line needs a left column and
            // a top row of 0 or more; a negative x would land in the row above.
            if (x >= kWidth || y >= kHeight) continue;
            if ((glyph[row] >> (7 - column)) & 1) frame[y * kWidth + x] = kInk;
          }
        }
      }
    }
    return frame;
  }

  // The top rows and left/right columns of the ink, for a readable failure.
  static std::string Describe(const Frame& frame) {
    std::string out;
    for (int y = 0; y < kHeight; ++y) {
      int first = -1, last = -1;
      for (int x = 0; x < kWidth; ++x) {
        if (frame[y * kWidth + x] != kBackground) {
          if (first < 0) first = x;
          last = x;
        }
      }
      // A row is reported only where the pixel above its first inked column is background, so runs
      // of similar rows shrink to one entry. A lone 'a' at 0, 0 gives rows 0 and 2: row 1 starts
      // at column 1 under the full row 0, while row 2 starts at column 0, which row 1 (61h) leaves
      // empty.
      if (first >= 0 && (y == 0 || out.empty() || frame[(y - 1) * kWidth + first] == kBackground)) {
        out += "row " + std::to_string(y) + ": " + std::to_string(first) + ".." +
               std::to_string(last) + "; ";
      }
    }
    return out;
  }

  TestMachine pc_;
  FarPtr block_{};
};

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// x and y go to DrawText as they stand, negative values included. An empty list of lines means
// that the frame must stay all background.
struct LayoutCase {
  const char* name;
  int16_t x;
  int16_t y;
  std::string text;
  std::vector<Line> lines;
};

}  // namespace

TEST_F(DrawTextTest, PlacesCentresAndBreaksLines) {
  const std::string a34 = Repeat('a', 34);
  // A line holds (320 - x) / 8 cells, so x = 10 gives 38; a centred line holds 40. Its left column
  // is (320 - 8 * length) / 2: 34 characters start at 24, and 5 at 140. The space dropped at a
  // break does not count, but a second one before it does, so 31 characters start at 36. With x =
  // 10 a negative y gives row 96 even for 100 characters, although centred texts of 80 to 119
  // characters start at 92.
  const LayoutCase cases[] = {
      {"the demonstration's caption", -1, 191, "AVEC table", {{"AVEC table", 120, 191}}},
      {"a full centred line", -1, -1, Repeat('w', 40), {{Repeat('w', 40), 0, 96}}},
      {"45 characters without a space, by the whole length",
       -1,
       -1,
       Repeat('x', 45),
       {{Repeat('x', 40), 0, 96}, {Repeat('x', 5), 140, 104}}},
      {"a negative y beside a non-negative x",
       10,
       -3,
       Repeat('b', 100),
       {{Repeat('b', 38), 10, 96}, {Repeat('b', 38), 10, 104}, {Repeat('b', 24), 10, 112}}},
      {"a break at the last space up to position 40, the space dropped",
       -1,
       -1,
       a34 + " " + Repeat('c', 10),
       {{a34, 24, 96}, {Repeat('c', 10), 120, 104}}},
      {"a word ending at position 40 with a space after it goes to the next line",
       -1,
       0,
       Repeat('a', 30) + " " + Repeat('b', 9) + " cc",
       {{Repeat('a', 30), 40, 0}, {Repeat('b', 9) + " cc", 112, 8}}},
      {"two spaces at a break: one stays and counts in the centring",
       -1,
       0,
       Repeat('a', 30) + "  " + Repeat('b', 10),
       {{Repeat('a', 30) + " ", 36, 0}, {Repeat('b', 10), 120, 8}}},
      {"a space at position 1 is no break",
       -1,
       0,
       Repeat(' ', 1) + Repeat('a', 44),
       {{Repeat(' ', 1) + Repeat('a', 39), 0, 0}, {Repeat('a', 5), 140, 8}}},
      {"position 41 is not looked at for the break, but a space there is dropped",
       -1,
       0,
       Repeat('a', 40) + " bbb",
       {{Repeat('a', 40), 0, 0}, {"bbb", 148, 8}}},
      {"the cells right of x for x of 0 or more",
       0,
       20,
       Repeat('y', 45),
       {{Repeat('y', 40), 0, 20}, {Repeat('y', 5), 0, 28}}},
      {"x = 312 leaves one cell", 312, 0, "ab", {{"a", 312, 0}, {"b", 312, 8}}},
      {"a space takes a cell and draws nothing", 16, 50, "a b", {{"a b", 16, 50}}},
      {"an empty text draws nothing", -1, -1, "", {}},
      {"a text longer than 255 characters is cut to 255",
       -1,
       -1,
       Repeat('z', 300),
       {{Repeat('z', 40), 0, 76},
        {Repeat('z', 40), 0, 84},
        {Repeat('z', 40), 0, 92},
        {Repeat('z', 40), 0, 100},
        {Repeat('z', 40), 0, 108},
        {Repeat('z', 40), 0, 116},
        {Repeat('z', 15), 100, 124}}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::fill_n(MemoryAt(block_, kTargetBytes), kTargetBytes, kBackground);
    DrawText(c.x, c.y, c.text, kInk);
    const Frame actual = Target();
    const Frame expected = Expected(c.lines);
    // Compared as one boolean so that a failure prints the short description instead of the
    // frame's bytes.
    EXPECT_TRUE(actual == expected)
        << "drawn:    " << Describe(actual) << "\nexpected: " << Describe(expected);
  }
}

TEST_F(DrawTextTest, PutsACentredTextByItsLength) {
  struct Case {
    size_t length;
    int top;
  };
  // The top follows from the length alone, not from the number of lines drawn: 96 up to 79
  // characters, then 4 rows higher for each further full 40. So 41 characters take two lines yet
  // start at 96, 80 start at 92, and 255, with six full forties, start at 96 - 5 * 4 = 76.
  const Case cases[] = {{1, 96},   {39, 96},  {40, 96},  {41, 96},  {79, 96},
                        {80, 92},  {119, 92}, {120, 88}, {159, 88}, {160, 84},
                        {199, 84}, {200, 80}, {239, 80}, {240, 76}, {255, 76}};
  for (const Case& c : cases) {
    std::fill_n(MemoryAt(block_, kTargetBytes), kTargetBytes, kBackground);
    DrawText(-1, -1, Repeat('q', c.length), kInk);
    const Frame frame = Target();
    int firstInkedRow = -1;
    // Row 0 of the test glyph is full, so the first row with ink is the top row of the text.
    for (int y = 0; y < kHeight && firstInkedRow < 0; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (frame[y * kWidth + x] == kInk) {
          firstInkedRow = y;
          break;
        }
      }
    }
    EXPECT_EQ(firstInkedRow, c.top) << "length " << c.length;
  }
}

TEST_F(DrawTextTest, WritesOnlyTheSetPixelsOfAGlyphRow) {
  DrawText(0, 0, "A", kInk);  // rows 2 to 7 of the test glyph are 81h
  const Frame frame = Target();
  for (int row = 2; row < 8; ++row) {
    EXPECT_EQ(frame[row * kWidth + 0], kInk) << "row " << row;
    EXPECT_EQ(frame[row * kWidth + 7], kInk) << "row " << row;
    for (int column = 1; column < 7; ++column) {
      EXPECT_EQ(frame[row * kWidth + column], kBackground) << "row " << row << " col " << column;
    }
  }
}

TEST_F(DrawTextTest, ClipsAtTheEdgesAndWritesNothingOutsideTheTarget) {
  const std::string caption = "AVEC";
  // At x = 313, 316 and 319 no whole cell fits, yet each line still takes one character, cut at
  // the right edge. A pixel written past that edge would land in the next row and spoil the frame;
  // the first rows below 199 would fall at byte 64,000 onwards, in the guard.
  const LayoutCase cases[] = {
      {"x = 313: one cell per line, its last pixel cut",
       313,
       0,
       "ab",
       {{"a", 313, 0}, {"b", 313, 8}}},
      {"x = 319: one column of each cell", 319, 0, "ab", {{"a", 319, 0}, {"b", 319, 8}}},
      {"x = 320: nothing", 320, 0, "ab", {}},
      {"x = 32767: nothing", 32767, 0, "ab", {}},
      {"y = 195: the top five rows", -1, 195, caption, {{caption, 144, 195}}},
      {"y = 199: the top row", -1, 199, caption, {{caption, 144, 199}}},
      {"y = 200: nothing", -1, 200, caption, {}},
      {"y = 32767: nothing", 0, 32767, caption, {}},
      {"a long text at the bottom",
       -1,
       190,
       Repeat('m', 255),
       {{Repeat('m', 40), 0, 190}, {Repeat('m', 40), 0, 198}}},
      {"one character per line from x = 316 down past the bottom",
       316,
       180,
       Repeat('k', 10),
       {{"k", 316, 180}, {"k", 316, 188}, {"k", 316, 196}}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::fill_n(MemoryAt(block_, kTargetBytes), kTargetBytes, kBackground);
    DrawText(c.x, c.y, c.text, kInk);
    EXPECT_TRUE(Target() == Expected(c.lines)) << "drawn: " << Describe(Target());
    // The guard is filled only once, in the constructor, so damage from one case keeps failing in
    // the cases after it.
    EXPECT_TRUE(GuardIntact());
  }
}

TEST(DrawTextCaptions, DrawsTheDemonstrationsCaptionsInTheRomFont) {
  struct Case {
    const char* utf8;
    int left;
  };
  const Case cases[] = {
      {"sans table précalculée", 72}, {"AVEC table", 120}, {"table + optimisation", 80}};
  TestMachine pc;
  // RomFont may still point at the fixture's test font from an earlier test; this sets it to the
  // font in the video ROM.
  InitFont();
  const FarPtr target{0x2000, 0};
  SetDrawTarget(target);
  for (const Case& c : cases) {
    // After the conversion each character is one byte, which the centring counts on: 22 characters
    // give (320 - 176) / 2 = 72, while the same caption has 24 bytes in UTF-8.
    const Text caption = Cp437(c.utf8);
    std::fill_n(MemoryAt(target, kTargetBytes), kTargetBytes, 0);
    DrawText(-1, 191, caption, 15);
    const uint8_t* frame = MemoryAt(target, kTargetBytes);
    const uint8_t* font = MemoryAt(RomFont, 2048);
    int mismatches = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // Division rounds toward zero, so the seven columns left of the text also give cell 0; the
        // comparison of x with c.left below keeps them out.
        const int cell = (x - c.left) / 8;
        bool set = false;
        if (y >= 191 && y < 199 && x >= c.left && cell < static_cast<int>(caption.size())) {
          const uint8_t code = static_cast<uint8_t>(caption[cell]);
          set = (font[8 * code + (y - 191)] >> (7 - (x - c.left) % 8)) & 1;
        }
        if (frame[y * kWidth + x] != (set ? 15 : 0)) ++mismatches;
      }
    }
    EXPECT_EQ(mismatches, 0) << c.utf8;
  }
}
