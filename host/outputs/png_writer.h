// Captures of the mode 13h screen: 8-bit indexed PNG files whose palette is the DAC.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/pc/vga.h"

// Writes width x height palette indices (row-major) as an indexed PNG with the DAC's 256
// entries, each component through Dac6To8, whole or not at all. False, with the reason in error,
// when the file cannot be written.
bool WriteIndexedPng(const std::filesystem::path& file, int width, int height,
                     const uint8_t* pixels, const DacPalette& palette, std::string& error);

// The same PNG's bytes written to stream (a file, a pipe, a memory stream). False, with libpng's
// reason in error when it has one (else the stream's errno says why), when it cannot be written.
bool WriteIndexedPngTo(std::FILE* stream, int width, int height, const uint8_t* pixels,
                       const DacPalette& palette, std::string& error);
