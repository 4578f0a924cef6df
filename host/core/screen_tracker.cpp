/*
 * Keeps the latest screen and works out how each new one differs from it. Look reads the machine
 * and hands over to Take, which compares, puts an outgoing mode 13h screen aside and only then
 * replaces the stored one. ColourChange compares the stored screen with the one put aside, so its
 * answer holds until the next Take.
 */
#include "host/core/screen_tracker.h"

#include <algorithm>
#include <utility>

#include "host/core/screen_picture.h"
#include "platform/pc_map.h"

namespace {

bool IsGraphics(const ScreenState& screen) {
  return screen.mode == kGraphicsMode && screen.graphics.size() == kGraphicsScreenBytes;
}

}  // namespace

void ScreenTracker::Look(Machine& machine) { Take(ScreenStateOf(machine)); }

void ScreenTracker::Take(ScreenState screen) {
  ScreenChange change;
  change.first = !looked_;
  const bool graphics = IsGraphics(screen);
  if (looked_) {
    change.mode = screen.mode != screen_.mode;
    change.palette = screen.palette != screen_.palette;
    change.cells = screen.text.cells != screen_.text.cells;
    change.cursor = !(screen.cursor == screen_.cursor);
    change.blink = !(screen.blink == screen_.blink);
    change.textView =
        screen.mode == kTextMode && (change.mode || !(TextViewOf(screen) == TextViewOf(screen_)));
  } else {
    change.textView = screen.mode == kTextMode;
  }
  // The last mode 13h screen before the new one is the one shown until now, if it was in
  // mode 13h; its pixels move out of it rather than being copied.
  if (IsGraphics(screen_)) {
    lastGraphics_ = std::move(screen_.graphics);
    lastGraphicsPalette_ = screen_.palette;
  }
  // lastGraphics_ stays put through screens of other modes. While it is empty it differs from a
  // full screen, so the first mode 13h screen reports new pixels.
  if (graphics) {
    change.pixels = screen.graphics != lastGraphics_;
    change.graphicsPalette = lastGraphics_.empty() || screen.palette != lastGraphicsPalette_;
  }
  const bool text = screen.mode == kTextMode;
  change.picture = change.first || change.mode || change.palette || (graphics && change.pixels) ||
                   (text && (change.cells || change.textView));
  screen_ = std::move(screen);
  change_ = change;
  looked_ = true;
}

std::optional<PixelRectangle> ScreenTracker::ColourChange() const {
  if (!IsGraphics(screen_)) return std::nullopt;
  if (lastGraphics_.size() != kGraphicsScreenBytes) {
    return PixelRectangle{0, 0, kGraphicsWidth, kGraphicsHeight};
  }
  int left = kGraphicsWidth, top = kGraphicsHeight, right = -1, bottom = -1;
  for (int y = 0; y < kGraphicsHeight; ++y) {
    for (int x = 0; x < kGraphicsWidth; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * kGraphicsWidth + x;
      // Compares colours, not pixel values: a new value with the same colour is no change, while a
      // palette change alone can be one.
      if (screen_.palette[screen_.graphics[i]] == lastGraphicsPalette_[lastGraphics_[i]]) {
        continue;
      }
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // right stays at -1 unless a pixel differed; a single one at x 5, y 7 gives the rectangle 5, 7,
  // 1, 1.
  if (right < 0) return std::nullopt;
  return PixelRectangle{left, top, right - left + 1, bottom - top + 1};
}
