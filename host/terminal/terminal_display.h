// The run shown in the terminal it was started from, a display of the native program: the
// screen drawn with terminal cells (the picture by libchafa, the text screen as text), only the
// cells that changed sent; the readout in the terminal's title and in a status line under the
// picture; the keys typed decoded into the PC's keys and handed over. Ctrl+C stays the
// terminal's stop signal (the native port's), and the terminal is always given back
// (terminal_session.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/core/display.h"
#include "host/core/terminal_keys.h"
#include "host/terminal/terminal_cells.h"
#include "host/terminal/terminal_picture.h"
#include "host/terminal/terminal_session.h"

// The smallest terminal the display draws in: below it, the picture says nothing.
constexpr int kTerminalMinimumColumns = 32;
constexpr int kTerminalMinimumRows = 10;

class TerminalDisplay : public Display {
 public:
  // The display on standard input and output, or nothing with the one line that says why
  // (neither is a terminal; the terminal is too small).
  static std::unique_ptr<TerminalDisplay> Open(char** environment, std::string& error);
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  // Draws what changed (all of it after a resize or a return to the foreground) and reads the
  // keys typed.
  void ShowScreen(const ScreenTracker& screen) override;
  // The keys read since the last call; a stop (75) when the terminal can no longer be written.
  PortRequests TakeRequests() override;
  // Reads the keys, and draws again after a resize or a return to the foreground.
  std::optional<HostStop> WhileSleeping() override;
  bool TakesKeys() const override { return true; }
  void ShowReadout(const std::string& text) override;

  // Gives the terminal back: the run is over.
  void Close() override;
  // All the bytes sent to the terminal so far.
  uint64_t BytesSent() const { return bytesSent_; }

 private:
  TerminalDisplay(std::unique_ptr<TerminalSession> session, const TerminalAbilities& abilities);
  void ReadKeys();
  void Draw(bool everything, const PictureChange& change);
  void DrawPixels(std::string& bytes, const ScreenState& screen, int cellWidth, int cellHeight);
  std::string StatusLine(int columns) const;
  std::string StatusSequence() const;
  void Send(const std::string& bytes);

  std::unique_ptr<TerminalSession> session_;
  TerminalAbilities abilities_;
  TerminalPicture picture_;
  TerminalKeyDecoder keys_;
  std::vector<KeyStroke> typed_;
  const ScreenTracker* tracker_ = nullptr;  // the run's, once it showed a screen
  bool pictureDrawn_ = false;               // the picture's cells are of the latest screen
  std::optional<HostStop> lost_;
  TerminalSize size_;
  CellArea area_;
  CellGrid shown_;  // the cells the terminal shows in area_; empty after a clear
  std::string readout_;
  bool statusShown_ = false;
  bool pixelsShown_ = false;  // the terminal shows the picture as pixels
  int cursorShown_ = -2;      // the text cursor's cell as shown, -1 hidden, -2 unknown
  uint64_t bytesSent_ = 0;
};
