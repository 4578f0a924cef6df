// The demonstration's picture made of any image: a PCX the program takes is used as it is; any
// other image becomes a 100 x 100 PCX of 8 bits a pixel, as the program needs it (its centred
// square scaled with an area filter, a palette of 256 colours chosen for it), which the native
// program lends the emulated disk as Quenabel.pcx (rotdemo --picture) or writes (rotdemo
// --convert), and the page puts in its folder.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/image_decode.h"

constexpr int kPictureSide = 100;  // the program's picture area, in pixels each way
// The palette entries given on purpose: 0 is the screen's background around the turning
// picture, kept black; the program writes its captions in the brightest entry, kept white.
constexpr uint8_t kBackgroundEntry = 0;
constexpr uint8_t kCaptionEntry = 255;

// Whether bytes are a PCX the program's loader takes as the demonstration's picture: its header
// as the loader tests it (ZSoft, version 5, run-length, 8 bits a pixel) and at most 100 x 100.
bool ProgramTakesPcx(std::span<const uint8_t> bytes);

// image as the program's picture, the PCX file's bytes: the image's centred square (all of a
// square image) scaled to 100 x 100 by the area each source pixel covers, transparency laid
// over the black background; 254 colours chosen for it (ChoosePalette) at the levels the VGA's
// DAC shows, besides black at entry 0 and white at entry 255; rows of 100 bytes (an even width,
// as the loader reads lines).
std::vector<uint8_t> PictureFromImage(const RgbaImage& image);

// The image scaled as PictureFromImage scales it, before the colours are chosen: 100 x 100
// RGB, row after row.
std::vector<uint8_t> ScaledPicture(const RgbaImage& image);

struct ImportedPicture {
  std::vector<uint8_t> pcx;
  bool converted = false;  // false: the file was a PCX the program takes, used as it is
};

// The picture for a file's bytes: a PCX the program takes as it is; any image DecodeImage reads
// made one; a PCX that neither takes nor reads as it is too, so that the program's own report
// says what is wrong with it. Nothing, with the reason in error, for anything else (an image of
// more than largestPixels among it).
std::optional<ImportedPicture> ImportPicture(std::span<const uint8_t> bytes, std::string& error,
                                             uint64_t largestPixels = kLargestImagePixels);

// Who reads the advice below: a person at the command line, or on the page.
enum class AdviceFor { kCommandLine, kPage };

// After a run that ended on the picture (the program's report on a PCX, or a runtime error
// while it read one): one line saying what the picture must be and how to make one, worded for
// its reader; nothing after any other end. screenText is the text screen the run left.
std::optional<std::string> RefusedPictureAdvice(int exitCode, std::string_view screenText,
                                                AdviceFor reader);
