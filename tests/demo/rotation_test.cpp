// The trigonometric tables and the three renderers: where each source pixel lands at the
// right angles, the diagonals and the angles whose half-way positions tell the renderers
// apart, what they drop at the screen's top and bottom, and what they leave alone.
#include "demo/rotation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "demo/soft_extended.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "tests/support/test_machine.h"

namespace {

constexpr int kColumns = 320;
constexpr int kRows = 200;
constexpr int kPinnedColumn = 160;
constexpr int kPinnedRow = 100;
constexpr uint8_t kUntouched = 0xFF;  // never a value of the test pictures (1 to 100)
constexpr int kNobody = -1;

struct Renderer {
  const char* name;
  void (*render)();
};

const Renderer kNoTable{"RotateNoTable", RotateNoTable};
const Renderer kWithTable{"RotateWithTable", RotateWithTable};
const Renderer kOptimised{"RotateOptimised", RotateOptimised};
const Renderer kAllRenderers[] = {kNoTable, kWithTable, kOptimised};

struct SourcePixel {
  int x = 0;
  int y = 0;
};

// For every screen position, the source pixel (100y + x) that was drawn there last, or
// kNobody. Rendering twice, once with each pixel's row + 1 and once with its column + 1 as
// its colour, identifies the winner of every position, because which pixel wins does not
// depend on the colours.
class LandingMap {
 public:
  explicit LandingMap(std::vector<int> owners) : owners_(std::move(owners)) {}

  int OwnerAt(int column, int row) const { return owners_[row * kColumns + column]; }
  const std::vector<int>& owners() const { return owners_; }

  // The position where a source pixel is seen, if it is seen at all.
  bool Find(SourcePixel pixel, int& column, int& row) const {
    const auto it = std::find(owners_.begin(), owners_.end(), pixel.y * 100 + pixel.x);
    if (it == owners_.end()) return false;
    const auto position = static_cast<int>(it - owners_.begin());
    column = position % kColumns;
    row = position / kColumns;
    return true;
  }

 private:
  std::vector<int> owners_;
};

class RotationTest : public ::testing::Test {
 protected:
  RotationTest() {
    ScreenBuffer = GetMem(kScreenBufferBytes);
    SourceImage = GetMem(kSourceImageBytes);
    BuildTrigTables();
  }

  template <typename ColourOf>
  void PaintSource(ColourOf colourOf) {
    uint8_t* source = MemoryAt(SourceImage, kSourceImageBytes);
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 100; ++x) source[y * 100 + x] = colourOf(x, y);
    }
  }

  std::vector<uint8_t> RenderAt(const Renderer& renderer, uint16_t angle) {
    uint8_t* screen = MemoryAt(ScreenBuffer, kScreenBufferBytes);
    std::fill(screen, screen + kScreenBufferBytes, kUntouched);
    CurrentAngle = angle;
    renderer.render();
    return std::vector<uint8_t>(screen, screen + kScreenBufferBytes);
  }

  LandingMap Land(const Renderer& renderer, uint16_t angle) {
    PaintSource([](int, int y) { return static_cast<uint8_t>(y + 1); });
    const std::vector<uint8_t> rows = RenderAt(renderer, angle);
    PaintSource([](int x, int) { return static_cast<uint8_t>(x + 1); });
    const std::vector<uint8_t> columns = RenderAt(renderer, angle);
    std::vector<int> owners(kScreenBufferBytes, kNobody);
    for (uint32_t i = 0; i < kScreenBufferBytes; ++i) {
      EXPECT_EQ(rows[i] == kUntouched, columns[i] == kUntouched) << "position " << i;
      if (rows[i] != kUntouched) owners[i] = (rows[i] - 1) * 100 + (columns[i] - 1);
    }
    return LandingMap(std::move(owners));
  }

 private:
  TestMachine pc_;
};

TEST_F(RotationTest, TablesHoldTheExactValuesAtTheSpecialAngles) {
  struct Case {
    const char* table;
    int degrees;
    float expected;
  };
  const Case cases[] = {
      {"cos", 0, 1.0f},  {"cos", 60, 0.5f}, {"cos", 180, -1.0f}, {"sin", 0, 0.0f},
      {"sin", 30, 0.5f}, {"sin", 90, 1.0f}, {"sin", 270, -1.0f},
  };
  for (const Case& c : cases) {
    const float actual = std::string(c.table) == "cos" ? CosTable[c.degrees] : SinTable[c.degrees];
    EXPECT_EQ(actual, c.expected) << c.table << " " << c.degrees;
  }
}

// Independent of the arithmetic the tables are built with: the C library's long double cosine
// and sine of the angle i * pi / 180 in extended precision (exact in any long double of 64
// bits or more), rounded to single precision.
TEST_F(RotationTest, TablesAgreeWithTheLibraryExtendedSineAndCosine) {
  if (std::numeric_limits<long double>::digits < 64) {
    GTEST_SKIP() << "this C library's long double is narrower than the extended format";
  }
  for (int i = 0; i < kTrigTableEntries; ++i) {
    const soft::Extended angle =
        soft::Divide(soft::Multiply(soft::FromInteger(i), soft::kPi), soft::FromInteger(180));
    const long double radians =
        std::ldexp(static_cast<long double>(angle.significand), angle.exponent);
    EXPECT_EQ(CosTable[i], static_cast<float>(std::cos(radians))) << i;
    EXPECT_EQ(SinTable[i], static_cast<float>(std::sin(radians))) << i;
  }
}

struct RightAngleCase {
  uint16_t angle;
  int (*column)(int x, int y);
  int (*row)(int x, int y);
};

const RightAngleCase kRightAngles[] = {
    {0, [](int x, int) { return kPinnedColumn + x; }, [](int, int y) { return kPinnedRow + y; }},
    {90, [](int, int y) { return kPinnedColumn - y; }, [](int x, int) { return kPinnedRow + x; }},
    {180, [](int x, int) { return kPinnedColumn - x; }, [](int, int y) { return kPinnedRow - y; }},
    {270, [](int, int y) { return kPinnedColumn + y; }, [](int x, int) { return kPinnedRow - x; }},
};

// At the right angles every source pixel is drawn, each on a screen pixel of its own, and
// every other screen pixel keeps what it held.
TEST_F(RotationTest, RightAnglesDrawEveryPixelOnItsOwnScreenPixel) {
  for (const Renderer& renderer : kAllRenderers) {
    for (const RightAngleCase& c : kRightAngles) {
      std::vector<int> expected(kScreenBufferBytes, kNobody);
      for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x)
          expected[c.row(x, y) * kColumns + c.column(x, y)] = y * 100 + x;
      }
      EXPECT_EQ(Land(renderer, c.angle).owners(), expected) << renderer.name << " at " << c.angle;
    }
  }
}

struct PixelCase {
  const Renderer* renderer;
  uint16_t angle;
  SourcePixel source;
  int column;
  int row;
};

// A pixel that lands where a later one lands too is hidden by it: then it must be seen
// nowhere, and the position must belong to a pixel that comes after it in the loop order.
void ExpectLandsAt(const LandingMap& map, const PixelCase& c) {
  const std::string where = std::string(c.renderer->name) + " at " + std::to_string(c.angle) +
                            " pixel " + std::to_string(c.source.x) + "," +
                            std::to_string(c.source.y);
  int column = 0;
  int row = 0;
  if (map.Find(c.source, column, row)) {
    EXPECT_EQ(column, c.column) << where;
    EXPECT_EQ(row, c.row) << where;
  } else {
    EXPECT_GT(map.OwnerAt(c.column, c.row), c.source.y * 100 + c.source.x) << where;
  }
}

// The half-way positions: the tables hold exactly 0.5 at 30 and 60 degrees and the tie goes
// to the even integer; the first renderer's cut angle gives a sine or cosine just off 0.5;
// the optimised renderer rounds each product on its own.
TEST_F(RotationTest, HalfWayPositionsSeparateTheRenderers) {
  const PixelCase cases[] = {
      {&kNoTable, 30, {1, 1}, 160, 101},
      {&kWithTable, 30, {1, 1}, 160, 101},
      {&kOptimised, 30, {1, 1}, 161, 101},
      {&kNoTable, 60, {0, 3}, 157, 101},
      {&kWithTable, 60, {0, 3}, 157, 102},
      {&kOptimised, 60, {0, 3}, 157, 102},
      // sin 30 just above 0.5 against 0.5 exactly: 0.5 goes to the even 0
      {&kNoTable, 30, {1, 0}, 161, 101},
      {&kWithTable, 30, {1, 0}, 161, 100},
      {&kOptimised, 30, {1, 0}, 161, 100},
      // cos 60 just below 0.5 against 0.5 exactly: 3.5 goes to the even 4
      {&kNoTable, 60, {7, 0}, 163, 106},
      {&kWithTable, 60, {7, 0}, 164, 106},
      {&kOptimised, 60, {7, 0}, 164, 106},
      // the angle's cut to 40 bits moves these (with the full angle: 161,101 and 164,102)
      {&kNoTable, 330, {0, 1}, 160, 101},
      {&kNoTable, 300, {0, 5}, 164, 103},
  };
  for (const PixelCase& c : cases) ExpectLandsAt(Land(*c.renderer, c.angle), c);
}

// Which source pixels, by x + y, are seen on a screen row.
std::vector<int> DiagonalsOnRow(const LandingMap& map, int row) {
  std::vector<int> sums;
  for (int column = 0; column < kColumns; ++column) {
    const int owner = map.OwnerAt(column, row);
    if (owner != kNobody) sums.push_back(owner / 100 + owner % 100);
  }
  std::sort(sums.begin(), sums.end());
  sums.erase(std::unique(sums.begin(), sums.end()), sums.end());
  return sums;
}

int LargestDiagonalSeen(const LandingMap& map) {
  int largest = -1;
  for (int owner : map.owners()) {
    if (owner != kNobody) largest = std::max(largest, owner / 100 + owner % 100);
  }
  return largest;
}

// At 45 degrees the pixels with x + y >= 141 would fall below row 199.
TEST_F(RotationTest, At45DegreesThePixelsPastTheBottomRowAreDropped) {
  const LandingMap map = Land(kWithTable, 45);
  EXPECT_EQ(LargestDiagonalSeen(map), 140);
  const std::vector<int> lastRow = DiagonalsOnRow(map, kRows - 1);
  EXPECT_NE(std::find(lastRow.begin(), lastRow.end(), 140), lastRow.end());
}

// At 225 degrees P is negative for the pixels with x + y >= 143 (above row 0); those with
// x + y = 142 land on row 0 and are drawn, every one of them.
TEST_F(RotationTest, At225DegreesThePixelsAboveTheTopRowAreDropped) {
  const LandingMap map = Land(kWithTable, 225);
  EXPECT_EQ(LargestDiagonalSeen(map), 142);
  for (int x = 43; x < 100; ++x) {
    int column = 0;
    int row = -1;
    EXPECT_TRUE(map.Find({x, 142 - x}, column, row)) << x;
    EXPECT_EQ(row, 0) << x;
  }
}

// Wherever a pixel is seen, it is within rounding of the exact turn: half a pixel for the
// renderers that round the coordinates (a hair more at the ties), one pixel for the one that
// rounds each product. Catches a swapped sine, a wrong sign or a wrong angle at any angle.
TEST_F(RotationTest, EveryDrawnPixelLiesWithinRoundingOfTheExactTurn) {
  struct Case {
    const Renderer* renderer;
    int angleStep;
    double tolerance;
  };
  const Case cases[] = {
      {&kNoTable, 23, 0.5 + 1e-9}, {&kWithTable, 1, 0.5 + 1e-6}, {&kOptimised, 1, 1.0 + 1e-6}};
  for (const Case& c : cases) {
    for (int angle = 0; angle < kTrigTableEntries; angle += c.angleStep) {
      const LandingMap map = Land(*c.renderer, static_cast<uint16_t>(angle));
      const double radians = angle * M_PI / 180;
      int drawn = 0;
      for (int position = 0; position < static_cast<int>(kScreenBufferBytes); ++position) {
        const int owner = map.owners()[position];
        if (owner == kNobody) continue;
        ++drawn;
        const int x = owner % 100;
        const int y = owner / 100;
        const double column = x * std::cos(radians) - y * std::sin(radians) + kPinnedColumn;
        const double row = x * std::sin(radians) + y * std::cos(radians) + kPinnedRow;
        ASSERT_LE(std::abs(position % kColumns - column), c.tolerance)
            << c.renderer->name << " at " << angle << " pixel " << x << "," << y;
        ASSERT_LE(std::abs(position / kColumns - row), c.tolerance)
            << c.renderer->name << " at " << angle << " pixel " << x << "," << y;
      }
      // Overlaps hide some pixels (the most at 45 degrees with the optimised renderer), but
      // never most of the 10,000.
      EXPECT_GT(drawn, 4000) << c.renderer->name << " at " << angle;
    }
  }
}

TEST_F(RotationTest, AnAngleBeyond359ReadsTheTablesAtThatAngleModulo360) {
  for (const Renderer* renderer : {&kWithTable, &kOptimised}) {
    PaintSource([](int x, int y) { return static_cast<uint8_t>((x * 3 + y * 7) % 100 + 1); });
    EXPECT_EQ(RenderAt(*renderer, 400), RenderAt(*renderer, 40)) << renderer->name;
  }
}

}  // namespace
