// What the display shows, as 32-bit pixels (0xAARRGGBB): mode 13h through the DAC, the text
// screen drawn with the ROM's 8 x 8 font with every glyph row shown twice, black otherwise.
// The window shows these pictures; they are kept free of SDL so that they can be checked alone.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/core/screen_state.h"
#include "host/core/text_screen.h"
#include "platform/pc/vga.h"

constexpr int kGraphicsWidth = 320;
constexpr int kGraphicsHeight = 200;
constexpr int kTextPictureWidth = kTextColumns * 8;  // 640
constexpr int kTextPictureHeight = kTextRows * 16;   // 400

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // row-major; empty for a black screen
};

uint32_t Argb(const DacColour& colour);

// The DAC entry that a text attribute colour (0 to 15) goes through, as a VGA's attribute
// controller routes it after a mode 3 set.
uint8_t TextColourDacIndex(int attributeColour);

// The 320 x 200 pixel values of screen through the shown palette (the DAC through the pixel
// mask, ScreenState's palette).
Picture GraphicsPicture(const uint8_t* screen, const DacPalette& shownPalette);

struct TextView {
  uint16_t cursorCell = 0;  // CRT controller cursor location; 2000 and above is off screen
  bool cursorShown = true;
  bool blinkingShown = true;  // the characters of attributes with bit 7 set
  friend bool operator==(const TextView&, const TextView&) = default;
};

// The cursor and blink phases of a screen.
TextView TextViewOf(const ScreenState& screen);

// Characters with bit 7 of their attribute blink (the VGA's default); the background takes bits
// 4 to 6. The cursor is an underline in the cell's last two picture rows, in the cell's
// foreground colour.
Picture TextPicture(const TextScreen& screen, const DacPalette& palette,
                    const std::array<uint8_t, 2048>& font, const TextView& view);

// The picture of a screen in its mode.
Picture ScreenPicture(const ScreenState& screen);
