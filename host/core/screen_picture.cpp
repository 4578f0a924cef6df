/*
 * Turns a ScreenState into pixels. ScreenPicture picks by mode: mode 13h looks each screen byte up
 * in a table of 256 colours, text mode draws cell by cell from the ROM font, and another mode
 * gives an empty picture. Both paths first convert the DAC's colours into such a table, so the
 * pixel loops only index it.
 */
#include "host/core/screen_picture.h"

#include "platform/pc/rom_font.h"
#include "platform/pc_map.h"

namespace {

void DrawCell(Picture& picture, int row, int column, const uint8_t* glyph, uint32_t foreground,
              uint32_t background, bool glyphShown, bool cursorShown) {
  for (int line = 0; line < 16; ++line) {
    // The underline lights a pixel whatever the glyph holds, so the cursor stays visible on a cell
    // whose blinking character is hidden.
    const bool underline = cursorShown && line >= 14;
    const uint8_t bits = glyphShown ? glyph[line / 2] : 0;
    uint32_t* out = &picture.pixels[(row * 16 + line) * kTextPictureWidth + column * 8];
    for (int x = 0; x < 8; ++x) {
      const bool lit = underline || (bits & (0x80 >> x)) != 0;
      out[x] = lit ? foreground : background;
    }
  }
}

}  // namespace

uint32_t Argb(const DacColour& colour) {
  return 0xFF000000u | (uint32_t{Dac6To8(colour.red)} << 16) |
         (uint32_t{Dac6To8(colour.green)} << 8) | Dac6To8(colour.blue);
}

// Colours 0 to 5 and 7 keep their number, 6 goes to 20, and 8 to 15 go to 56 to 63: 9 gives 56 + 9
// - 8 = 57.
uint8_t TextColourDacIndex(int attributeColour) {
  if (attributeColour == 6) return 20;
  if (attributeColour >= 8) return static_cast<uint8_t>(56 + attributeColour - 8);
  return static_cast<uint8_t>(attributeColour);
}

Picture GraphicsPicture(const uint8_t* screen, const DacPalette& shownPalette) {
  std::array<uint32_t, 256> colours{};
  for (int i = 0; i < 256; ++i) colours[i] = Argb(shownPalette[i]);
  Picture picture{kGraphicsWidth, kGraphicsHeight, {}};
  picture.pixels.resize(kGraphicsWidth * kGraphicsHeight);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = colours[screen[i]];
  return picture;
}

Picture TextPicture(const TextScreen& screen, const DacPalette& palette,
                    const std::array<uint8_t, 2048>& font, const TextView& view) {
  std::array<uint32_t, 16> colours{};
  for (int c = 0; c < 16; ++c) colours[c] = Argb(palette[TextColourDacIndex(c)]);
  Picture picture{kTextPictureWidth, kTextPictureHeight, {}};
  picture.pixels.resize(kTextPictureWidth * kTextPictureHeight);
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const uint8_t attribute = screen.Attribute(row, column);
      const bool blinking = (attribute & 0x80) != 0;
      // The last cell is 24 * 80 + 79 = 1999, so a cursor location of 2000 or more matches none.
      const bool cursorHere = view.cursorShown && view.cursorCell == row * kTextColumns + column;
      DrawCell(picture, row, column, &font[screen.Character(row, column) * 8u],
               colours[attribute & 0x0F], colours[(attribute >> 4) & 0x07],
               !blinking || view.blinkingShown, cursorHere);
    }
  }
  return picture;
}

TextView TextViewOf(const ScreenState& screen) {
  TextView view;
  view.cursorCell = screen.cursor.cell;
  view.cursorShown = screen.cursor.enabled && screen.blink.cursorOn;
  view.blinkingShown = screen.blink.charactersOn;
  return view;
}

Picture ScreenPicture(const ScreenState& screen) {
  if (screen.mode == kGraphicsMode) return GraphicsPicture(screen.graphics.data(), screen.palette);
  if (screen.mode == kTextMode) {
    return TextPicture(screen.text, screen.palette, RomFontGlyphs(), TextViewOf(screen));
  }
  return Picture{};
}
