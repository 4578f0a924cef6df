#include "host/terminal/terminal_display.h"

#include <chrono>
#include <string_view>

#include "host/core/exit_codes.h"
#include "platform/pc_map.h"

namespace {

using namespace std::chrono_literals;

// A terminal writes a key's bytes at once; a person takes far longer to type after an Esc.
constexpr auto kEscWait = 40ms;

// Drawn as one update where the terminal knows how (mode 2026): no frame is seen half drawn.
constexpr char kBeginUpdate[] = "\x1b[?2026h";
constexpr char kEndUpdate[] = "\x1b[?2026l";
constexpr char kClear[] = "\x1b[0m\x1b[2J";
// Kitty's pictures lie over the cells until deleted: all of them, before another is placed.
constexpr char kDeleteKittyPictures[] = "\x1b_Ga=d\x1b\\";

constexpr std::string_view kHint = "a key: next phase · Ctrl+C: quit";

bool SameSize(const TerminalSize& a, const TerminalSize& b) {
  return a.columns == b.columns && a.rows == b.rows && a.pixelWidth == b.pixelWidth &&
         a.pixelHeight == b.pixelHeight;
}

bool TooSmall(const TerminalSize& size) {
  return size.columns < kTerminalMinimumColumns || size.rows < kTerminalMinimumRows;
}

std::string SizeText(int columns, int rows) {
  return std::to_string(columns) + " x " + std::to_string(rows);
}

std::string MoveTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// The characters of UTF-8 text (its code points), counting each as one column.
int Columns(std::string_view text) {
  int count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// The first columns characters of UTF-8 text.
std::string CutToColumns(std::string_view text, int columns) {
  std::size_t end = 0;
  int count = 0;
  while (end < text.size()) {
    if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && count++ == columns) break;
    ++end;
  }
  return std::string(text.substr(0, end));
}

// A title from the readout: its control characters (which would end the sequence) left out.
std::string TitleSequence(std::string_view text) {
  std::string title = "\x1b]2;";
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) title += c;
  }
  return title + "\x07";
}

// The value of a variable of an environment block, or nullptr.
const char* EnvironmentValue(char** environment, std::string_view variable) {
  for (char** entry = environment; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    if (text.size() > variable.size() && text.starts_with(variable) &&
        text[variable.size()] == '=') {
      return *entry + variable.size() + 1;
    }
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<TerminalDisplay> TerminalDisplay::Open(char** environment, std::string& error) {
  std::string reason;
  const TerminalSize size = TerminalSession::CurrentSize();
  if (size.columns > 0 && TooSmall(size)) {
    error = "the terminal is " + SizeText(size.columns, size.rows) +
            "; ROTDEMO_DISPLAY=terminal needs at least " +
            SizeText(kTerminalMinimumColumns, kTerminalMinimumRows);
    return nullptr;
  }
  const char* type = EnvironmentValue(environment, "TERM");
  if (type == nullptr || *type == '\0' || std::string_view(type) == "dumb") {
    error =
        std::string("ROTDEMO_DISPLAY=terminal needs a terminal that can place its cursor (TERM ") +
        (type && *type ? "is dumb" : "is not set") +
        "; to run without one, set ROTDEMO_DISPLAY=headless)";
    return nullptr;
  }
  auto session = TerminalSession::Open(reason);
  if (!session) {
    error = "ROTDEMO_DISPLAY=terminal cannot run here: " + reason +
            " (to run without one, set ROTDEMO_DISPLAY=headless)";
    return nullptr;
  }
  return std::unique_ptr<TerminalDisplay>(
      new TerminalDisplay(std::move(session), DetectTerminalAbilities(environment)));
}

TerminalDisplay::TerminalDisplay(std::unique_ptr<TerminalSession> session,
                                 const TerminalAbilities& abilities)
    : session_(std::move(session)), abilities_(abilities), picture_(abilities), keys_(kEscWait) {}

TerminalDisplay::~TerminalDisplay() { Close(); }

void TerminalDisplay::Close() { session_.reset(); }

void TerminalDisplay::ShowScreen(const ScreenTracker& screen) {
  if (!session_) return;
  ReadKeys();
  tracker_ = &screen;
  const bool everything = session_->TakeRedrawRequest();
  if (!everything && !screen.Change().picture && pictureDrawn_) return;
  PictureChange change;
  if (pictureDrawn_ && !screen.Change().first && !screen.Change().mode &&
      screen.Screen().mode == kGraphicsMode) {
    change.everything = false;
    change.pixels = screen.ColourChange().value_or(PixelRectangle{});
  }
  Draw(everything, change);
}

PortRequests TerminalDisplay::TakeRequests() {
  PortRequests requests;
  requests.keys = std::move(typed_);
  typed_.clear();
  requests.stop = lost_;
  return requests;
}

std::optional<HostStop> TerminalDisplay::WhileSleeping() {
  if (!session_) return std::nullopt;
  ReadKeys();
  if (session_->TakeRedrawRequest() && tracker_) Draw(true, PictureChange{});
  return lost_;
}

void TerminalDisplay::ShowReadout(const std::string& text) {
  if (!session_ || text == readout_) return;
  readout_ = text;
  statusShown_ = false;
  std::string bytes = TitleSequence(text);
  if (tracker_ && !TooSmall(size_)) {
    bytes += StatusSequence();
    statusShown_ = true;
    if (cursorShown_ >= 0) cursorShown_ = -2;  // the cursor is elsewhere now
  }
  Send(bytes);
}

void TerminalDisplay::ReadKeys() {
  const std::string bytes = session_->ReadTyped();
  const std::vector<KeyStroke> keys = keys_.Decode(bytes, TerminalKeyDecoder::Clock::now());
  typed_.insert(typed_.end(), keys.begin(), keys.end());
}

// The status line on the last row, erased first: erasing after it would take its last
// character, where the cursor stays without line wrap.
std::string TerminalDisplay::StatusSequence() const {
  return MoveTo(size_.rows, 1) + "\x1b[0m\x1b[2K" + StatusLine(size_.columns);
}

std::string TerminalDisplay::StatusLine(int columns) const {
  std::string line = CutToColumns(readout_, columns);
  const int gap = columns - Columns(line) - Columns(kHint);
  if (gap >= 3) line += std::string(static_cast<std::size_t>(gap), ' ') + std::string(kHint);
  return line;
}

// Draws the tracker's screen: the cells that differ from what the terminal shows, or all of them
// after a clear (a new size, a new area, everything asked).
void TerminalDisplay::Draw(bool everything, const PictureChange& change) {
  const ScreenState& screen = tracker_->Screen();
  const TerminalSize size = TerminalSession::CurrentSize();
  std::string bytes = kBeginUpdate;
  const bool cleared = everything || !SameSize(size, size_);
  if (cleared) {
    size_ = size;
    if (pixelsShown_ && abilities_.pixels == PixelGraphics::kKitty) bytes += kDeleteKittyPictures;
    pixelsShown_ = false;
    bytes += kClear;
    shown_ = CellGrid();
    statusShown_ = false;
    cursorShown_ = -2;
  }
  if (TooSmall(size_)) {
    pictureDrawn_ = false;  // the screens meanwhile are not in the picture's cells
    if (!cleared) return;   // said already
    bytes += "\x1b[?25l" + MoveTo(1, 1) + "rotdemo needs at least " +
             SizeText(kTerminalMinimumColumns, kTerminalMinimumRows) + kEndUpdate;
    Send(bytes);
    return;
  }
  const int pictureRows = size_.rows - 1;  // the status line under it
  const int cellWidth = size_.pixelWidth / std::max(size_.columns, 1);
  const int cellHeight = size_.pixelHeight / std::max(size_.rows, 1);
  const CellArea area = screen.mode == kTextMode
                            ? FitTextScreen(size_.columns, pictureRows)
                            : FitFourByThree(size_.columns, pictureRows, cellWidth, cellHeight);
  // Pixels where the terminal draws them and tells its cells' size, which places them.
  const bool pixels = screen.mode == kGraphicsMode && abilities_.pixels != PixelGraphics::kNone &&
                      cellWidth > 0 && cellHeight > 0;
  if ((!(area == area_) && !shown_.cells.empty()) || (pixelsShown_ && !pixels)) {
    if (pixelsShown_ && abilities_.pixels == PixelGraphics::kKitty) bytes += kDeleteKittyPictures;
    bytes += kClear;
    shown_ = CellGrid();
    statusShown_ = false;
    pixelsShown_ = false;
  }
  area_ = area;
  if (pixels) {
    DrawPixels(bytes, screen, cellWidth, cellHeight);
    return;
  }
  const int cursor = ShownTextCursor(screen);
  const CellGrid& cells = picture_.Cells(screen, area.columns, area.rows, change);
  pictureDrawn_ = true;
  const std::string update = CellUpdate(shown_, cells, area.column, area.row, abilities_.depth);
  shown_ = cells;
  if (!update.empty() && cursorShown_ != -1) {
    bytes += "\x1b[?25l";
    cursorShown_ = -2;
  }
  bytes += update;
  if (!statusShown_) {
    bytes += StatusSequence();
    statusShown_ = true;
    if (cursorShown_ >= 0) cursorShown_ = -2;
  }
  const int column = cursor % kTextColumns;
  const int row = cursor / kTextColumns;
  const bool cursorInside = cursor >= 0 && column < area.columns && row < area.rows;
  const int cursorWanted = cursorInside ? cursor : -1;
  if (cursorWanted != cursorShown_) {
    bytes += cursorInside ? MoveTo(area.row + row, area.column + column) + "\x1b[?25h"
                          : std::string("\x1b[?25l");
    cursorShown_ = cursorWanted;
  }
  bytes += kEndUpdate;
  Send(bytes);
}

// The picture as pixels, whole, at the area's top left cell, and the status line again under it
// (a picture of sixels ends six rows of pixels at a time, which may reach the cells below).
void TerminalDisplay::DrawPixels(std::string& bytes, const ScreenState& screen, int cellWidth,
                                 int cellHeight) {
  if (cursorShown_ != -1) {
    bytes += "\x1b[?25l";
    cursorShown_ = -1;
  }
  if (pixelsShown_ && abilities_.pixels == PixelGraphics::kKitty) bytes += kDeleteKittyPictures;
  bytes += MoveTo(area_.row, area_.column);
  bytes +=
      PixelPicture(screen, abilities_.pixels, area_.columns, area_.rows, cellWidth, cellHeight);
  pixelsShown_ = true;
  pictureDrawn_ = true;
  shown_ = CellGrid();  // the cells under the picture are unknown
  bytes += StatusSequence();
  statusShown_ = true;
  bytes += kEndUpdate;
  Send(bytes);
}

void TerminalDisplay::Send(const std::string& bytes) {
  bytesSent_ += bytes.size();
  if (!lost_ && !session_->Write(bytes)) {
    lost_ = HostStop{kExitDisplayLost, "the terminal can no longer be written to"};
  }
}
