// The window for real, on an X server of the test's own (Xvfb): the mode 13h picture through
// the DAC at an integer scale in the 4:3 shape, read back from a screenshot of the root window;
// keys into the BIOS buffer; Alt+Enter toggles full screen; closing the window ends the run.
#include "host/window/window_display.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "demo/demo.h"
#include "platform/keyboard.h"
#include "tests/host/hosted_run.h"
#include "tests/support/x11_titles.h"
#include "tests/support/xvfb_server.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define ROTDEMO_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define ROTDEMO_LEAK_CHECKS 1
#endif
#endif

namespace {

// SDL's video start-up keeps some memory (D-Bus, the X libraries) to the end of the process;
// that is the libraries' own and not counted as leaks of this test.
class LibraryLeaksIgnored {
 public:
#ifdef ROTDEMO_LEAK_CHECKS
  LibraryLeaksIgnored() { __lsan_disable(); }
  ~LibraryLeaksIgnored() { __lsan_enable(); }
#else
  LibraryLeaksIgnored() {}
  ~LibraryLeaksIgnored() {}
#endif
  LibraryLeaksIgnored(const LibraryLeaksIgnored&) = delete;
  LibraryLeaksIgnored& operator=(const LibraryLeaksIgnored&) = delete;
};

// Sets an environment variable for the scope's lifetime.
class VariableOverride {
 public:
  VariableOverride(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~VariableOverride() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  VariableOverride(const VariableOverride&) = delete;
  VariableOverride& operator=(const VariableOverride&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

struct Rgb {
  int red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  Rgb At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// The root window through xwd and xwdtopnm, as a binary PPM.
std::optional<Screenshot> TakeScreenshot(const std::string& display) {
  const std::string command = "xwd -root -silent -display " + display + " | xwdtopnm 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  Screenshot shot;
  int maxValue = 0;
  // xwdtopnm writes 16-bit samples for some visuals: big-endian, scaled down here.
  if (std::fscanf(pipe, "P6 %d %d %d", &shot.width, &shot.height, &maxValue) == 3 &&
      std::fgetc(pipe) != EOF && (maxValue == 255 || maxValue == 65535)) {
    const std::size_t sampleBytes = maxValue == 255 ? 1 : 2;
    std::vector<uint8_t> samples(static_cast<std::size_t>(shot.width) * shot.height * 3 *
                                 sampleBytes);
    if (std::fread(samples.data(), 1, samples.size(), pipe) == samples.size()) {
      shot.rgb.resize(samples.size() / sampleBytes);
      for (std::size_t i = 0; i < shot.rgb.size(); ++i) {
        const unsigned value =
            sampleBytes == 1 ? samples[i] : (samples[2 * i] << 8u) | samples[2 * i + 1];
        shot.rgb[i] = static_cast<uint8_t>((value * 255u + maxValue / 2) / maxValue);
      }
    }
  }
  pclose(pipe);
  if (shot.rgb.empty()) return std::nullopt;
  return shot;
}

struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

// The bounding box of the pixels of one colour.
Box BoxOf(const Screenshot& shot, Rgb colour) {
  Box box{shot.width, shot.height, -1, -1};
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (!(shot.At(x, y) == colour)) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

// The bounding box of everything that is not black.
Box PictureBox(const Screenshot& shot) {
  Box box{shot.width, shot.height, -1, -1};
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (shot.At(x, y) == Rgb{}) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};
const Rgb kBlue{0, 0, 255};
const Rgb kWhite{255, 255, 255};
const Rgb kBrownish{Dac6To8(32), Dac6To8(16), Dac6To8(8)};

// Left half red, right half green above blue, a white 10 x 10 square in the top-left corner
// and a 10 x 10 square of a mid colour in the bottom-right one.
void DrawTestPattern() {
  SetVideoMode(0x13);
  SetDacEntry(1, 63, 0, 0);
  SetDacEntry(2, 0, 63, 0);
  SetDacEntry(3, 0, 0, 63);
  SetDacEntry(4, 63, 63, 63);
  SetDacEntry(5, 32, 16, 8);
  uint8_t* screen = MemoryAt(kGraphicsScreen, kGraphicsScreenBytes);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      uint8_t colour = x < 160 ? 1 : (y < 100 ? 2 : 3);
      if (x < 10 && y < 10) colour = 4;
      if (x >= 310 && y >= 190) colour = 5;
      screen[y * 320 + x] = colour;
    }
  }
}

// Draws and screenshots until the picture has the expected size (the X server shows the window
// a little after it is created), a bounded number of times.
std::optional<Screenshot> ShotOfPicture(WindowDisplay& window, Machine& machine,
                                        const std::string& display, int width, int height) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    window.Draw(ScreenStateOf(machine));
    const auto shot = TakeScreenshot(display);
    if (shot) {
      const Box box = PictureBox(*shot);
      if (box.width() == width && box.height() == height) return shot;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

void ExpectPattern(const Screenshot& shot, int scale) {
  const Box picture = PictureBox(shot);
  ASSERT_EQ(picture.width() * 3, picture.height() * 4);
  EXPECT_EQ(shot.At(picture.left + 80 * scale, picture.top + 120 * scale), kRed);
  EXPECT_EQ(shot.At(picture.left + 240 * scale, picture.top + 60 * scale), kGreen);
  EXPECT_EQ(shot.At(picture.left + 240 * scale, picture.top + 180 * scale), kBlue);
  // Each pixel is 1.2 times as tall as wide: 10 x 10 pixels cover 10 x 12 output units.
  const Box white = BoxOf(shot, kWhite);
  EXPECT_EQ(white.left, picture.left);
  EXPECT_EQ(white.top, picture.top);
  EXPECT_EQ(white.width(), 10 * scale);
  EXPECT_NEAR(white.height(), 12 * scale, 1);
  const Box corner = BoxOf(shot, kBrownish);
  EXPECT_EQ(corner.right, picture.right);
  EXPECT_EQ(corner.bottom, picture.bottom);
  EXPECT_EQ(corner.width(), 10 * scale);
  EXPECT_NEAR(corner.height(), 12 * scale, 1);
}

void PushKey(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  SDL_PushEvent(&event);
}

void PushClick(Uint8 button) {
  SDL_Event event{};
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = button;
  event.button.state = SDL_PRESSED;
  event.button.clicks = 1;
  SDL_PushEvent(&event);
}

// A window on an X server of the test's own, drawn by SDL's own renderer: on Xvfb the GL one is
// Mesa's llvmpipe, whose threads the leak checker cannot stop at exit.
class WindowDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    display_.emplace("DISPLAY", server.display());
    driver_.emplace("SDL_VIDEODRIVER", "x11");
    renderer_.emplace("SDL_RENDER_DRIVER", "software");
    std::string error;
    window = WindowDisplay::Open(error);
    ASSERT_NE(window, nullptr) << error;
  }
  void TearDown() override { window.reset(); }

  XvfbServer server;

 private:
  std::optional<VariableOverride> display_;
  std::optional<VariableOverride> driver_;
  std::optional<VariableOverride> renderer_;
  LibraryLeaksIgnored libraryLeaks_;

 protected:
  std::unique_ptr<WindowDisplay> window;
};

TEST_F(WindowDisplayTest, ShowsMode13hAt4By3ScaleTakesKeysAndEndsWhenClosed) {
  Settings settings = HeadlessSettings();
  settings.display = DisplayKind::kWindow;
  NativeRun run(settings, *window);
  Machine& machine = run.machine();
  const RunOutcome outcome = run.Run([] {
    DrawTestPattern();
    for (int i = 0; i < 3; ++i) WaitForRetraceStart();
    Halt(0);
  });
  ASSERT_EQ(outcome.exitCode, 0) << outcome.stopMessage;

  const auto shot = ShotOfPicture(*window, machine, server.display(), 960, 720);
  ASSERT_TRUE(shot.has_value()) << "no 960 x 720 picture on the screen";
  ExpectPattern(*shot, 3);

  PushKey(SDL_SCANCODE_A, SDLK_a, KMOD_NONE);
  PushKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT);
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
  PushKey(SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE);
  PushClick(SDL_BUTTON_LEFT);   // a click ends a phase as a key does: Space
  PushClick(SDL_BUTTON_RIGHT);  // any other button nothing
  run.host().RetraceBegins(machine, machine.Retraces());
  const std::vector<std::pair<uint8_t, uint8_t>> typed = {{'a', 0x1E}, {0, 0x3B}, {' ', 0x39}};
  EXPECT_EQ(machine.keyboardBios().Waiting(), typed);

  // Alt+Enter toggles full screen, and typed nothing (the picture in full screen is the next
  // test's).
  EXPECT_TRUE(window->FullScreen());
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RALT);
  run.host().RetraceBegins(machine, machine.Retraces());
  EXPECT_FALSE(window->FullScreen());
  EXPECT_EQ(machine.keyboardBios().Waiting(), typed);

  // A retrace after a change of the DAC shows the new colour.
  machine.vga().SetPaletteEntry(1, DacColour{63, 63, 0});
  run.host().RetraceBegins(machine, machine.Retraces());
  bool yellow = false;
  for (int attempt = 0; attempt < 100 && !yellow; ++attempt) {
    const auto again = TakeScreenshot(server.display());
    const Box picture = again ? PictureBox(*again) : Box{};
    yellow = again && picture.width() == 960 &&
             again->At(picture.left + 240, picture.top + 360) == Rgb{255, 255, 0};
    if (!yellow) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(yellow) << "the DAC change did not reach the window";

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  try {
    run.host().RetraceBegins(machine, machine.Retraces());
    ADD_FAILURE() << "closing the window did not end the run";
  } catch (const HostStop& stop) {
    EXPECT_EQ(stop.exitCode, kExitInterrupted);
  }
  window.reset();
}

TEST_F(WindowDisplayTest, ClosingTheWindowDuringAWaitForAKeyEndsTheRunAtOnce) {
  Settings settings = HeadlessSettings();
  settings.display = DisplayKind::kWindow;
  settings.machine.timing = Timing::kReal;
  NativeRun run(settings, *window);
  std::chrono::steady_clock::time_point closed;
  std::atomic<bool> ended = false;
  std::thread closer([this, &closed, &ended] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    closed = std::chrono::steady_clock::now();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // A wait that does not hear the close would last for ever: fail instead of waiting.
    for (int i = 0; i < 400 && !ended; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!ended) {
      std::fputs("closing the window did not end the wait within 20 s\n", stderr);
      server.End();
      std::abort();
    }
  });
  const RunOutcome outcome = run.Run([] {
    ReadKey();  // no key comes
    Halt(0);
  });
  const auto endedAt = std::chrono::steady_clock::now();
  ended = true;
  closer.join();
  EXPECT_EQ(outcome.exitCode, kExitInterrupted) << outcome.stopMessage;
  EXPECT_EQ(outcome.stopMessage, "the window was closed");
  EXPECT_LT(endedAt - closed, std::chrono::seconds(2));
}

// Without a window manager the X server would keep the window's size when SDL asks for full
// screen, and SDL would draw for the screen's size: the picture must still be whole, at an
// integer scale that fits the window, which the window makes as large as the screen itself.
TEST_F(WindowDisplayTest, FullScreenWithoutAWindowManagerShowsTheWholePictureAtAScaleThatFits) {
  Settings settings = HeadlessSettings();
  settings.display = DisplayKind::kWindow;
  NativeRun run(settings, *window);
  Machine& machine = run.machine();
  ASSERT_EQ(run.Run([] {
                 DrawTestPattern();
                 WaitForRetraceStart();
                 Halt(0);
               })
                .exitCode,
            0);
  ASSERT_TRUE(ShotOfPicture(*window, machine, server.display(), 960, 720).has_value());
  for (int toggle = 0; toggle < 2; ++toggle) {
    PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    run.host().RetraceBegins(machine, machine.Retraces());
    EXPECT_EQ(window->FullScreen(), toggle == 0);
    // Full screen: the whole 1280 x 1024 screen, so 4 times; back: the window's 3 times. The
    // server settles a little after the request, and the window hears of it at a retrace.
    const int scale = toggle == 0 ? 4 : 3;
    std::optional<Screenshot> shot;
    for (int attempt = 0; attempt < 40; ++attempt) {
      run.host().RetraceBegins(machine, machine.Retraces());
      window->Draw(ScreenStateOf(machine));
      shot = TakeScreenshot(server.display());
      if (shot && PictureBox(*shot).width() == 320 * scale) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(shot.has_value());
    const Box picture = PictureBox(*shot);
    EXPECT_EQ(picture.width(), 320 * scale);
    EXPECT_EQ(picture.height(), 240 * scale);
    ExpectPattern(*shot, scale);
  }
}

// The window, with every title it is given read back from the X server.
class TitleWatcher : public Display {
 public:
  TitleWatcher(WindowDisplay& window, std::string display)
      : window_(window), display_(std::move(display)) {}
  void ShowScreen(const ScreenTracker& screen) override { window_.ShowScreen(screen); }
  PortRequests TakeRequests() override { return window_.TakeRequests(); }
  std::optional<HostStop> WhileSleeping() override { return window_.WhileSleeping(); }
  void ShowReadout(const std::string& text) override {
    window_.ShowReadout(text);
    // The server takes SDL's request a little later: a bounded number of looks.
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::vector<std::string> now = WindowTitles(display_);
      if (std::find(now.begin(), now.end(), text) != now.end()) {
        titles.push_back(text);
        return;
      }
      SDL_PumpEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  bool TakesKeys() const override { return true; }

  std::vector<std::string> titles;

 private:
  WindowDisplay& window_;
  std::string display_;
};

TEST_F(WindowDisplayTest, TheTitleNamesTheModelThePhaseAndItsSteadyRate) {
  Settings settings = HeadlessSettings();
  settings.display = DisplayKind::kWindow;
  settings.machine.currentDirectory = ROTDEMO_SOURCE_DIR "/assets";
  std::string error;
  settings.keys = *ParseKeyScript("400,600,700", error);
  TitleWatcher watcher(*window, server.display());
  NativeRun run(settings, watcher);
  ASSERT_EQ(run.Run(RotdemoProgram).exitCode, 0);

  const std::string model = "rotdemo — i386DX-33 + i387DX — ";
  // The phases' rates as the window shows them; the exact figures are the readout test's.
  const std::string expected[] = {model + "sans table précalculée — first frame, timing the next",
                                  model + "sans table précalculée — 1.3 frames/s, ",
                                  model + "AVEC table — ", model + "table + optimisation — "};
  for (const std::string& start : expected) {
    const bool read =
        std::any_of(watcher.titles.begin(), watcher.titles.end(), [&](const std::string& title) {
          return title.starts_with(start) &&
                 (title.ends_with("next") || title.ends_with("a frame"));
        });
    EXPECT_TRUE(read) << "the window never read: " << start << "…";
  }
  window.reset();
}

}  // namespace
