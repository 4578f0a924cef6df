// The buffered byte reader: its eager fills, its end, its zeros, its buffer size and its
// low-memory report.
#include "image/byte_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/reports.h"
#include "platform/dos.h"
#include "platform/dos_files.h"
#include "tests/image/pcx_fixture.h"
#include "tests/support/test_machine.h"

namespace {

// Runs the reader over a file of known bytes and watches it from three sides: the bytes it
// returns, the file position, which shows when it fills its buffer, and the free memory, which
// shows what the buffer takes and gives back. The fixture's Start must come first in a test, as it
// writes the file, builds the machine and opens ImageFile. ReaderOpen then takes the buffer and
// fills it, ReaderNextByte hands out bytes, and ReaderClose releases the memory.
std::string Trimmed(std::string row) {
  // For a row of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // row is erased.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// Values run from 1 to 251, so a 0 from the reader can only mean that it has no more data. The
// period of 251 does not divide the 1,000-byte buffer: byte 1000 is 248 where byte 0 is 1, so a
// stale buffer shows.
Bytes CountingBytes(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i % 251 + 1);  // never 0
  return bytes;
}

class ByteReaderTest : public ::testing::Test {
 protected:
  // A machine whose free memory is freeBytes, with DATA.BIN (size bytes) open as the ImageFile.
  TestMachine& Start(std::size_t size, uint32_t freeBytes) {
    data = CountingBytes(size);
    folder.Write("DATA.BIN", data);
    MachineConfig config = InFolder(folder.path());
    config.freeMemoryBytes = freeBytes;
    pc.reset();  // the old machine uninstalls itself first
    pc = std::make_unique<TestMachine>(config);
    StartLoaderUnits();
    SetFileMode(0);
    // The last argument makes a record one byte long, so the positions the tests compare are byte
    // counts.
    OpenFile(ImageFile, "DATA.BIN", 1);
    return *pc;
  }
  TempFolder folder;
  Bytes data;
  std::unique_ptr<TestMachine> pc;
};

struct FillCase {
  int32_t endPosition;
  // (calls made so far, file position then): where the eager fills leave the file.
  std::vector<std::pair<int, int32_t>> positions;
};

TEST_F(ByteReaderTest, FillsEagerlyInBufferSizedChunksUpToTheEnd) {
  const FillCase cases[] = {
      {300, {{0, 300}, {299, 300}, {300, 300}}},
      {2000, {{0, 1000}, {999, 1000}, {1000, 2000}, {2000, 2000}}},
      {2500, {{0, 1000}, {1000, 2000}, {1999, 2000}, {2000, 2500}, {2500, 2500}}},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.endPosition);
    Start(3000, 1000);  // the buffer takes all 1,000 free bytes
    ReaderOpen(c.endPosition);
    std::size_t checkpoint = 0;
    // The position is looked at before the next call. With an end of 2000 it is 1000 after 999
    // calls and 2000 after 1000: the call that hands out the last buffered byte also refills. The
    // loop runs four calls past the end, which must give 0.
    for (int call = 0; call <= c.endPosition + 3; ++call) {
      if (checkpoint < c.positions.size() && c.positions[checkpoint].first == call) {
        EXPECT_EQ(FilePos(ImageFile), c.positions[checkpoint].second) << "after call " << call;
        ++checkpoint;
      }
      const uint8_t expected = call < c.endPosition ? data[call] : 0;
      ASSERT_EQ(ReaderNextByte(), expected) << "call " << call + 1;
    }
    // Without this a checkpoint that was never reached would go unnoticed.
    EXPECT_EQ(checkpoint, c.positions.size());
    ReaderClose();
    EXPECT_EQ(MemAvail(), 1000u);
  }
}

TEST_F(ByteReaderTest, NegativeEndReadsToTheEndOfTheFile) {
  Start(300, 1000);
  ReaderOpen(-1);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(ReaderNextByte(), data[i]) << i;
  EXPECT_EQ(ReaderNextByte(), 0);
  EXPECT_EQ(FilePos(ImageFile), 300);
}

TEST_F(ByteReaderTest, EndAtOrBeforeThePositionReadsNothing) {
  for (int32_t end : {100, 50, 0}) {
    Start(3000, 1000);
    // Moves the file to position 100, so the three ends lie at it or before it. The reader starts
    // from there and does not rewind.
    BlockRead(ImageFile, FarPtr{0x9000, 0}, 100);
    ReaderOpen(end);
    EXPECT_EQ(FilePos(ImageFile), 100) << end;
    EXPECT_EQ(ReaderNextByte(), 0) << end;
    ReaderClose();
  }
}

TEST_F(ByteReaderTest, EmptyFileTakesNoBufferAndGivesZeros) {
  Start(0, 1000);
  ReaderOpen(-1);
  EXPECT_EQ(MemAvail(), 1000u);
  EXPECT_EQ(ReaderNextByte(), 0);
  EXPECT_EQ(ReaderNextByte(), 0);
  ReaderClose();
  EXPECT_EQ(MemAvail(), 1000u);
}

TEST_F(ByteReaderTest, BufferIsCappedAt65535Bytes) {
  Start(70000, kMaxFreeMemory);
  ReaderOpen(-1);
  EXPECT_EQ(FilePos(ImageFile), 65535);
  EXPECT_LT(MemAvail(), kMaxFreeMemory - 65535 + 16);
  for (int i = 0; i < 65535; ++i) ReaderNextByte();
  // The call that used up the first 65,535 bytes has already fetched the other 4,465.
  EXPECT_EQ(FilePos(ImageFile), 70000);
  // This byte is 65535 % 251 + 1 = 25; the old start of the buffer would give 1.
  EXPECT_EQ(ReaderNextByte(), data[65535]);
  ReaderClose();
  EXPECT_EQ(MemAvail(), kMaxFreeMemory);
}

TEST_F(ByteReaderTest, BufferIsCappedByTheFileSize) {
  Start(300, 5000);
  ReaderOpen(-1);
  // 304 is 300 rounded up to a multiple of 8, the most the buffer may cost.
  EXPECT_GE(MemAvail(), 5000u - 304);
  ReaderClose();
}

TEST_F(ByteReaderTest, EndBeyondTheFileIsTheRuntimeStopAtTheShortRead) {
  TestMachine& machine = Start(300, 1000);
  ReaderOpen(500);  // the first fill takes the whole 300-byte file
  // The 300th call empties the buffer and at once tries to fill towards 500, so the stop comes
  // within that call and not at a 301st.
  EXPECT_EQ(machine.Run([] {
    for (int i = 0; i < 300; ++i) ReaderNextByte();
  }),
            100);
  EXPECT_EQ(machine.standardOutput(), "Runtime error 100.\r\n");
}

TEST_F(ByteReaderTest, TooLittleFreeMemoryIsReportedWithWhatIsMissing) {
  TestMachine& machine = Start(3000, 200);
  EXPECT_EQ(machine.Run([] { ReaderOpen(-1); }), 1);
  EXPECT_EQ(Trimmed(machine.TextRow(0)),
            "Erreur lors de l'allouage du tampon de lecture dans le fichier :");
  EXPECT_EQ(Trimmed(machine.TextRow(1)), Cp437("└> Mémoire libre insuffisante."));
  // The least buffer is 256 bytes, and 256 - 200 = 56.
  EXPECT_EQ(Trimmed(machine.TextRow(2)), "(manque:56 octets)");
  EXPECT_EQ(FilePos(ImageFile), 0);  // nothing was read
}

TEST_F(ByteReaderTest, ExactlyTheLeastMemoryIsEnough) {
  TestMachine& machine = Start(3000, 256);
  // A result of -1, not the 1 of the low-memory report, shows that the open went through.
  EXPECT_EQ(machine.Run([] { ReaderOpen(-1); }), -1);
  EXPECT_EQ(FilePos(ImageFile), 256);
}

TEST_F(ByteReaderTest, ClosedReaderGivesZeros) {
  Start(300, 1000);
  ReaderOpen(-1);
  ReaderClose();
  EXPECT_EQ(ReaderNextByte(), 0);
  ReaderClose();  // a second close releases nothing twice
  EXPECT_EQ(MemAvail(), 1000u);
}

}  // namespace
