// The three rotation renderers and the trigonometric tables. Each renderer draws the
// SourceImage (100 x 100) turned clockwise by CurrentAngle degrees about its top-left pixel,
// which stays at column 160, row 100 of the ScreenBuffer (320 x 200); nothing else is drawn.
#pragma once

#include <array>
#include <cstdint>

#include "platform/far_pointer.h"

constexpr int kTrigTableEntries = 360;
constexpr uint32_t kScreenBufferBytes = 64000;
constexpr uint32_t kSourceImageBytes = 10000;
constexpr int kSourceSide = 100;

// Entry i: cos and sin of i degrees in single precision. Filled by BuildTrigTables.
extern std::array<float, kTrigTableEntries> CosTable;
extern std::array<float, kTrigTableEntries> SinTable;

// Whole degrees, 0 to 359; set and stepped by the main sequence, only read here.
extern uint16_t CurrentAngle;

// The two heap blocks of the main sequence, at offset 0 of their segments.
extern FarPtr ScreenBuffer;
extern FarPtr SourceImage;

void BuildTrigTables();

// Sine and cosine evaluated four times per pixel.
void RotateNoTable();
// Sine and cosine read from the tables for every pixel.
void RotateWithTable();
// The tables, the row terms once per row, each product rounded on its own, and the
// multiplication by 320 done by shifts.
void RotateOptimised();
