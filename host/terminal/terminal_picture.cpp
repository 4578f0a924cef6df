#include "host/terminal/terminal_picture.h"

#include <chafa.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/core/screen_picture.h"
#include "platform/pc_map.h"
#include "platform/text.h"

namespace {

bool Names(char** environment, const char* variable, const char* value) {
  const std::size_t length = std::strlen(variable);
  for (char** entry = environment; entry && *entry; ++entry) {
    if (std::strncmp(*entry, variable, length) == 0 && (*entry)[length] == '=') {
      return std::strcmp(*entry + length + 1, value) == 0;
    }
  }
  return false;
}

uint32_t Rgb(const DacColour& colour) { return Argb(colour) & 0xFFFFFF; }

}  // namespace

TerminalAbilities DetectTerminalAbilities(char** environment) {
  ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), environment);
  TerminalAbilities abilities;
  // A multiplexer (tmux, screen) passes 24-bit colours on when it says so in COLORTERM.
  const bool direct = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT) ||
                      Names(environment, "COLORTERM", "truecolor") ||
                      Names(environment, "COLORTERM", "24bit");
  if (direct) {
    abilities.depth = ColourDepth::kDirect;
  } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256)) {
    abilities.depth = ColourDepth::k256;
  } else {
    abilities.depth = ColourDepth::k16;
  }
  abilities.quadrants = !Names(environment, "TERM", "linux");
  chafa_term_info_unref(info);
  return abilities;
}

CellArea FitFourByThree(int columns, int rows, int cellWidth, int cellHeight) {
  if (cellWidth <= 0 || cellHeight <= 0) {
    cellWidth = 1;
    cellHeight = 2;
  }
  // width * cellWidth : height * cellHeight = 4 : 3
  int height = rows;
  int width = (height * 4 * cellHeight + 3 * cellWidth / 2) / (3 * cellWidth);
  if (width > columns) {
    width = columns;
    height = (width * 3 * cellWidth + 2 * cellHeight) / (4 * cellHeight);
  }
  width = std::clamp(width, 0, columns);
  height = std::clamp(height, 0, rows);
  return CellArea{1 + (columns - width) / 2, 1 + (rows - height) / 2, width, height};
}

CellArea FitTextScreen(int columns, int rows) {
  const int width = std::min(columns, kTextColumns);
  const int height = std::min(rows, kTextRows);
  return CellArea{1 + (columns - width) / 2, 1 + (rows - height) / 2, width, height};
}

int ShownTextCursor(const ScreenState& screen) {
  if (screen.mode != kTextMode || !screen.cursor.enabled) return -1;
  if (screen.cursor.cell >= kTextColumns * kTextRows) return -1;
  return screen.cursor.cell;
}

// libchafa's canvas, made again only when the size changes.
struct TerminalPicture::Canvas {
  ChafaCanvas* canvas = nullptr;
  int columns = 0;
  int rows = 0;
  ~Canvas() {
    if (canvas) chafa_canvas_unref(canvas);
  }
};

TerminalPicture::TerminalPicture(const TerminalAbilities& abilities)
    : abilities_(abilities), canvas_(std::make_unique<Canvas>()) {
  chafa_set_n_threads(1);  // one frame at a time is cheap; more threads only cost more
}

TerminalPicture::~TerminalPicture() = default;

CellGrid TerminalPicture::Cells(const ScreenState& screen, int columns, int rows) {
  if (screen.mode == kGraphicsMode) return GraphicsCells(screen, columns, rows);
  CellGrid grid(columns, rows);
  if (screen.mode != kTextMode) return grid;
  std::array<uint32_t, 16> colours{};
  for (int c = 0; c < 16; ++c) colours[c] = Rgb(screen.palette[TextColourDacIndex(c)]);
  for (int row = 0; row < std::min(rows, kTextRows); ++row) {
    for (int column = 0; column < std::min(columns, kTextColumns); ++column) {
      const uint8_t attribute = screen.text.Attribute(row, column);
      const uint8_t character = screen.text.Character(row, column);
      const bool hidden = (attribute & 0x80) && !screen.blink.charactersOn;
      TerminalCell& cell = grid.At(column, row);
      cell.glyph = hidden || character == 0 ? U' ' : UnicodeFromCp437(character);
      cell.foreground = colours[attribute & 0x0F];
      cell.background = colours[(attribute >> 4) & 0x07];
    }
  }
  return grid;
}

CellGrid TerminalPicture::GraphicsCells(const ScreenState& screen, int columns, int rows) {
  CellGrid grid(columns, rows);
  if (columns <= 0 || rows <= 0) return grid;
  if (!canvas_->canvas || canvas_->columns != columns || canvas_->rows != rows) {
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, columns, rows);
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    const auto tags =
        abilities_.quadrants
            ? static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE)
            : static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_SOLID |
                                           CHAFA_SYMBOL_TAG_SPACE);
    chafa_symbol_map_add_by_tags(symbols, tags);
    chafa_symbol_map_remove_by_tags(symbols, CHAFA_SYMBOL_TAG_BAD);
    chafa_canvas_config_set_symbol_map(config, symbols);
    chafa_symbol_map_unref(symbols);
    if (canvas_->canvas) chafa_canvas_unref(canvas_->canvas);
    canvas_->canvas = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
    canvas_->columns = columns;
    canvas_->rows = rows;
  }
  // Argb's 0xAARRGGBB in memory, least significant byte first: blue, green, red, alpha.
  const Picture picture = GraphicsPicture(screen.graphics.data(), screen.palette);
  chafa_canvas_draw_all_pixels(canvas_->canvas, CHAFA_PIXEL_BGRA8_UNASSOCIATED,
                               reinterpret_cast<const guint8*>(picture.pixels.data()),
                               picture.width, picture.height,
                               picture.width * static_cast<int>(sizeof(uint32_t)));
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      TerminalCell& cell = grid.At(column, row);
      cell.glyph = chafa_canvas_get_char_at(canvas_->canvas, column, row);
      gint foreground = 0;
      gint background = 0;
      chafa_canvas_get_colors_at(canvas_->canvas, column, row, &foreground, &background);
      cell.foreground = static_cast<uint32_t>(std::max(foreground, 0)) & 0xFFFFFF;
      cell.background = static_cast<uint32_t>(std::max(background, 0)) & 0xFFFFFF;
      if (cell.glyph == 0) cell.glyph = U' ';
    }
  }
  return grid;
}
