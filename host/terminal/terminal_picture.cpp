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

bool Starts(char** environment, const char* variable, const char* prefix) {
  const std::size_t length = std::strlen(variable);
  for (char** entry = environment; entry && *entry; ++entry) {
    if (std::strncmp(*entry, variable, length) == 0 && (*entry)[length] == '=') {
      return std::strncmp(*entry + length + 1, prefix, std::strlen(prefix)) == 0;
    }
  }
  return false;
}

// tmux or screen between the program and the terminal: they draw no pixels of their own, and
// this libchafa has no way to pass them through.
bool InsideMultiplexer(char** environment) {
  return Starts(environment, "TMUX", "") || Starts(environment, "STY", "") ||
         Starts(environment, "TERM", "screen") || Starts(environment, "TERM", "tmux");
}

// libchafa's sequences for a kind of pixel graphics: its database's entry for a terminal that
// draws them (foot's sixels, kitty's own), whatever terminal asked, so that the bytes are the
// protocol's and not a guess about the terminal. Owned by the caller.
ChafaTermInfo* PixelTermInfo(PixelGraphics graphics) {
  char sixels[] = "TERM=foot";
  char kitty[] = "TERM=xterm-kitty";
  char* environment[] = {graphics == PixelGraphics::kKitty ? kitty : sixels, nullptr};
  return chafa_term_db_detect(chafa_term_db_get_default(), environment);
}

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
  if (!InsideMultiplexer(environment)) {
    if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
      abilities.pixels = PixelGraphics::kKitty;
    } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
      abilities.pixels = PixelGraphics::kSixels;
    }
  }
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

std::string PixelPicture(const ScreenState& screen, PixelGraphics graphics, int columns, int rows,
                         int cellWidth, int cellHeight) {
  if (graphics == PixelGraphics::kNone || columns <= 0 || rows <= 0 || cellWidth <= 0 ||
      cellHeight <= 0 || screen.graphics.size() != kGraphicsScreenBytes) {
    return {};
  }
  const int width = columns * cellWidth;
  const int height = rows * cellHeight;
  std::array<uint32_t, 256> colours{};
  for (int i = 0; i < 256; ++i) colours[i] = Argb(screen.palette[i]);
  // Scaled here, by nearest neighbour, so that libchafa, given the picture at its own size,
  // smooths no pixel's edge.
  std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const uint8_t* source =
        &screen.graphics[static_cast<std::size_t>(y * kGraphicsHeight / height) * kGraphicsWidth];
    uint32_t* out = &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)];
    for (int x = 0; x < width; ++x) out[x] = colours[source[x * kGraphicsWidth / width]];
  }
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, columns, rows);
  chafa_canvas_config_set_cell_geometry(config, cellWidth, cellHeight);
  chafa_canvas_config_set_pixel_mode(
      config, graphics == PixelGraphics::kKitty ? CHAFA_PIXEL_MODE_KITTY : CHAFA_PIXEL_MODE_SIXELS);
  chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  chafa_canvas_config_unref(config);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_BGRA8_UNASSOCIATED,
                               reinterpret_cast<const guint8*>(pixels.data()), width, height,
                               width * static_cast<int>(sizeof(uint32_t)));
  ChafaTermInfo* info = PixelTermInfo(graphics);
  GString* printed = chafa_canvas_print(canvas, info);
  std::string bytes(printed->str, printed->len);
  g_string_free(printed, TRUE);
  chafa_term_info_unref(info);
  chafa_canvas_unref(canvas);
  return bytes;
}

int ShownTextCursor(const ScreenState& screen) {
  if (screen.mode != kTextMode || !screen.cursor.enabled) return -1;
  if (screen.cursor.cell >= kTextColumns * kTextRows) return -1;
  return screen.cursor.cell;
}

TerminalPicture::TerminalPicture(const TerminalAbilities& abilities) {
  chafa_set_n_threads(1);  // a frame's few cells take no more than one core can give
  symbols_ = chafa_symbol_map_new();
  // Half blocks and quadrants: 2 x 2 picture cells to a terminal cell, in fonts everywhere;
  // the Linux console's font has the half blocks only.
  const auto tags =
      abilities.quadrants
          ? static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_QUAD |
                                         CHAFA_SYMBOL_TAG_SOLID | CHAFA_SYMBOL_TAG_SPACE)
          : static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_SOLID |
                                         CHAFA_SYMBOL_TAG_SPACE);
  chafa_symbol_map_add_by_tags(symbols_, tags);
  chafa_symbol_map_remove_by_tags(symbols_, CHAFA_SYMBOL_TAG_BAD);
}

TerminalPicture::~TerminalPicture() { chafa_symbol_map_unref(symbols_); }

const CellGrid& TerminalPicture::Cells(const ScreenState& screen, int columns, int rows,
                                       const PictureChange& change) {
  if (screen.mode == kGraphicsMode) {
    GraphicsCells(screen, columns, rows, change);
    return last_;
  }
  lastIsGraphics_ = false;
  last_ = CellGrid(columns, rows);
  if (screen.mode != kTextMode) return last_;
  std::array<uint32_t, 16> colours{};
  for (int c = 0; c < 16; ++c) colours[c] = Rgb(screen.palette[TextColourDacIndex(c)]);
  for (int row = 0; row < std::min(rows, kTextRows); ++row) {
    for (int column = 0; column < std::min(columns, kTextColumns); ++column) {
      const uint8_t attribute = screen.text.Attribute(row, column);
      const uint8_t character = screen.text.Character(row, column);
      const bool hidden = (attribute & 0x80) && !screen.blink.charactersOn;
      TerminalCell& cell = last_.At(column, row);
      cell.glyph = hidden || character == 0 ? U' ' : UnicodeFromCp437(character);
      cell.foreground = colours[attribute & 0x0F];
      cell.background = colours[(attribute >> 4) & 0x07];
    }
  }
  return last_;
}

// The cells of a rectangle of the grid: the screen's pixels scaled by nearest neighbour to
// libchafa's 8 x 8 pixels a cell, so that every cell is drawn from its own pixels alone and a
// part of the grid comes out as the whole grid would.
void TerminalPicture::DrawCells(const ScreenState& screen, CellGrid& grid, const CellRect& rect) {
  constexpr int kCellPixels = 8;  // libchafa's symbols are 8 x 8
  const int width = (rect.right - rect.left) * kCellPixels;
  const int height = (rect.bottom - rect.top) * kCellPixels;
  std::array<uint32_t, 256> colours{};
  for (int i = 0; i < 256; ++i) colours[i] = Argb(screen.palette[i]);
  pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  const int gridWidth = grid.columns * kCellPixels;
  const int gridHeight = grid.rows * kCellPixels;
  for (int y = 0; y < height; ++y) {
    const int sourceRow = (rect.top * kCellPixels + y) * kGraphicsHeight / gridHeight;
    const uint8_t* source = &screen.graphics[static_cast<std::size_t>(sourceRow) * kGraphicsWidth];
    uint32_t* out = &pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)];
    for (int x = 0; x < width; ++x) {
      out[x] = colours[source[(rect.left * kCellPixels + x) * kGraphicsWidth / gridWidth]];
    }
  }
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, rect.right - rect.left, rect.bottom - rect.top);
  chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  // The least search that still finds the block that fits: most of libchafa's time is spent
  // per cell whatever the work, and this halves it.
  chafa_canvas_config_set_work_factor(config, 0.1f);
  chafa_canvas_config_set_symbol_map(config, symbols_);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  chafa_canvas_config_unref(config);
  // Argb's 0xAARRGGBB in memory, least significant byte first: blue, green, red, alpha.
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_BGRA8_UNASSOCIATED,
                               reinterpret_cast<const guint8*>(pixels_.data()), width, height,
                               width * static_cast<int>(sizeof(uint32_t)));
  for (int row = rect.top; row < rect.bottom; ++row) {
    for (int column = rect.left; column < rect.right; ++column) {
      const int x = column - rect.left;
      const int y = row - rect.top;
      TerminalCell& cell = grid.At(column, row);
      cell.glyph = chafa_canvas_get_char_at(canvas, x, y);
      if (cell.glyph == 0) cell.glyph = U' ';
      gint foreground = 0;
      gint background = 0;
      chafa_canvas_get_colors_at(canvas, x, y, &foreground, &background);
      cell.foreground = static_cast<uint32_t>(std::max(foreground, 0)) & 0xFFFFFF;
      cell.background = static_cast<uint32_t>(std::max(background, 0)) & 0xFFFFFF;
      // The colour a cell does not show is whatever libchafa left there: one rule for it, so
      // that cells that look the same are the same.
      if (cell.glyph == U' ') cell.foreground = cell.background;
      if (cell.glyph == U'█') cell.background = cell.foreground;
    }
  }
  chafa_canvas_unref(canvas);
}

// Only the cells over the pixels that changed are made again: a frame of the demo changes the
// turning square and little else.
void TerminalPicture::GraphicsCells(const ScreenState& screen, int columns, int rows,
                                    const PictureChange& change) {
  if (columns <= 0 || rows <= 0 || screen.graphics.size() != kGraphicsScreenBytes) {
    last_ = CellGrid(std::max(columns, 0), std::max(rows, 0));
    lastIsGraphics_ = false;
    return;
  }
  if (change.everything || !lastIsGraphics_ || last_.columns != columns || last_.rows != rows) {
    last_ = CellGrid(columns, rows);
    lastIsGraphics_ = true;
    DrawCells(screen, last_, CellRect{0, 0, columns, rows});
    return;
  }
  const PixelRectangle& pixels = change.pixels;
  if (pixels.width <= 0 || pixels.height <= 0) return;
  // The cells that any changed pixel falls in, one more on each side for the rounding.
  const CellRect rect{
      std::max(0, pixels.left * columns / kGraphicsWidth - 1),
      std::max(0, pixels.top * rows / kGraphicsHeight - 1),
      std::min(columns, (pixels.left + pixels.width) * columns / kGraphicsWidth + 2),
      std::min(rows, (pixels.top + pixels.height) * rows / kGraphicsHeight + 2)};
  DrawCells(screen, last_, rect);
}
