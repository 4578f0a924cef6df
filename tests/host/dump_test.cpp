// The dump of ROTDEMO_DUMP: the machine's end state as JSON, read back with a JSON parser.
#include "host/outputs/dump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/core/phase_costs.h"
#include "platform/text.h"
#include "tests/host/hosted_run.h"

namespace {

using nlohmann::json;

// The dump as main writes it at the end of a run.
MachineDump EndDump(Machine& machine, int exitCode) {
  // The screen and the waiting keys are read from the machine as it stands at the call, so call
  // this after the run. The exit code is passed in because it comes from the run's outcome; tests
  // without one pass 0.
  return DumpOf(ScreenStateOf(machine), machine.keyboardBios().Waiting(), exitCode);
}

// Writes straight into text memory, so the cursor stays where it was. Nothing is clipped: text
// that passes column 79 goes on in the next row, and the caller must keep it on the screen.
void PutText(int row, int column, const Text& text, uint8_t attribute) {
  uint8_t* screen = MemoryAt(kTextScreen, kTextScreenBytes);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A cell is two bytes, character then attribute: row 2, column 78 is cell 238, at bytes 476
    // and 477.
    const std::size_t cell = static_cast<std::size_t>(row * 80 + column) + i;
    screen[cell * 2] = static_cast<uint8_t>(text[i]);
    screen[cell * 2 + 1] = attribute;
  }
}

TEST(DumpTest, HoldsTheEndStateOfTheMachine) {
  HostedMachine hosted;
  const RunOutcome outcome = hosted.Run([] {
    for (int i = 0; i < 3; ++i) WaitForRetraceStart();
    PutText(0, 0, Cp437("Erreur é"), 0x0C);
    // These two characters fill the last cells of the row, and JSON must escape both.
    PutText(2, 78, Text("\"\\", 2), 0x8F);
    // The explicit length keeps the zero byte, which would otherwise end the literal.
    PutText(4, 0, Text("\0\x01", 2), 0x07);
    PokeByte(FarPtr{kBiosDataSegment, kBdaCursorColumn}, 5);
    PokeByte(FarPtr{kBiosDataSegment, kBdaCursorRow}, 2);
    // The program never reads these keys, so they are still waiting at the end. Each is dumped as
    // character then scan code: 0x1E is 30 and 0x48 is 72.
    CurrentMachine().keyboardBios().Type('a', 0x1E);
    CurrentMachine().keyboardBios().Type(0, 0x48);
    Halt(7);
  });
  ASSERT_EQ(outcome.exitCode, 7);
  const json dump = json::parse(DumpJson(EndDump(hosted.machine(), outcome.exitCode)));
  EXPECT_EQ(dump["exit_code"], 7);
  EXPECT_EQ(dump["retraces"], 3);
  EXPECT_EQ(dump["video_mode"], 3);
  EXPECT_EQ(dump["keyboard_buffer"], json::parse("[[97, 30], [0, 72]]"));
  // Column first, then row, as poked above.
  EXPECT_EQ(dump["cursor"], json::parse("[5, 2]"));
  ASSERT_EQ(dump["text_rows"].size(), 25u);
  ASSERT_EQ(dump["text_attrs"].size(), 25u);
  for (int row = 0; row < 25; ++row) {
    const std::string text = dump["text_rows"][row];
    std::string expected;
    for (int column = 0; column < 80; ++column) {
      // The expected text comes from the machine's memory, not from the dump. A zero byte must
      // show as a space, so that each row keeps 80 characters.
      const uint8_t byte = hosted.machine().memory().Byte(0xB8000 + (row * 80 + column) * 2);
      expected += byte == 0 ? std::string(" ") : Utf8FromCp437(std::string(1, char(byte)));
    }
    EXPECT_EQ(text, expected) << row;
    ASSERT_EQ(dump["text_attrs"][row].size(), 80u);
    for (int column = 0; column < 80; ++column) {
      EXPECT_EQ(dump["text_attrs"][row][column],
                hosted.machine().memory().Byte(0xB8000 + (row * 80 + column) * 2 + 1));
    }
  }
  const std::string row0 = dump["text_rows"][0];
  // Nine bytes for eight characters, since é takes two in UTF-8.
  EXPECT_EQ(row0.substr(0, 9), "Erreur é");
  const std::string row2 = dump["text_rows"][2];
  EXPECT_EQ(row2.substr(78), "\"\\");
  const std::string row4 = dump["text_rows"][4];
  // The zero byte gives a one-byte space and byte 1 gives ☺, three bytes in UTF-8.
  EXPECT_EQ(row4.substr(0, 4), " ☺");
  EXPECT_EQ(dump["text_attrs"][2][79], 0x8F);
}

TEST(DumpTest, VideoModeIsTheModeNumber) {
  HostedMachine hosted;
  hosted.Run([] {
    SetVideoMode(0x13);
    Halt(0);
  });
  const json dump = json::parse(DumpJson(EndDump(hosted.machine(), 0)));
  // 0x13 in decimal.
  EXPECT_EQ(dump["video_mode"], 19);
  EXPECT_EQ(dump["keyboard_buffer"], json::array());
}

TEST(DumpTest, JsonStringsEscapeQuotesBackslashesAndControlCharacters) {
  struct EscapeCase {
    std::string utf8;
    std::string json;
  };
  const EscapeCase cases[] = {
      {"plain", "\"plain\""}, {"a\"b", "\"a\\\"b\""},
      {"a\\b", "\"a\\\\b\""}, {std::string("\0\x1f\n", 3), "\"\\u0000\\u001f\\u000a\""},
      {"é└", "\"é└\""},
  };
  for (const EscapeCase& c : cases) {
    EXPECT_EQ(JsonString(c.utf8), c.json);
    // Checks the table itself: each expected text must be valid JSON for its string.
    EXPECT_EQ(json::parse(c.json).get<std::string>(), c.utf8);
  }
}

// Each phase on one object, its parts by name in the order of the parts; on the host model no
// parts at all.
TEST(DumpTest, PhasesListWhatEachPhaseCostByOperation) {
  HostedMachine hosted;
  MachineDump dump = EndDump(hosted.machine(), 0);
  EXPECT_EQ(json::parse(DumpJson(dump)).at("phases"), json::array());
  PhaseCost priced;
  priced.caption = "AVEC table";
  priced.firstRetrace = 1423;
  priced.lastRetrace = 2109;
  priced.frames = 49;
  priced.framesPerSecond = 5.006;
  // Every part gets an entry, so those left at zero, such as FSIN, are still listed. The host
  // phase below leaves this empty and gets an empty object.
  priced.cyclesByPart.assign(kCostPartCount, 0);
  priced.cyclesByPart[static_cast<std::size_t>(CostPart::kMultiply)] = 300;
  priced.cyclesByPart[static_cast<std::size_t>(CostPart::kWaits)] = 20;
  priced.cycles = 320;
  PhaseCost host;
  host.caption = "sans table précalculée";
  dump.phases = {priced, host};
  const json phases = json::parse(DumpJson(dump)).at("phases");
  ASSERT_EQ(phases.size(), 2u);
  EXPECT_EQ(phases[0].at("caption"), "AVEC table");
  EXPECT_EQ(phases[0].at("first_retrace"), 1423);
  EXPECT_EQ(phases[0].at("last_retrace"), 2109);
  EXPECT_EQ(phases[0].at("frames"), 49);
  // 5.006 is rounded to two decimals.
  EXPECT_EQ(phases[0].at("frames_per_second"), 5.01);
  EXPECT_EQ(phases[0].at("cycles"), 320);
  const json& parts = phases[0].at("cycles_by_operation");
  ASSERT_EQ(parts.size(), kCostPartCount);
  EXPECT_EQ(parts.at("FMUL"), 300);
  EXPECT_EQ(parts.at("waits"), 20);
  EXPECT_EQ(parts.at("FSIN"), 0);
  EXPECT_EQ(phases[1].at("cycles"), 0);
  EXPECT_EQ(phases[1].at("cycles_by_operation"), json::object());
}

TEST(DumpTest, IsWrittenToItsFileOrRefusedWithTheReason) {
  HostedMachine hosted;
  const MachineDump dump = EndDump(hosted.machine(), 0);
  // mkdtemp writes the folder's name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/rotdemo_dump_test_XXXXXX";
  const std::filesystem::path folder = mkdtemp(pattern);
  std::string error;
  ASSERT_TRUE(WriteDump({folder / "run.json"}, dump, error)) << error;
  std::ifstream in(folder / "run.json");
  std::stringstream written;
  written << in.rdbuf();
  EXPECT_EQ(written.str(), DumpJson(dump));
  // The parent folder does not exist, so the file cannot be created, and the error must name its
  // path.
  EXPECT_FALSE(WriteDump({folder / "missing" / "run.json"}, dump, error));
  EXPECT_NE(error.find("missing/run.json"), std::string::npos) << error;
  std::filesystem::remove_all(folder);
}

}  // namespace
