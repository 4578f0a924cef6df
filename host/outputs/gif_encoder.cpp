#include "host/outputs/gif_encoder.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kApplicationLabel = 0xFF;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kColourTableOf256 = 0x87;  // a table is there, of 2^(7+1) entries
constexpr uint8_t kDoNotDispose = 1 << 2;    // the next image draws over this one
constexpr int kMaxCodeBits = 12;
constexpr int kMaxCode = (1 << kMaxCodeBits) - 1;
constexpr std::size_t kMaxSubBlock = 255;

// The LZW string table: each string is a known string's code and one more pixel, found by
// hashing the pair (open addressing; the table has room for every code and more).
class StringTable {
 public:
  StringTable() : slots_(kSlots) { Clear(); }
  void Clear() { std::fill(slots_.begin(), slots_.end(), Slot{}); }
  // The code of prefix followed by pixel, or -1.
  int Find(int prefix, uint8_t pixel) const {
    const uint32_t key = Key(prefix, pixel);
    for (std::size_t at = Hash(key);; at = (at + 1) % kSlots) {
      if (slots_[at].code < 0) return -1;
      if (slots_[at].key == key) return slots_[at].code;
    }
  }
  void Add(int prefix, uint8_t pixel, int code) {
    const uint32_t key = Key(prefix, pixel);
    std::size_t at = Hash(key);
    while (slots_[at].code >= 0) at = (at + 1) % kSlots;
    slots_[at] = {key, code};
  }

 private:
  static constexpr std::size_t kSlots = 8191;  // prime, about twice the codes
  struct Slot {
    uint32_t key = 0;
    int code = -1;
  };
  static uint32_t Key(int prefix, uint8_t pixel) {
    return (static_cast<uint32_t>(prefix) << 8) | pixel;
  }
  static std::size_t Hash(uint32_t key) { return (key * 2654435761u) % kSlots; }
  std::vector<Slot> slots_;
};

// Codes packed least significant bit first, in sub-blocks of at most 255 bytes.
class CodeWriter {
 public:
  explicit CodeWriter(std::vector<uint8_t>& out) : out_(out) {}
  void Put(int code, int bits) {
    buffer_ |= static_cast<uint32_t>(code) << filled_;
    filled_ += bits;
    while (filled_ >= 8) {
      PutByte(static_cast<uint8_t>(buffer_ & 0xFF));
      buffer_ >>= 8;
      filled_ -= 8;
    }
  }
  void Finish() {
    if (filled_ > 0) PutByte(static_cast<uint8_t>(buffer_ & 0xFF));
    buffer_ = 0;
    filled_ = 0;
    EndBlock();
    out_.push_back(0);  // the block terminator
  }

 private:
  void PutByte(uint8_t byte) {
    block_.push_back(byte);
    if (block_.size() == kMaxSubBlock) EndBlock();
  }
  void EndBlock() {
    if (block_.empty()) return;
    out_.push_back(static_cast<uint8_t>(block_.size()));
    out_.insert(out_.end(), block_.begin(), block_.end());
    block_.clear();
  }
  std::vector<uint8_t>& out_;
  std::vector<uint8_t> block_;
  uint32_t buffer_ = 0;
  int filled_ = 0;
};

// The smallest code size the format allows for these pixels: their highest index must be a code
// (2 at least).
int MinimumCodeSize(std::span<const uint8_t> pixels) {
  const uint8_t highest = pixels.empty() ? 0 : *std::max_element(pixels.begin(), pixels.end());
  int bits = 2;
  while ((1 << bits) <= highest) ++bits;
  return bits;
}

enum class WhenFull { kClear, kKeep };

// The codes of pixels, in sub-blocks, appended to out; true when the string table filled.
bool EncodeLzw(std::span<const uint8_t> pixels, int minimumCodeSize, WhenFull whenFull,
               std::vector<uint8_t>& out) {
  const int clearCode = 1 << minimumCodeSize;
  const int endCode = clearCode + 1;
  CodeWriter codes(out);
  StringTable table;
  int bits = minimumCodeSize + 1;
  int lastCode = endCode;  // the highest code given so far
  bool filled = false;
  codes.Put(clearCode, bits);
  if (!pixels.empty()) {
    int prefix = pixels[0];
    for (std::size_t i = 1; i < pixels.size(); ++i) {
      const uint8_t pixel = pixels[i];
      const int found = table.Find(prefix, pixel);
      if (found >= 0) {
        prefix = found;
        continue;
      }
      codes.Put(prefix, bits);
      const int known = prefix;
      prefix = pixel;
      if (lastCode == kMaxCode) continue;  // a full table kept as it is
      table.Add(known, pixel, ++lastCode);
      if (lastCode >= (1 << bits) && bits < kMaxCodeBits) ++bits;
      if (lastCode == kMaxCode) {
        filled = true;
        if (whenFull == WhenFull::kClear) {
          codes.Put(clearCode, bits);
          table.Clear();
          bits = minimumCodeSize + 1;
          lastCode = endCode;
        }
      }
    }
    codes.Put(prefix, bits);
  }
  codes.Put(endCode, bits);
  codes.Finish();
  return filled;
}

}  // namespace

void GifEncoder::PutWord(uint16_t word) {
  pending_.push_back(static_cast<uint8_t>(word & 0xFF));
  pending_.push_back(static_cast<uint8_t>(word >> 8));
}

void GifEncoder::PutPalette(const GifPalette& palette) {
  for (const Rgb& colour : palette) {
    pending_.insert(pending_.end(), {colour.red, colour.green, colour.blue});
  }
}

void GifEncoder::Flush() {
  sink_(pending_);
  pending_.clear();
}

void GifEncoder::PutScreen(int width, int height, const GifPalette& global) {
  for (const char c : std::string_view("GIF89a")) pending_.push_back(static_cast<uint8_t>(c));
  PutWord(static_cast<uint16_t>(width));
  PutWord(static_cast<uint16_t>(height));
  // A global table of 256 colours, 8 bits of colour resolution, not sorted; background 0, no
  // aspect ratio.
  pending_.insert(pending_.end(), {0xF7, 0, 0});
  PutPalette(global);
  Flush();
}

void GifEncoder::PutLoopForEver() {
  pending_.insert(pending_.end(), {kExtensionIntroducer, kApplicationLabel, 11});
  for (const char c : std::string_view("NETSCAPE2.0")) pending_.push_back(static_cast<uint8_t>(c));
  pending_.insert(pending_.end(), {3, 1, 0, 0, 0});  // sub-block 1: loop count 0, for ever
  Flush();
}

void GifEncoder::PutImage(const GifImageArea& area, std::span<const uint8_t> pixels,
                          uint16_t delayCs, const GifPalette* local) {
  pending_.insert(pending_.end(), {kExtensionIntroducer, kGraphicControlLabel, 4, kDoNotDispose});
  PutWord(delayCs);
  // No transparent colour (its index byte 0xFF, as giflib writes it); the block's end.
  pending_.insert(pending_.end(), {0xFF, 0});
  pending_.push_back(kImageSeparator);
  PutWord(static_cast<uint16_t>(area.left));
  PutWord(static_cast<uint16_t>(area.top));
  PutWord(static_cast<uint16_t>(area.width));
  PutWord(static_cast<uint16_t>(area.height));
  pending_.push_back(local ? kColourTableOf256 : 0);
  if (local) PutPalette(*local);
  PutLzw(pixels);
  Flush();
}

void GifEncoder::PutEnd() {
  pending_.push_back(kTrailer);
  Flush();
}

// The format's LZW: codes growing from one bit more than the pixels need up to 12. When the
// string table fills, the usual choice is to clear it at once; keeping it as it is and coding the
// rest with the strings it knows is often shorter (a rotating picture repeats itself), so both are
// made and the shorter kept. Decoders read both: a full table is only no longer added to.
void GifEncoder::PutLzw(std::span<const uint8_t> pixels) {
  const int minimumCodeSize = MinimumCodeSize(pixels);
  pending_.push_back(static_cast<uint8_t>(minimumCodeSize));
  const std::size_t start = pending_.size();
  const bool filled = EncodeLzw(pixels, minimumCodeSize, WhenFull::kClear, pending_);
  if (!filled) return;  // both ways would be the same
  scratch_.clear();
  EncodeLzw(pixels, minimumCodeSize, WhenFull::kKeep, scratch_);
  if (scratch_.size() < pending_.size() - start) {
    pending_.resize(start);
    pending_.insert(pending_.end(), scratch_.begin(), scratch_.end());
  }
}
