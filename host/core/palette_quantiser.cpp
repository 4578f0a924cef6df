/*
 * Chooses a small palette for a picture and maps pixels onto a palette, comparing colours in
 * Oklab, where distance follows perceived difference better than in sRGB. ChoosePalette counts the
 * distinct colours, lets MedianCut divide them into boxes whose means become the first centres,
 * has Refine shift those centres, and converts them back to sRGB. MapToPalette is independent of
 * this and takes whatever palette it is given. Nothing is random, and the colours are sorted
 * first, so the order of the pixels does not affect the palette.
 */
#include "host/core/palette_quantiser.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

using Lab = std::array<float, 3>;

constexpr int kRefinements = 12;  // k-means rounds at most; most pictures settle in fewer

// sRGB's transfer function, a table of its 256 levels in linear light.
const std::array<float, 256>& LinearLevels() {
  // Built on the first call and kept, so converting a pixel costs three lookups instead of three
  // powers.
  static const std::array<float, 256> levels = [] {
    std::array<float, 256> table{};
    for (int i = 0; i < 256; ++i) {
      const double v = i / 255.0;
      table[i] = static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return table;
  }();
  return levels;
}

uint8_t SrgbLevel(float linear) {
  // A mean taken in Oklab can fall slightly outside what sRGB can show; without the clamp the cast
  // to a byte could wrap. Linear 0.5 encodes to about 0.735 and becomes level 188.
  const double v = std::clamp(static_cast<double>(linear), 0.0, 1.0);
  const double encoded = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
  return static_cast<uint8_t>(std::lround(encoded * 255));
}

// The way back from Oklab(): the cubes undo its cube roots, and the last matrix leads to linear
// red, green and blue.
Rgb FromOklab(const Lab& lab) {
  const float l = lab[0] + 0.3963377774f * lab[1] + 0.2158037573f * lab[2];
  const float m = lab[0] - 0.1055613458f * lab[1] - 0.0638541728f * lab[2];
  const float s = lab[0] - 0.0894841775f * lab[1] - 1.2914855480f * lab[2];
  const float l3 = l * l * l;
  const float m3 = m * m * m;
  const float s3 = s * s * s;
  return {SrgbLevel(4.0767416621f * l3 - 3.3077115913f * m3 + 0.2309699292f * s3),
          SrgbLevel(-1.2684380046f * l3 + 2.6097574011f * m3 - 0.3413193965f * s3),
          SrgbLevel(-0.0041960863f * l3 - 0.7034186147f * m3 + 1.7076147010f * s3)};
}

// The squared distance, which ranks colours as the true one would and saves the root.
float Distance(const Lab& a, const Lab& b) {
  const float d0 = a[0] - b[0];
  const float d1 = a[1] - b[1];
  const float d2 = a[2] - b[2];
  return d0 * d0 + d1 * d1 + d2 * d2;
}

// The strict comparison gives a tie to the lower index. An empty palette yields 0.
std::size_t Nearest(const Lab& colour, std::span<const Lab> palette) {
  std::size_t best = 0;
  float bestDistance = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const float distance = Distance(colour, palette[i]);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

// The picture's distinct colours, each with how many pixels have it.
struct Colours {
  // The two vectors run in parallel: weight[i] belongs to lab[i].
  std::vector<Lab> lab;
  std::vector<double> weight;
};

Colours DistinctColours(std::span<const Rgb> pixels) {
  std::vector<uint32_t> packed(pixels.size());
  std::transform(pixels.begin(), pixels.end(), packed.begin(),
                 [](Rgb p) { return uint32_t{p.red} << 16 | uint32_t{p.green} << 8 | p.blue; });
  // Sorting brings equal colours together, so a single pass can count them: red, blue, red becomes
  // 0000FFh once and FF0000h twice.
  std::sort(packed.begin(), packed.end());
  Colours colours;
  for (std::size_t i = 0; i < packed.size();) {
    std::size_t end = i;
    while (end < packed.size() && packed[end] == packed[i]) ++end;
    const Rgb rgb{static_cast<uint8_t>(packed[i] >> 16), static_cast<uint8_t>(packed[i] >> 8),
                  static_cast<uint8_t>(packed[i])};
    colours.lab.push_back(Oklab(rgb));
    colours.weight.push_back(static_cast<double>(end - i));
    i = end;
  }
  return colours;
}

// A box of median cut: a range of the colours' order, its weighted mean and squared error.
struct Box {
  // begin and end are places in the order vector, end excluded, and not indices of colours. The
  // boxes never overlap and together cover the whole order.
  std::size_t begin = 0;
  std::size_t end = 0;
  Lab mean{};
  double error = 0;  // the sum of weight x squared distance to the mean
  int widestAxis = 0;
};

// Needs at least one colour in the range, as the mean divides by the total weight. The mean must
// be complete before the second pass can sum the squared deviations from it, axis by axis.
Box Measured(const Colours& colours, const std::vector<std::size_t>& order, std::size_t begin,
             std::size_t end) {
  Box box{begin, end, {}, 0, 0};
  double total = 0;
  std::array<double, 3> sum{};
  for (std::size_t i = begin; i < end; ++i) {
    const double w = colours.weight[order[i]];
    total += w;
    for (int c = 0; c < 3; ++c) sum[c] += w * colours.lab[order[i]][c];
  }
  std::array<double, 3> spread{};
  for (int c = 0; c < 3; ++c) box.mean[c] = static_cast<float>(sum[c] / total);
  for (std::size_t i = begin; i < end; ++i) {
    const double w = colours.weight[order[i]];
    for (int c = 0; c < 3; ++c) {
      const double d = colours.lab[order[i]][c] - box.mean[c];
      spread[c] += w * d * d;
    }
  }
  box.error = spread[0] + spread[1] + spread[2];
  box.widestAxis =
      static_cast<int>(std::max_element(spread.begin(), spread.end()) - spread.begin());
  return box;
}

// Splits box at the weighted median of its widest axis, into two boxes of at least one colour.
std::pair<Box, Box> Split(const Colours& colours, std::vector<std::size_t>& order, const Box& box) {
  const int axis = box.widestAxis;
  // Only this box's stretch of the order is rearranged, so the other boxes stay valid. Equal
  // values fall back on the index, because std::sort promises no order for ties.
  std::sort(order.begin() + static_cast<std::ptrdiff_t>(box.begin),
            order.begin() + static_cast<std::ptrdiff_t>(box.end),
            [&](std::size_t a, std::size_t b) {
              return colours.lab[a][axis] < colours.lab[b][axis] ||
                     (colours.lab[a][axis] == colours.lab[b][axis] && a < b);
            });
  double total = 0;
  for (std::size_t i = box.begin; i < box.end; ++i) total += colours.weight[order[i]];
  double below = 0;
  std::size_t cut = box.begin + 1;
  // Stops before the last colour so that the second box is never empty. Weights 5, 1, 2 are cut
  // after the first colour, since 5 is already half of 8; weights 1, 1, 6 are cut after the
  // second, though only 2 of 8 lie below.
  for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
    below += colours.weight[order[i]];
    cut = i + 1;
    if (below * 2 >= total) break;
  }
  return {Measured(colours, order, box.begin, cut), Measured(colours, order, cut, box.end)};
}

// Starts from one box over all colours and splits until there are count boxes. A picture with
// fewer distinct colours gives fewer means.
std::vector<Lab> MedianCut(const Colours& colours, std::size_t count) {
  std::vector<std::size_t> order(colours.lab.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::vector<Box> boxes{Measured(colours, order, 0, order.size())};
  while (boxes.size() < count) {
    // The box whose colours are furthest from its mean, weighted by their pixels.
    const auto widest =
        std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
          // A box of one colour cannot be split, so it ranks at -1, below any real error, and
          // comes up only when no other kind is left.
          return (a.end - a.begin < 2 ? -1.0 : a.error) < (b.end - b.begin < 2 ? -1.0 : b.error);
        });
    if (widest->end - widest->begin < 2) break;  // every box holds one colour
    const auto [first, second] = Split(colours, order, *widest);
    *widest = first;
    // Adding a box may reallocate the vector and invalidate widest, so the first half has to be
    // stored before this.
    boxes.push_back(second);
  }
  std::vector<Lab> means;
  for (const Box& box : boxes) means.push_back(box.mean);
  return means;
}

// Lloyd's rounds: each colour to its nearest centre, each centre to its colours' weighted mean
// (a centre left without colours stays where it is).
void Refine(const Colours& colours, std::vector<Lab>& centres) {
  // SIZE_MAX matches no centre, so the first round always counts as a change and the centres are
  // recomputed at least once.
  std::vector<std::size_t> assigned(colours.lab.size(), SIZE_MAX);
  for (int round = 0; round < kRefinements; ++round) {
    bool moved = false;
    for (std::size_t i = 0; i < colours.lab.size(); ++i) {
      const std::size_t nearest = Nearest(colours.lab[i], centres);
      moved = moved || nearest != assigned[i];
      assigned[i] = nearest;
    }
    // With the same assignment as last round, the means would come out the same too.
    if (!moved) return;
    // For each centre, three weighted sums and, in the last place, the total weight.
    std::vector<std::array<double, 4>> sums(centres.size(), {0, 0, 0, 0});
    for (std::size_t i = 0; i < colours.lab.size(); ++i) {
      const double w = colours.weight[i];
      for (int c = 0; c < 3; ++c) sums[assigned[i]][c] += w * colours.lab[i][c];
      sums[assigned[i]][3] += w;
    }
    for (std::size_t k = 0; k < centres.size(); ++k) {
      if (sums[k][3] == 0) continue;
      for (int c = 0; c < 3; ++c) centres[k][c] = static_cast<float>(sums[k][c] / sums[k][3]);
    }
  }
}

}  // namespace

// The matrices expect linear light, hence the table. White comes out as about (1, 0, 0), and greys
// stay near 0 on the last two axes.
std::array<float, 3> Oklab(Rgb colour) {
  const std::array<float, 256>& linear = LinearLevels();
  const float r = linear[colour.red];
  const float g = linear[colour.green];
  const float b = linear[colour.blue];
  const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
  const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
  const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

// count is an upper limit, and two close centres may still round to the same sRGB colour.
std::vector<Rgb> ChoosePalette(std::span<const Rgb> pixels, std::size_t count) {
  if (pixels.empty() || count == 0) return {};
  const Colours colours = DistinctColours(pixels);
  std::vector<Lab> centres = MedianCut(colours, count);
  Refine(colours, centres);
  std::vector<Rgb> palette;
  for (const Lab& centre : centres) palette.push_back(FromOklab(centre));
  return palette;
}

// The indices are bytes, so the palette must have no more than 256 colours. It is converted to
// Oklab once, ahead of the loop, as each pixel is compared with all of it.
std::vector<uint8_t> MapToPalette(std::span<const Rgb> pixels, std::span<const Rgb> palette) {
  std::vector<Lab> paletteLab;
  for (const Rgb colour : palette) paletteLab.push_back(Oklab(colour));
  std::vector<uint8_t> indices;
  indices.reserve(pixels.size());
  for (const Rgb pixel : pixels) {
    indices.push_back(static_cast<uint8_t>(Nearest(Oklab(pixel), paletteLab)));
  }
  return indices;
}
