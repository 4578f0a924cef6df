// Every screen of every renderer at every angle, byte for byte, against the hashes recorded
// once from the x87 build: whichever extended arithmetic this build uses, on whatever CPU, must
// draw exactly those screens. ROTDEMO_WRITE_SCREEN_HASHES=1 records them again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "demo/extended.h"
#include "demo/rotation.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "tests/support/test_machine.h"

namespace {

const char* const kHashFile = ROTDEMO_SOURCE_DIR "/tests/demo/screen_hashes.txt";

uint64_t Fnv1a(const uint8_t* bytes, size_t size) {
  uint64_t hash = 0xcbf29ce484222325;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3;
  return hash;
}

std::string HashText(uint64_t hash) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// "RotateNoTable 17" -> "0123456789abcdef"
std::map<std::string, std::string> ReadHashes() {
  std::map<std::string, std::string> hashes;
  std::ifstream file(kHashFile);
  std::string renderer;
  std::string angle;
  std::string hash;
  while (file >> renderer >> angle >> hash) hashes[renderer + " " + angle] = hash;
  return hashes;
}

// Builds the tables and draws every screen, each compared with its recorded hash (or, when
// recording, written down).
void ExpectEveryScreenRecorded() {
  TestMachine pc;
  ScreenBuffer = GetMem(kScreenBufferBytes);
  SourceImage = GetMem(kSourceImageBytes);
  uint8_t* source = MemoryAt(SourceImage, kSourceImageBytes);
  for (uint32_t i = 0; i < kSourceImageBytes; ++i)
    source[i] = static_cast<uint8_t>(i * 7 % 251 + 1);
  BuildTrigTables();
  uint8_t* screen = MemoryAt(ScreenBuffer, kScreenBufferBytes);

  const struct {
    const char* name;
    void (*render)();
  } renderers[] = {{"RotateNoTable", RotateNoTable},
                   {"RotateWithTable", RotateWithTable},
                   {"RotateOptimised", RotateOptimised}};
  const bool record = std::getenv("ROTDEMO_WRITE_SCREEN_HASHES") != nullptr;
  const std::map<std::string, std::string> expected =
      record ? std::map<std::string, std::string>{} : ReadHashes();
  ASSERT_TRUE(record || expected.size() == 3 * kTrigTableEntries) << kHashFile;
  std::ostringstream recorded;
  for (const auto& renderer : renderers) {
    for (int angle = 0; angle < kTrigTableEntries; ++angle) {
      std::fill(screen, screen + kScreenBufferBytes, 0xFF);
      CurrentAngle = static_cast<uint16_t>(angle);
      renderer.render();
      const std::string key = std::string(renderer.name) + " " + std::to_string(angle);
      const std::string hash = HashText(Fnv1a(screen, kScreenBufferBytes));
      recorded << key << " " << hash << "\n";
      if (!record) {
        EXPECT_EQ(hash, expected.at(key)) << key;
      }
    }
  }
  if (record) std::ofstream(kHashFile) << recorded.str();
}

TEST(ScreensTest, EveryScreenOfEveryRendererAtEveryAngleIsTheRecordedOne) {
  ExpectEveryScreenRecorded();
}

#if ROTDEMO_HAS_X87 && !defined(ROTDEMO_SOFT_EXTENDED)

// A caller that has set the x87 to a narrower precision or another rounding (as some runtimes
// and libraries do) gets the same tables and screens, and its control word back.
TEST(ScreensTest, TheX87PrecisionAndRoundingTheCallerSetChangeNoScreen) {
  const uint16_t initial = x87::ControlWord();
  const struct {
    const char* name;
    uint16_t precisionAndRounding;
  } cases[] = {{"53-bit precision", 0x0200}, {"rounding toward zero", 0x0F00}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto callers =
        static_cast<uint16_t>((initial & ~x87::kPrecisionAndRounding) | c.precisionAndRounding);
    x87::SetControlWord(callers);
    ExpectEveryScreenRecorded();
    const uint16_t after = x87::ControlWord();
    x87::SetControlWord(initial);
    EXPECT_EQ(after, callers);
  }
}

#endif

}  // namespace
