// The recordings chosen from the settings by one table, and the captures' writer that any
// stream can take.
#include "host/outputs/recorders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/core/screen_picture.h"
#include "host/outputs/png_writer.h"

namespace fs = std::filesystem;

namespace {

// Checks which recorders the settings lead to, in what order, and that PNG bytes do not depend on
// where they are written. The table of cases goes through ParseSettings and then RecordersFor, and
// the kind of each recorder is read back with a dynamic_cast. The test of both recordings fills a
// Settings by hand instead. The PNG test encodes the same pixels once to a memory stream and once
// to a file.
struct RecordingCase {
  const char* record;  // ROTDEMO_RECORD
  bool animation;
  bool captures;
};

class RecordersForTest : public testing::TestWithParam<RecordingCase> {};

TEST_P(RecordersForTest, EachFormOfTheSettingGetsItsRecorder) {
  const RecordingCase& c = GetParam();
  const SettingsOutcome outcome = ParseSettings({{"ROTDEMO_RECORD", c.record}});
  ASSERT_TRUE(outcome.settings);
  const auto recorders = RecordersFor(*outcome.settings, RecordingTargets{});
  ASSERT_EQ(recorders.size(), (c.animation ? 1u : 0u) + (c.captures ? 1u : 0u));
  // The case with an empty setting ends here, because front() must not be called on an empty
  // vector.
  if (recorders.empty()) return;
  EXPECT_EQ(dynamic_cast<AnimationRecorder*>(recorders.front().get()) != nullptr, c.animation);
  EXPECT_EQ(dynamic_cast<CaptureRecorder*>(recorders.front().get()) != nullptr, c.captures);
}

INSTANTIATE_TEST_SUITE_P(Forms, RecordersForTest,
                         testing::Values(RecordingCase{"", false, false},
                                         RecordingCase{"frames", false, true},
                                         RecordingCase{"run.GIF", true, false},
                                         RecordingCase{"gif", false, true}));

TEST(RecordersFor, BothRecordingsRunAnimationFirst) {
  Settings settings;
  settings.recordFolder = "frames";
  settings.recordAnimation = "run.gif";
  const auto recorders = RecordersFor(settings, RecordingTargets{});
  ASSERT_EQ(recorders.size(), 2u);
  EXPECT_NE(dynamic_cast<AnimationRecorder*>(recorders[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<CaptureRecorder*>(recorders[1].get()), nullptr);
}

std::string FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PngWriter, AStreamGetsTheVeryBytesOfTheCaptureFile) {
  std::vector<uint8_t> pixels(kGraphicsWidth * kGraphicsHeight);
  // The cast wraps the value to a byte: i = 7 gives 13, and i = 138 gives 256, stored as 0.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 13 / 7);
  DacPalette palette{};
  // The first two components both stay within 0 to 63: i = 255 gives 63 and 63.
  for (int i = 0; i < 256; ++i) palette[i] = DacColour{uint8_t(i % 64), uint8_t(i / 4), 7};

  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* memory = open_memstream(&buffer, &size);
  ASSERT_NE(memory, nullptr);
  std::string error;
  ASSERT_TRUE(
      WriteIndexedPngTo(memory, kGraphicsWidth, kGraphicsHeight, pixels.data(), palette, error))
      << error;
  // The stream must be closed before buffer and size are read, since open_memstream settles them
  // only on a flush or close. The buffer then belongs to the caller, who frees it.
  std::fclose(memory);
  const std::string streamed(buffer, size);
  std::free(buffer);

  char pattern[] = "/tmp/rotdemo_png_test_XXXXXX";
  const fs::path folder = mkdtemp(pattern);
  ASSERT_TRUE(WriteIndexedPng(folder / "000001.png", kGraphicsWidth, kGraphicsHeight, pixels.data(),
                              palette, error))
      << error;
  const std::string written = FileBytes(folder / "000001.png");
  fs::remove_all(folder);
  // A PNG signature alone is 8 bytes, so this rules out two equal but empty results.
  EXPECT_GT(streamed.size(), 8u);
  EXPECT_EQ(streamed, written);
}

}  // namespace
