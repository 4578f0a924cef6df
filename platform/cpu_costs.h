// The cost of each operation of the program on the period PCs, in one table with a column for
// each PC. Every figure, its source and, where the manuals give a range, the value chosen and
// why: docs/cpu-model.md. The rule for a range is its midpoint, rounded down, unless the manual
// gives the exact figure for the operands used.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

// The operations that have a cost of their own.
enum class CpuOp : uint8_t {
  // The numeric coprocessor.
  kFpuLoadInteger,    // FILD m16int: a loop variable, an angle or the constant 180
  kFpuLoadSingle,     // FLD m32real: a table entry
  kFpuLoadExtended,   // FLD m80real: an extended variable
  kFpuLoadPi,         // FLDPI
  kFpuMultiply,       // FMUL ST, ST(i): one factor a short integer or a single-precision entry
  kFpuAdd,            // FADD ST, ST(i)
  kFpuSubtract,       // FSUB ST, ST(i)
  kFpuDivide,         // FDIV ST, ST(i)
  kFpuSine,           // FSIN
  kFpuCosine,         // FCOS
  kFpuStoreInteger,   // FISTP m32int: the rounding to a 32-bit integer
  kFpuStoreSingle,    // FSTP m32real: the rounding to single precision
  kFpuStoreExtended,  // FSTP m80real
  // The integer unit.
  kMultiply320,    // IMUL r32, r/m32, 320: a row's offset on the screen
  kMultiply100,    // IMUL r32, r/m32, 100: a row's offset in the source picture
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

struct PeriodPcRow {
  std::string_view name;   // as ROTDEMO_CPU spells it
  std::string_view chips;  // what it stands for, as a person reads it (the readout)
  PeriodBus bus;
};

// The period PCs, one row each: the first is the program's default. Each is a column of
// kOpCosts below, in this order; pc/cpu_model.h adds the host to make the models' list.
constexpr PeriodPcRow kPeriodPcs[] = {
    // i386DX at 33 MHz with an i387DX, a 16-bit ISA VGA, an IDE disk of 1991.
    {"386dx-33", "i386DX-33 + i387DX", {33'000'000, 5'000'000, 1'000'000, 20'000}},
    // i486DX2 at 66 MHz (33 MHz bus), a VESA local bus VGA, an IDE disk of 1993.
    {"486dx2-66", "i486DX2-66", {66'000'000, 20'000'000, 2'000'000, 12'000}},
    // Pentium at 90 MHz (60 MHz bus), a PCI VGA, an enhanced IDE disk of 1995.
    {"pentium-90", "Pentium 90", {90'000'000, 30'000'000, 4'000'000, 10'000}},
};

constexpr std::size_t kPeriodPcCount = std::size(kPeriodPcs);

// A period PC: its row of kPeriodPcs, its column of kOpCosts. It has no names of its own, so
// that a new PC is its row alone; code names one by its ROTDEMO_CPU name (PeriodPcNamed).
enum class PeriodPc : uint8_t {};

constexpr PeriodPc PeriodPcAt(std::size_t column) { return static_cast<PeriodPc>(column); }

constexpr const PeriodPcRow& RowOf(PeriodPc pc) { return kPeriodPcs[static_cast<std::size_t>(pc)]; }

// The period PC of a name in the table, spelt as there; in a constant expression a name that
// is not there does not compile.
constexpr PeriodPc PeriodPcNamed(std::string_view name) {
  for (std::size_t column = 0; column < kPeriodPcCount; ++column) {
    if (kPeriodPcs[column].name == name) return PeriodPcAt(column);
  }
  throw std::invalid_argument("no period PC of that name");
}

constexpr const PeriodBus& BusOf(PeriodPc pc) { return RowOf(pc).bus; }

// Cycles for moving bytes at a rate, rounded to the nearest.
constexpr uint32_t CyclesFor(PeriodPc pc, uint64_t bytes, uint64_t bytesPerSecond) {
  return static_cast<uint32_t>((BusOf(pc).clockHz * bytes + bytesPerSecond / 2) / bytesPerSecond);
}

// One operation's cost on each period PC, for a column of the table.
using PeriodCosts = std::array<uint32_t, kPeriodPcCount>;

template <typename Figure>
constexpr PeriodCosts ForEachPc(Figure figure) {
  PeriodCosts costs{};
  for (std::size_t pc = 0; pc < kPeriodPcCount; ++pc) costs[pc] = figure(PeriodPcAt(pc));
  return costs;
}

struct OpCost {
  CpuOp op;
  PeriodCosts cycles;  // a column for each period PC, in the order of kPeriodPcs
};

constexpr OpCost kOpCosts[] = {
    {CpuOp::kFpuLoadInteger, {63, 14, 3}},   // FILD m16int: 61-65, 13-16, 3
    {CpuOp::kFpuLoadSingle, {20, 3, 1}},     // FLD m32real
    {CpuOp::kFpuLoadExtended, {44, 6, 3}},   // FLD m80real
    {CpuOp::kFpuLoadPi, {40, 8, 5}},         // FLDPI
    {CpuOp::kFpuMultiply, {40, 16, 3}},      // FMUL, a factor of 40 trailing zeros: 29-52
    {CpuOp::kFpuAdd, {28, 14, 3}},           // FADD ST, ST(i): 23-34, 8-20, 3
    {CpuOp::kFpuSubtract, {31, 14, 3}},      // FSUB ST, ST(i): 26-37, 8-20, 3
    {CpuOp::kFpuDivide, {89, 73, 39}},       // FDIV ST, ST(i): 88-91, 73, 39
    {CpuOp::kFpuSine, {446, 305, 82}},       // FSIN: 122-771, 257-354, 65-100
    {CpuOp::kFpuCosine, {447, 305, 82}},     // FCOS: 123-772, 257-354, 65-100
    {CpuOp::kFpuStoreInteger, {86, 31, 6}},  // FISTP m32int: 79-93, 28-34, 6
    {CpuOp::kFpuStoreSingle, {44, 7, 2}},    // FSTP m32real
    {CpuOp::kFpuStoreExtended, {53, 6, 3}},  // FSTP m80real
    {CpuOp::kMultiply320, {15, 19, 10}},     // IMUL early out: 6 or 10 + ceil(log2 320)
    {CpuOp::kMultiply100, {13, 17, 10}},     // IMUL early out: 6 or 10 + ceil(log2 100)
    {CpuOp::kShift, {3, 2, 1}},              // SHL r32, imm8
    {CpuOp::kAdd, {2, 1, 1}},                // ADD r32, r32
    {CpuOp::kCompareBranch, {5, 2, 2}},      // CMP r32, imm + Jcc not taken
    {CpuOp::kMemoryRead, {4, 1, 1}},         // MOV r8, m8
    {CpuOp::kMemoryWrite, {2, 1, 1}},        // MOV m8, r8
    {CpuOp::kLoopStep, {12, 5, 3}},          // INC + CMP + Jcc taken
    {CpuOp::kStoreDword, {5, 4, 1}},         // REP STOSD: 5 + 5n, 7 + 4n, 3 + n
    {CpuOp::kMoveDword, {4, 3, 1}},          // REP MOVSD: 5 + 4n, 12 + 3n, 13 + n
    // A move into the VGA's memory waits for the bus: 4 bytes at the card's speed.
    {CpuOp::kVideoStoreDword,
     ForEachPc([](PeriodPc pc) { return CyclesFor(pc, 4, BusOf(pc).videoBytesPerSecond); })},
    {CpuOp::kInterrupt, {219, 125, 64}},      // INT n + IRET + 40 instructions of BIOS
    {CpuOp::kPortIn, {13, 14, 7}},            // IN AL, DX
    {CpuOp::kPortOut, {11, 16, 12}},          // OUT DX, AL
    {CpuOp::kPortOutStringByte, {12, 5, 4}},  // REP OUTSB: 5 + 12n, 17 + 5n, 13 + 4n
    {CpuOp::kDosCall, {459, 245, 124}},       // INT 21h + IRET + 100 instructions of DOS
    {CpuOp::kDiskAccess, ForEachPc([](PeriodPc pc) {
       return static_cast<uint32_t>(BusOf(pc).clockHz / 1'000'000 * BusOf(pc).diskAccessUs);
     })},
    {CpuOp::kDiskByte,
     ForEachPc([](PeriodPc pc) { return CyclesFor(pc, 1, BusOf(pc).diskBytesPerSecond); })},
};
static_assert(std::size(kOpCosts) == kCpuOpCount, "every operation has its cost");

constexpr bool InOrder() {
  for (std::size_t i = 0; i < kCpuOpCount; ++i) {
    if (static_cast<std::size_t>(kOpCosts[i].op) != i) return false;
  }
  return true;
}
static_assert(InOrder(), "the table is in the order of CpuOp");

// A row written with a column too few leaves the last at 0: every operation costs something.
constexpr bool EveryColumnFilled() {
  for (const OpCost& cost : kOpCosts) {
    for (const uint32_t cycles : cost.cycles) {
      if (cycles == 0) return false;
    }
  }
  return true;
}
static_assert(EveryColumnFilled(), "every operation has a cost on every period PC");

constexpr uint32_t CostOf(CpuOp op, PeriodPc pc) {
  return kOpCosts[static_cast<std::size_t>(op)].cycles[static_cast<std::size_t>(pc)];
}

// The two figures of the table that move the rates most and that the sources do not agree on:
// on one period PC, one operation or two with the same figure, the figures the sources allow
// (ascending, the one chosen above among them) and where each comes from. The rates each gives
// are computed from the program's counts by tests/demo/contested_costs_test.cpp and stated in
// docs/cpu-model.md and the README, which that test compares.
struct SourcedFigure {
  uint32_t cycles;
  std::string_view source;
};

struct ContestedCost {
  std::string_view instruction;  // as the docs name it
  std::string_view pc;           // the period PC's ROTDEMO_CPU name
  std::array<CpuOp, 2> ops;      // the same twice for one operation
  std::array<SourcedFigure, 4> figures;
};

constexpr ContestedCost kContestedCosts[] = {
    {"FMUL",
     "386dx-33",
     {CpuOp::kFpuMultiply, CpuOp::kFpuMultiply},
     {{{29,
        "the lower bound of the Intel387 DX data sheet's 29-52 for FMUL ST, ST(i) with an "
        "operand of 40 trailing zeros"},
       {40, "the midpoint of that 29-52, rounded down: the figure used"},
       {43,
        "the 86Box emulator's i387 table, (29 + 57) / 2: that row's lower bound and the "
        "general row's upper one"},
       {52, "the upper bound of that 29-52"}}}},
    {"FSIN and FCOS",
     "pentium-90",
     {CpuOp::kFpuSine, CpuOp::kFpuCosine},
     {{{65,
        "the lower bound of Agner Fog's measured 65-100 (Instruction tables, P1), and the "
        "figure of the 86Box emulator's Pentium table"},
       {82, "the midpoint of that 65-100, rounded down: the figure used"},
       {100, "the upper bound of that 65-100"},
       {124,
        "about the upper bound of the range the circulated tables quote from Intel's "
        "manual (not checked here against the manual)"}}}},
};

// Each contested operation's figure is one of those its sources give, and they ascend.
constexpr bool ContestedFiguresHold() {
  for (const ContestedCost& contested : kContestedCosts) {
    for (std::size_t i = 1; i < contested.figures.size(); ++i) {
      if (contested.figures[i].cycles <= contested.figures[i - 1].cycles) return false;
    }
    for (const CpuOp op : contested.ops) {
      bool sourced = false;
      for (const SourcedFigure& figure : contested.figures) {
        sourced = sourced || figure.cycles == CostOf(op, PeriodPcNamed(contested.pc));
      }
      if (!sourced) return false;
    }
  }
  return true;
}
static_assert(ContestedFiguresHold(), "a contested figure is one of its sources'");

// A count of each operation (indexed by CpuOp).
using OpCounts = std::array<uint64_t, kCpuOpCount>;

// The cycles that counts of operations take on a period PC.
constexpr uint64_t CyclesOf(const OpCounts& counts, PeriodPc pc) {
  uint64_t cycles = 0;
  for (std::size_t op = 0; op < kCpuOpCount; ++op) {
    cycles += counts[op] * CostOf(static_cast<CpuOp>(op), pc);
  }
  return cycles;
}
