#include "host/outputs/gif_recording.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <new>
#include <string_view>

#include "host/core/screen_picture.h"
#include "host/core/shown_value.h"
#include "host/outputs/output_files.h"
#include "platform/pc/clock.h"
#include "platform/pc_map.h"

namespace {

constexpr uint64_t kMaxDelayCs = 0xFFFF;  // a frame's delay is a 16-bit count
constexpr int kColourBits = 8;

// giflib's output: the bytes go on to the recording's file as they come. giflib's C frames lie
// between it and us, so it throws nothing: a failure is a short count.
int AppendToOutput(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* output = static_cast<StreamedOutput*>(gif->UserData);
  return output->Append(bytes, static_cast<std::size_t>(length)) ? length : 0;
}

std::array<GifColorType, 256> GifColours(const DacPalette& palette) {
  std::array<GifColorType, 256> colours{};
  for (int i = 0; i < 256; ++i) {
    colours[i] = {Dac6To8(palette[i].red), Dac6To8(palette[i].green), Dac6To8(palette[i].blue)};
  }
  return colours;
}

}  // namespace

uint64_t CentisecondsAtRetrace(uint64_t retrace) {
  return (retrace * kDotsPerFrame * 100 + kDotClockHz / 2) / kDotClockHz;
}

GifRecording::GifRecording(const OutputTarget& target) : target_(target) {}

GifRecording::~GifRecording() {
  if (gif_) EGifCloseFile(gif_, nullptr);
}

void GifRecording::Add(const ScreenTracker& tracker) {
  if (outOfMemory_) return;
  const ScreenState& screen = tracker.Screen();
  if (screen.mode != kGraphicsMode || screen.graphics.size() != kGraphicsScreenBytes) return;
  lastGraphicsRetrace_ = screen.retrace;
  const ScreenChange& change = tracker.Change();
  if (latest_ && !change.pixels && !change.graphicsPalette) return;
  try {
    if (latest_) Encode(*latest_, screen.retrace, screen.palette);
    // Nothing changed in colour (new pixel values of the same colours): one pixel carries the
    // delay.
    const PixelRectangle changed = latest_
                                       ? tracker.ColourChange().value_or(PixelRectangle{0, 0, 1, 1})
                                       : PixelRectangle{0, 0, kGraphicsWidth, kGraphicsHeight};
    // The frame's storage is taken once and used again, so that a long run asks for no more.
    if (!latest_) {
      latest_ = Frame{screen.retrace, screen.graphics, screen.palette, changed};
    } else {
      latest_->retrace = screen.retrace;
      latest_->pixels = screen.graphics;
      latest_->palette = screen.palette;
      latest_->changed = changed;
    }
  } catch (const std::bad_alloc&) {
    outOfMemory_ = true;
    throw;
  }
}

void GifRecording::Fail(const char* what) {
  if (failure_.empty()) failure_ = std::string("giflib: ") + what;
}

// The global palette is the second frame's: a program sets its palette after the mode set, so
// the first frame is often the mode set's blank screen in the BIOS's colours.
void GifRecording::Start(const Frame& first, const DacPalette& global) {
  std::string openError;
  if (!output_.Open(target_, openError)) {
    failure_ = openError;
    return;
  }
  row_.resize(kGraphicsWidth);
  int error = 0;
  gif_ = EGifOpen(&output_, AppendToOutput, &error);
  if (!gif_) return Fail(GifErrorString(error));
  EGifSetGifVersion(gif_, true);
  globalPalette_ = global;
  encodedCs_ = CentisecondsAtRetrace(first.retrace);
  auto colours = GifColours(global);
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  if (!map) return Fail("no memory for the palette");
  const int put = EGifPutScreenDesc(gif_, kGraphicsWidth, kGraphicsHeight, kColourBits, 0, map);
  GifFreeMapObject(map);
  if (put == GIF_ERROR) return Fail(GifErrorString(gif_->Error));
  // The application extension that browsers read as "loop for ever".
  static const GifByteType kNetscape[] = "NETSCAPE2.0";
  static const GifByteType kLoopForEver[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, 11, kNetscape) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, 3, kLoopForEver) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
    Fail(GifErrorString(gif_->Error));
  }
}

void GifRecording::Encode(const Frame& frame, uint64_t untilRetrace, const DacPalette& next) {
  if (!failure_.empty()) return;
  if (!gif_) Start(frame, next);
  if (!failure_.empty()) return;
  const uint64_t untilCs = CentisecondsAtRetrace(untilRetrace);
  uint64_t delayCs = untilCs - encodedCs_;
  encodedCs_ = untilCs;
  // A frame longer than a delay can say goes on in one-pixel frames that change nothing.
  PixelRectangle area = frame.changed;
  do {
    const uint64_t part = std::min(delayCs, kMaxDelayCs);
    PutImage(frame, area, part);
    delayCs -= part;
    area = {0, 0, 1, 1};
  } while (delayCs > 0 && failure_.empty());
}

void GifRecording::PutImage(const Frame& frame, const PixelRectangle& area, uint64_t delayCs) {
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;  // each frame draws over the one before
  control.UserInputFlag = false;
  control.DelayTime = static_cast<int>(delayCs);
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR) {
    return Fail(GifErrorString(gif_->Error));
  }
  ColorMapObject* local = nullptr;
  if (frame.palette != globalPalette_) {
    auto colours = GifColours(frame.palette);
    local = GifMakeMapObject(256, colours.data());
    if (!local) return Fail("no memory for the palette");
  }
  // giflib 5.2 keeps a copy of the image's local palette, and drops it without freeing it when
  // the next image has none: that copy goes here first.
  if (!local && gif_->Image.ColorMap) {
    GifFreeMapObject(gif_->Image.ColorMap);
    gif_->Image.ColorMap = nullptr;
  }
  const int put =
      EGifPutImageDesc(gif_, area.left, area.top, area.width, area.height, false, local);
  if (local) GifFreeMapObject(local);
  if (put == GIF_ERROR) return Fail(GifErrorString(gif_->Error));
  for (int y = area.top; y < area.top + area.height; ++y) {
    const uint8_t* start = &frame.pixels[static_cast<std::size_t>(y) * kGraphicsWidth + area.left];
    std::copy(start, start + area.width, row_.begin());
    if (EGifPutLine(gif_, row_.data(), area.width) == GIF_ERROR) {
      return Fail(GifErrorString(gif_->Error));
    }
  }
}

bool GifRecording::Finish(std::string& error) {
  if (latest_) {
    Encode(*latest_, lastGraphicsRetrace_ + 1, latest_->palette);
    latest_.reset();
  }
  if (!gif_ && failure_.empty()) return true;  // nothing was shown in mode 13h
  if (gif_) {
    int closeError = 0;
    if (EGifCloseFile(gif_, &closeError) == GIF_ERROR) Fail(GifErrorString(closeError));
    gif_ = nullptr;
  }
  std::string named = "the recording";
  if (!target_.stream && !target_.discard) named += ' ' + ShownText(target_.file.string());
  std::string reason;
  // A write that failed says why in the system's words; giflib's own says little.
  if (!output_.Failed() && !failure_.empty()) {
    error = "cannot write " + named + ": " + failure_;
    return false;
  }
  if (output_.Finish(reason)) return true;
  error = "cannot write " + named + ": " + (reason.empty() ? failure_ : reason);
  return false;
}
