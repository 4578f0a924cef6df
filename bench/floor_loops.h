// The plain loops that do a renderer's work with nothing else, the floors its benchmark is
// measured against (bench/floor_bench.cpp): what the same pixels cost written as plainly as
// the arithmetic allows, on the x87, without the program's cycle meter, its charges, its
// platform calls or its back end's layers. Each draws what its renderer draws at that angle
// (FloorDrawsAsTheRenderer says so per renderer; a raw FSIN loop without the renderers'
// argument reduction need not).
#pragma once

#include <cstdint>

// An x87 whose format the compiler's long double is (as demo/extended.h has it).
#if (defined(__x86_64__) || defined(__i386__)) && __LDBL_MANT_DIG__ == 64
#define ROTDEMO_BENCH_HAS_X87 1
#else
#define ROTDEMO_BENCH_HAS_X87 0
#endif

#if ROTDEMO_BENCH_HAS_X87

// The first renderer's work: four raw FSIN or FCOS evaluations of the angle a pixel (no
// argument reduction), two products each, a sum and a difference, two FISTP and the store.
void FsinLoop(uint8_t* screen, const uint8_t* source, int degrees);

// The table renderers' work in plain long double on the tables' entries: four products a
// pixel, a sum and a difference, two FISTP and the store; and the third renderer's form of it,
// the row's two products once a row, two a pixel.
void X87TableLoop(uint8_t* screen, const uint8_t* source, int angle);
void X87OptimisedLoop(uint8_t* screen, const uint8_t* source, int angle);

#endif

// Clearing and presenting at their floor: a loop of 64,000 stores, and one of 64,000 copies.
void StoreLoop(uint8_t* area, uint8_t colour);
void CopyLoop(uint8_t* to, const uint8_t* from);
