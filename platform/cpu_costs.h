// The cost of each operation of the program on the two period PCs, in one table. Every figure,
// its source and, where the manuals give a range, the value chosen and why: docs/cpu-model.md.
// The rule for a range is its midpoint, rounded down, unless the manual gives the exact figure
// for the operands used.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The operations that have a cost of their own.
enum class CpuOp : uint8_t {
  // The numeric coprocessor.
  kFpuLoadInteger,    // FILD m16int: a loop variable or an angle into the coprocessor
  kFpuLoadSingle,     // FLD m32real: a table entry
  kFpuLoadExtended,   // FLD m80real: an extended variable or constant
  kFpuLoadPi,         // FLDPI
  kFpuMultiply,       // FMUL ST, ST(i)
  kFpuAdd,            // FADD ST, ST(i)
  kFpuSubtract,       // FSUB ST, ST(i)
  kFpuDivide,         // FDIV ST, ST(i)
  kFpuSine,           // FSIN
  kFpuCosine,         // FCOS
  kFpuStoreInteger,   // FISTP m32int: the rounding to a 32-bit integer
  kFpuStoreSingle,    // FSTP m32real: the rounding to single precision
  kFpuStoreExtended,  // FSTP m80real
  // The integer unit.
  kMultiply320,    // IMUL r32, r/m32, 320
  kShift,          // SHL r32, imm8
  kAdd,            // ADD or SUB r32, r32 or imm
  kCompareBranch,  // CMP r32, imm and a conditional jump not taken
  kMemoryRead,     // MOV r8, m8 (or r16, m16): the source pixel, a table byte
  kMemoryWrite,    // MOV m8, r8: a pixel into the screen buffer
  kLoopStep,       // INC, CMP and the jump taken back to the loop's top
  // 32-bit stores of REP STOSD and moves of REP MOVSD, one per dword, in main memory and to
  // the video memory on the period bus.
  kStoreDword,
  kMoveDword,
  kVideoStoreDword,
  // Platform calls.
  kInterrupt,          // INT n and IRET around a BIOS service, with its dispatch
  kPortIn,             // IN AL, DX
  kPortOut,            // OUT DX, AL (or AX)
  kPortOutStringByte,  // one byte of REP OUTSB
  kDosCall,            // a call of the runtime that goes through INT 21h
  kDiskAccess,         // the disk's seek and rotation before a file's first read
  kDiskByte,           // one byte read from the disk
  kCount
};

constexpr std::size_t kCpuOpCount = static_cast<std::size_t>(CpuOp::kCount);

// What a period PC's buses and disk give, beside its processor.
struct PeriodBus {
  uint64_t clockHz;
  uint64_t videoBytesPerSecond;  // 32-bit writes to the VGA's memory
  uint64_t diskBytesPerSecond;   // sustained reads of a file
  uint64_t diskAccessUs;         // average seek and half a rotation
};

// i386DX at 33 MHz with an i387DX, a 16-bit ISA VGA, an IDE disk of 1991.
constexpr PeriodBus k386Dx33Bus{33'000'000, 5'000'000, 1'000'000, 20'000};
// i486DX2 at 66 MHz (33 MHz bus), a VESA local bus VGA, an IDE disk of 1993.
constexpr PeriodBus k486Dx2_66Bus{66'000'000, 20'000'000, 2'000'000, 12'000};

constexpr uint32_t CyclesFor(const PeriodBus& bus, uint64_t bytes, uint64_t bytesPerSecond) {
  return static_cast<uint32_t>((bus.clockHz * bytes + bytesPerSecond / 2) / bytesPerSecond);
}

struct OpCost {
  CpuOp op;
  uint32_t on386;  // i386DX + i387DX clocks
  uint32_t on486;  // i486DX2 clocks
};

constexpr OpCost kOpCosts[] = {
    {CpuOp::kFpuLoadInteger, 63, 14},   // FILD m16int: 61-65, 13-16
    {CpuOp::kFpuLoadSingle, 20, 3},     // FLD m32real
    {CpuOp::kFpuLoadExtended, 44, 6},   // FLD m80real
    {CpuOp::kFpuLoadPi, 40, 8},         // FLDPI
    {CpuOp::kFpuMultiply, 51, 16},      // FMUL ST, ST(i): 46-57, 16
    {CpuOp::kFpuAdd, 28, 14},           // FADD ST, ST(i): 23-34, 8-20
    {CpuOp::kFpuSubtract, 31, 14},      // FSUB ST, ST(i): 26-37, 8-20
    {CpuOp::kFpuDivide, 89, 73},        // FDIV ST, ST(i): 88-91, 73
    {CpuOp::kFpuSine, 446, 305},        // FSIN: 122-771, 257-354
    {CpuOp::kFpuCosine, 447, 305},      // FCOS: 123-772, 257-354
    {CpuOp::kFpuStoreInteger, 86, 31},  // FISTP m32int: 79-93, 28-34
    {CpuOp::kFpuStoreSingle, 44, 7},    // FSTP m32real
    {CpuOp::kFpuStoreExtended, 53, 6},  // FSTP m80real
    {CpuOp::kMultiply320, 15, 19},      // IMUL early out: 6 or 10 + max(ceil(log2 320), 3)
    {CpuOp::kShift, 3, 2},              // SHL r32, imm8
    {CpuOp::kAdd, 2, 1},                // ADD r32, r32
    {CpuOp::kCompareBranch, 5, 2},      // CMP r32, imm (2, 1) + Jcc not taken (3, 1)
    {CpuOp::kMemoryRead, 4, 1},         // MOV r8, m8
    {CpuOp::kMemoryWrite, 2, 1},        // MOV m8, r8
    {CpuOp::kLoopStep, 12, 5},          // INC (2, 1) + CMP (2, 1) + Jcc taken (7 + 1, 3)
    {CpuOp::kStoreDword, 5, 4},         // REP STOSD: 5 + 5n, 7 + 4n
    {CpuOp::kMoveDword, 4, 3},          // REP MOVSD: 8 + 4n, 12 + 3n
    // A move into the VGA's memory waits for the bus: 4 bytes at the card's speed.
    {CpuOp::kVideoStoreDword, CyclesFor(k386Dx33Bus, 4, k386Dx33Bus.videoBytesPerSecond),
     CyclesFor(k486Dx2_66Bus, 4, k486Dx2_66Bus.videoBytesPerSecond)},
    {CpuOp::kInterrupt, 219, 125},      // INT n + IRET (37 + 22, 30 + 15) + 40 instructions
    {CpuOp::kPortIn, 13, 14},           // IN AL, DX
    {CpuOp::kPortOut, 11, 16},          // OUT DX, AL
    {CpuOp::kPortOutStringByte, 5, 5},  // REP OUTSB: 12 + 5n, 17 + 5n
    {CpuOp::kDosCall, 459, 245},        // INT 21h + IRET + 100 instructions of DOS
    {CpuOp::kDiskAccess,
     static_cast<uint32_t>(k386Dx33Bus.clockHz / 1'000'000 * k386Dx33Bus.diskAccessUs),
     static_cast<uint32_t>(k486Dx2_66Bus.clockHz / 1'000'000 * k486Dx2_66Bus.diskAccessUs)},
    {CpuOp::kDiskByte, CyclesFor(k386Dx33Bus, 1, k386Dx33Bus.diskBytesPerSecond),
     CyclesFor(k486Dx2_66Bus, 1, k486Dx2_66Bus.diskBytesPerSecond)},
};
static_assert(std::size(kOpCosts) == kCpuOpCount, "every operation has its cost");

// Both models' costs of an operation in one word, the i386DX's in the low half (cycle_meter.h).
constexpr std::array<uint64_t, kCpuOpCount> PackedCosts() {
  std::array<uint64_t, kCpuOpCount> packed{};
  for (std::size_t i = 0; i < kCpuOpCount; ++i) {
    if (static_cast<std::size_t>(kOpCosts[i].op) != i) throw "the table is out of order";
    packed[i] = uint64_t{kOpCosts[i].on486} << 32 | kOpCosts[i].on386;
  }
  return packed;
}

inline constexpr std::array<uint64_t, kCpuOpCount> kPackedCosts = PackedCosts();
