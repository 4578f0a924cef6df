// rotdemo on a web page: the same settings, emulated PC and program as the native host, with
// the page (page.js) as display, keyboard and clock. The program runs inside one call of
// rotdemo_run; its waits hand control back to the page (Asyncify), which draws the latest
// retrace's picture at each of its own frames.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "demo/demo.h"
#include "host/core/dump_json.h"
#include "host/core/exit_codes.h"
#include "host/core/front_end_port.h"
#include "host/core/key_positions.h"
#include "host/core/phase_readout.h"
#include "host/core/picture_import.h"
#include "host/core/recorder.h"
#include "host/core/run_host.h"
#include "host/core/run_outcome.h"
#include "host/core/screen_picture.h"
#include "host/core/screen_state.h"
#include "host/core/screen_tracker.h"
#include "host/core/settings.h"
#include "host/core/text_screen.h"
#include "host/outputs/gif_animation.h"
#include "host/web/page_settings.h"
#include "platform/pc.h"
#include "platform/pc/keyboard_bios.h"
#include "platform/pc/machine.h"
#include "platform/text.h"

// The page's side (page.js): its clock in milliseconds (hidden time left out), a sleep and a
// yield that also wait while the page is hidden, and a stop at a held retrace.
EM_JS(double, PageNowMs, (), { return Module.page.now(); });
EM_ASYNC_JS(void, PageSleepMs, (double ms), { await Module.page.sleep(ms); });
EM_ASYNC_JS(void, PageYield, (), { await Module.page.yieldToPage(); });
EM_ASYNC_JS(void, PageHold, (double retrace), { await Module.page.hold(retrace); });
// A new picture to draw: the page draws at its next frame, and only then.
EM_JS(void, PageScreenChanged, (), { Module.page.screenChanged(); });

namespace {

// Thrown at a retrace when the page ends the run to start it again: not an ending of the run's
// own, so it has no exit code.
struct PageRestart {};

constexpr int kNoExitCode = -1;  // while the program runs, and after the page restarted it
constexpr const char* kFolder = "/dos";
constexpr double kVirtualSliceMs = 10;  // virtual timing hands control back this often

constexpr uint64_t kMaxLeadNs = 100'000'000;        // how far the clock may run ahead of the page's
constexpr uint64_t kTimerFloorNs = 5'000'000;       // the shortest sleep a browser's timer keeps
constexpr uint64_t kLongComputationNs = 8'000'000;  // over half a retrace

// The page's clock, for real timing. A sleep whose end nothing shows is put off: the clock runs
// ahead of the page's by up to kMaxLeadNs, and the lead is slept off before a changed screen is
// shown. Frames come at their time all the same, and in the long phases the page wakes about ten
// times a second rather than at every retrace.
class PageClock : public HostClock {
 public:
  uint64_t MonotonicNs() override { return std::max(PageNs(), aheadToNs_); }
  void SleepUntil(uint64_t monotonicNs) override {
    aheadToNs_ = std::max(aheadToNs_, monotonicNs);
    if (aheadToNs_ > PageNs() + kMaxLeadNs) SleepOffLead();
  }
  // A browser's timers, once they nest, wake the page no sooner than about 4 ms after they are
  // set. After a long computation (a frame at the host's speed that took most of a retrace) a
  // shorter sleep is yielded off instead (back to the page at once, until its end), so that the
  // frame still meets its retrace; after a short one the timer is late by less than the time
  // left to the next retrace, and costs nothing while it waits.
  void SleepOffLead() {
    uint64_t now = PageNs();
    const bool computedLong = now - awakeSinceNs_ > kLongComputationNs;
    if (aheadToNs_ > now + kTimerFloorNs || (aheadToNs_ > now && !computedLong)) {
      PageSleepMs(static_cast<double>(aheadToNs_ - now) / 1e6);
    } else {
      for (; aheadToNs_ > now; now = PageNs()) PageYield();
    }
    awakeSinceNs_ = PageNs();
  }

 private:
  static uint64_t PageNs() { return static_cast<uint64_t>(PageNowMs() * 1e6); }
  uint64_t aheadToNs_ = 0;
  uint64_t awakeSinceNs_ = 0;  // when the last sleep ended
};

PageClock& ThePageClock() {
  static PageClock clock;
  return clock;
}

// A colour as the canvas stores it: red, green, blue and alpha bytes in that order.
void PutRgba(uint32_t argb, uint8_t* out) {
  out[0] = static_cast<uint8_t>(argb >> 16);
  out[1] = static_cast<uint8_t>(argb >> 8);
  out[2] = static_cast<uint8_t>(argb);
  out[3] = 0xFF;
}

// The canvas picture of a screen, RGBA; gives its width and height (0 x 0: a black screen).
std::pair<int, int> RenderRgba(const ScreenState& screen, std::vector<uint8_t>& rgba) {
  if (!screen.graphics.empty()) {
    std::array<std::array<uint8_t, 4>, 256> colours{};
    for (int i = 0; i < 256; ++i) PutRgba(Argb(screen.palette[i]), colours[i].data());
    rgba.resize(screen.graphics.size() * 4);
    for (std::size_t i = 0; i < screen.graphics.size(); ++i) {
      std::memcpy(&rgba[i * 4], colours[screen.graphics[i]].data(), 4);
    }
    return {kGraphicsWidth, kGraphicsHeight};
  }
  const Picture picture = ScreenPicture(screen);
  rgba.resize(picture.pixels.size() * 4);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) PutRgba(picture.pixels[i], &rgba[i * 4]);
  return {picture.width, picture.height};
}

// The page's side of the shared run: the page draws the latest screen at its own frames, so a
// retrace only says that there is a new one; its keys are queued by rotdemo_key, its stop is a
// restart; virtual timing hands control back to the browser every few milliseconds.
class PagePort : public FrontEndPort {
 public:
  explicit PagePort(Timing timing) : timing_(timing) {}

  std::optional<HostStop> StopAsked() override;
  void ShowScreen(const ScreenTracker& screen) override;
  PortRequests TakeRequests() override;
  void ShowReadout(const std::string& /*text*/) override { changed_ = true; }
  void RetraceEnds(uint64_t retrace) override;
  // Virtual timing runs as fast as the browser allows: like a headless run, it ends when
  // nothing can come any more, counting the keys typed on the page as well as the script's.
  bool IdleStops() const override { return timing_ == Timing::kVirtual; }
  std::string IdleStopReason() const override;
  bool WriteStandardOutput(std::string_view text) override;

  // Tells the page that there is a new picture, when the screen or the readout changed; in
  // real timing, once the clock's lead is slept off.
  void Publish();

 private:
  Timing timing_;
  bool changed_ = false;
  double lastYieldMs_ = 0;
};

// The run as "Save GIF" gives it: the native program's animation, of the run so far, in memory.
// Past kGifBudgetBytes it starts again from the screen of then, so that a long run keeps its
// latest part within the page's fixed memory (the whole demo on the default model takes about
// 90 KB; at the host's speed phase 3 takes about 340 KB a second).
constexpr std::size_t kGifBudgetBytes = 4 << 20;

class PageGifRecorder : public Recorder {
 public:
  void Record(const ScreenTracker& screen) override {
    if (bytes_.size() > kGifBudgetBytes) {
      bytes_.clear();
      animation_ = GifAnimation(Keep(bytes_));
    }
    animation_.Add(screen);
  }
  // The file the animation would be if the run ended now; it goes on. Empty before a screen in
  // mode 13h.
  std::vector<uint8_t> SoFar() const {
    std::vector<uint8_t> file = bytes_;
    GifAnimation ending = animation_;
    ending.SendTo(Keep(file));
    if (!ending.Finish()) file.clear();
    return file;
  }

 private:
  static GifEncoder::Sink Keep(std::vector<uint8_t>& bytes) {
    return [&bytes](std::span<const uint8_t> piece) {
      bytes.insert(bytes.end(), piece.begin(), piece.end());
    };
  }
  std::vector<uint8_t> bytes_;
  GifAnimation animation_{Keep(bytes_)};
};

// The state the page reads between its frames.
struct PageState {
  uint32_t serial = 0;  // counts the records that look otherwise than the one before, over runs
  uint32_t drawnSerial = UINT32_MAX;
  std::vector<uint8_t> rgba;  // the latest record as the canvas takes it
  int width = 0;
  int height = 0;
  std::string text;    // the text screen as text; empty in graphics mode
  std::string output;  // the program's standard output so far, as UTF-8
  std::string cpu;     // the run's processor model, as ROTDEMO_CPU names it
  // The latest run (its screen and readout stay readable after its end), and the page's side.
  std::unique_ptr<PagePort> port;
  std::unique_ptr<RunHost> run;
  const PageGifRecorder* gif = nullptr;  // the run's recording, which the run owns
  std::vector<uint8_t> gifBytes;         // the latest made of it, until the page took it
  std::deque<KeyStroke> typed;
  std::vector<uint64_t> holds;  // the retraces at which the run waits for the page (hold=)
  bool stopRequested = false;
  bool running = false;
  int exitCode = kNoExitCode;
  std::string message;      // a refusal or stop of the last run
  std::string advice;       // after a run that ended on its picture: what the picture must be
  std::string warnings;     // the unknown settings it ignored, on one line
  std::string endWarnings;  // what the run's end warns of (scripted keys lost), on one line
  std::vector<std::pair<uint8_t, uint8_t>> keyboardAfterRun;
  std::string json;
};

PageState& State() {
  static PageState state;
  return state;
}

// The latest retrace's screen (a blank one before any run).
const ScreenState& Shown() {
  static const ScreenState none;
  return State().run ? State().run->screen().Screen() : none;
}

// 1000 as "1,000".
std::string Grouped(uint64_t number) {
  std::string digits = std::to_string(number);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

std::optional<HostStop> PagePort::StopAsked() {
  if (State().stopRequested) throw PageRestart{};
  return std::nullopt;
}

// Whether the screen looks otherwise: the blinking counts in text mode only.
void PagePort::ShowScreen(const ScreenTracker& screen) {
  const ScreenChange& change = screen.Change();
  const bool text = screen.Screen().mode == kTextMode;
  if (change.first || change.mode || change.pixels || change.palette || change.cells ||
      change.cursor || (text && change.blink)) {
    changed_ = true;
  }
}

PortRequests PagePort::TakeRequests() {
  std::deque<KeyStroke>& typed = State().typed;
  PortRequests requests;
  requests.keys.assign(typed.begin(), typed.end());
  typed.clear();
  return requests;
}

void PagePort::RetraceEnds(uint64_t retrace) {
  Publish();
  const std::vector<uint64_t>& holds = State().holds;
  if (std::find(holds.begin(), holds.end(), retrace) != holds.end()) {
    PageHold(static_cast<double>(retrace));
  }
  if (timing_ == Timing::kVirtual && PageNowMs() - lastYieldMs_ >= kVirtualSliceMs) {
    PageYield();
    lastYieldMs_ = PageNowMs();
  }
}

std::string PagePort::IdleStopReason() const {
  return "in virtual timing, " + Grouped(kIdleRetraceLimit) +
         " retraces after the last key (give more keys with keys=...)";
}

bool PagePort::WriteStandardOutput(std::string_view text) {
  State().output += text;
  return true;
}

void PagePort::Publish() {
  if (!changed_) return;
  changed_ = false;
  if (timing_ == Timing::kReal) ThePageClock().SleepOffLead();
  ++State().serial;
  PageScreenChanged();
}

// Runs the program to its end; gives its exit code, or nothing when the page restarted it.
std::optional<int> RunOnPage(const Settings& settings) {
  PageState& state = State();
  MachineConfig config = settings.machine;
  config.currentDirectory = kFolder;
  config.hostClock = &ThePageClock();
  Machine machine(config, state.run.get());
  std::optional<RunOutcome> outcome;
  try {
    outcome = state.run->Run(machine, RotdemoProgram);
  } catch (const PageRestart&) {
  }
  state.run->LookAgain(machine);
  state.port->Publish();
  state.keyboardAfterRun = machine.keyboardBios().Waiting();
  if (!outcome) return std::nullopt;
  for (const std::string& warning : outcome->warnings) {
    std::printf("rotdemo: warning: %s\n", warning.c_str());
    state.endWarnings += (state.endWarnings.empty() ? "" : "; ") + warning;
  }
  state.message = outcome->stopMessage;
  const ScreenState screen = ScreenStateOf(machine);
  const std::string text = screen.mode == kTextMode ? TerminalText(screen.text, false) : "";
  state.advice = RefusedPictureAdvice(outcome->exitCode, text, AdviceFor::kPage).value_or("");
  return outcome->exitCode;
}

// The picture made of a file the page was given (host/core/picture_import.h): what the page
// wrote into, the picture's bytes kept for rotdemo_picture, or the reason it is none.
struct PagePicture {
  std::vector<uint8_t> given;
  std::vector<uint8_t> pcx;
  std::string error;
};

PagePicture& ThePicture() {
  static PagePicture picture;
  return picture;
}

// The largest image decoded here: its RGBA (decoded, then copied) must fit the page's fixed
// memory beside the emulated PC; the browser decodes and scales down larger ones (page.js, which
// also hands over no file larger than 4 MiB).
constexpr uint64_t kLargestPagePixels = 1u << 20;

}  // namespace

extern "C" {

// What the page's address sets, for the page before a run, as JSON: the refusal's line (empty
// when none), the processor model (its cpu= name, empty when refused, and then the refused
// value quoted) and whether the built-in picture is wanted. The run's warnings are in its state.
EMSCRIPTEN_KEEPALIVE const char* rotdemo_settings(const char* query) {
  static std::string json;
  const PageSettingsOutcome outcome = ReadPageQuery(query);
  json = "{\"refusal\":" + JsonString(outcome.refusal) + ",\"cpu\":" + JsonString(outcome.cpu) +
         ",\"refusedCpu\":" + JsonString(outcome.refusedCpu) +
         ",\"picture\":" + (outcome.picture ? "true" : "false") + "}";
  return json.c_str();
}

// Runs the program with the settings of the address's query; gives its exit code (64 for a
// refused setting), or -1 when the page stopped it to start it again.
EMSCRIPTEN_KEEPALIVE int rotdemo_run(const char* query) {
  PageState& state = State();
  const uint32_t serial = state.serial;
  state = PageState{};
  state.serial = serial;
  const PageSettingsOutcome read = ReadPageQuery(query);
  state.warnings = read.warnings;
  if (!read.settings) {
    state.message = read.refusal;
    state.exitCode = kExitBadSetting;
    return state.exitCode;
  }
  const std::optional<Settings>& settings = read.settings;
  state.holds = read.own->holds;
  state.cpu = CpuModelInfoOf(settings->machine.cpu).name;
  state.port = std::make_unique<PagePort>(settings->machine.timing);
  state.run = std::make_unique<RunHost>(*settings, *state.port);
  auto gif = std::make_unique<PageGifRecorder>();
  state.gif = gif.get();
  state.run->AddRecorder(std::move(gif));
  state.running = true;
  state.exitCode = RunOnPage(*settings).value_or(kNoExitCode);
  state.running = false;
  return state.exitCode;
}

// Ends the run at its next retrace.
EMSCRIPTEN_KEEPALIVE void rotdemo_stop() { State().stopRequested = true; }

// Where the page writes the code of a key for rotdemo_key (a call with a string argument would
// take stack while the program's wait holds it).
EMSCRIPTEN_KEEPALIVE char* rotdemo_key_code() {
  static char code[32];
  return code;
}

// A key pressed on the page, by the browser's key code ("KeyA", "Numpad5"); modifiers: 1 Shift,
// 2 Ctrl, 4 Alt, 8 Caps Lock. Gives 1 when the running program gets a keystroke of it that it
// can read (typed at the next retrace), 2 when the keystroke is typed but the keyboard BIOS
// drops it before the program reads (F11, F12), 0 when nothing is typed.
EMSCRIPTEN_KEEPALIVE int rotdemo_key(const char* code, int modifiers) {
  const KeyModifiers held{(modifiers & 1) != 0, (modifiers & 2) != 0, (modifiers & 4) != 0,
                          (modifiers & 8) != 0};
  const auto usage = UsbUsageOfKeyCode(code);
  const auto key = usage ? KeyStrokeFromUsbUsage(*usage, held) : std::nullopt;
  if (!key || !State().running) return 0;
  State().typed.push_back(*key);
  return OnlyEnhancedFunctionsGive(key->character, key->scan) ? 2 : 1;
}

// The keys the page knows, one a line: the browser's code, a tab, and what rotdemo_key gives for
// it without Shift (1 read by the program, 2 typed and dropped, 0 nothing typed), so that the
// page decides at once whether to keep a key from the browser.
EMSCRIPTEN_KEEPALIVE const char* rotdemo_key_kinds() {
  static std::string lines;
  lines.clear();
  for (const std::string& code : KeyCodeNames()) {
    const auto key = KeyStrokeFromUsbUsage(*UsbUsageOfKeyCode(code), KeyModifiers{});
    const int kind = !key ? 0 : OnlyEnhancedFunctionsGive(key->character, key->scan) ? 2 : 1;
    lines += code + "\t" + std::to_string(kind) + "\n";
  }
  return lines.c_str();
}

// Makes the run so far as an animated GIF (nothing before a screen in mode 13h); gives its
// length. rotdemo_gif_bytes gives where it is, until rotdemo_gif_taken.
EMSCRIPTEN_KEEPALIVE int rotdemo_make_gif() {
  PageState& state = State();
  state.gifBytes = state.gif ? state.gif->SoFar() : std::vector<uint8_t>{};
  return static_cast<int>(state.gifBytes.size());
}
EMSCRIPTEN_KEEPALIVE const uint8_t* rotdemo_gif_bytes() { return State().gifBytes.data(); }
EMSCRIPTEN_KEEPALIVE void rotdemo_gif_taken() { std::vector<uint8_t>().swap(State().gifBytes); }

// Makes the canvas picture of the latest record, when it is new; gives its serial number.
EMSCRIPTEN_KEEPALIVE uint32_t rotdemo_render() {
  PageState& state = State();
  if (state.drawnSerial == state.serial) return state.serial;
  const ScreenState& shown = Shown();
  std::tie(state.width, state.height) = RenderRgba(shown, state.rgba);
  state.text = shown.mode == kTextMode ? TerminalText(shown.text, false) : "";
  state.drawnSerial = state.serial;
  return state.serial;
}

EMSCRIPTEN_KEEPALIVE const uint8_t* rotdemo_pixels() { return State().rgba.data(); }
EMSCRIPTEN_KEEPALIVE int rotdemo_width() { return State().width; }
EMSCRIPTEN_KEEPALIVE int rotdemo_height() { return State().height; }
EMSCRIPTEN_KEEPALIVE const char* rotdemo_text() { return State().text.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* rotdemo_output() { return State().output.c_str(); }
// The readout beside the screen (the window title's words); empty before a run.
EMSCRIPTEN_KEEPALIVE const char* rotdemo_readout() {
  const PageState& state = State();
  return state.run ? state.run->readout().Text().c_str() : "";
}
// The readout as values, for the page to lay out itself, as JSON: its parts (the name and
// the model, empty before a run; the caption on the screen, empty when none; after it the rate
// or the words that say it is coming), and the phase's rate as the readout words it and its
// frames a second and milliseconds a frame (empty and 0 before the phase's second frame), and
// its frames after the first.
EMSCRIPTEN_KEEPALIVE const char* rotdemo_reading() {
  static std::string json;
  const PageState& state = State();
  const PhaseReadout* readout = state.run ? &state.run->readout() : nullptr;
  const PhaseReading reading = readout ? readout->Reading() : PhaseReading{};
  const bool captioned = readout && !reading.caption.empty();
  json = "{\"name\":" + JsonString(readout ? PhaseReadout::kName : "") +
         ",\"model\":" + JsonString(readout ? readout->Model() : "") +
         ",\"caption\":" + JsonString(reading.caption) +
         ",\"words\":" + JsonString(captioned ? PhaseReadout::RateOrFirstFrame(reading) : "") +
         ",\"rate\":" + JsonString(reading.RateText()) +
         ",\"framesPerSecond\":" + std::to_string(reading.FramesPerSecond()) +
         ",\"msPerFrame\":" + std::to_string(reading.MillisecondsPerFrame()) +
         ",\"framesAfterFirst\":" + std::to_string(reading.framesAfterFirst) + "}";
  return json.c_str();
}
// The phases seen so far and where each one's cycles went, as the dump's "phases" list; empty
// before a run.
EMSCRIPTEN_KEEPALIVE const char* rotdemo_phase_costs() {
  static std::string json;
  json = State().run ? PhasesJson(State().run->phaseCosts().Phases()) : "[]";
  return json.c_str();
}
// Whether the record rotdemo_render made shows nothing yet (one colour, or an empty text):
// looked at only when the page asks, and it asks only until a picture shows something.
EMSCRIPTEN_KEEPALIVE int rotdemo_blank() {
  const PageState& state = State();
  const std::vector<uint8_t>& pixels = Shown().graphics;
  const bool blank = Shown().mode == kTextMode
                         ? state.text.empty()
                         : std::all_of(pixels.begin(), pixels.end(),
                                       [&](uint8_t pixel) { return pixel == pixels.front(); });
  return blank ? 1 : 0;
}

// The processor models, the default first: one a line, its ROTDEMO_CPU name, a tab, and its
// name in the readout.
EMSCRIPTEN_KEEPALIVE const char* rotdemo_cpu_models() {
  static std::string lines;
  lines.clear();
  for (const CpuModelInfo& model : CpuModels()) {
    lines += std::string(model.name) + "\t" + ModelReadoutName(model.model) + "\n";
  }
  return lines.c_str();
}

// The run's state for the page and its tests, as JSON: the latest record's retrace and mode,
// whether the program runs, on which model, the readout, its exit code and what it means, the
// message, the keystrokes it left, the warnings of its end.
EMSCRIPTEN_KEEPALIVE const char* rotdemo_state() {
  PageState& state = State();
  std::string json =
      "{\"retrace\":" + std::to_string(Shown().retrace) +
      ",\"mode\":" + std::to_string(Shown().mode) +
      ",\"running\":" + (state.running ? "true" : "false") + ",\"cpu\":" + JsonString(state.cpu) +
      ",\"readout\":" + JsonString(state.run ? state.run->readout().Text() : "") +
      ",\"reading\":" + rotdemo_reading() + ",\"exitCode\":" + std::to_string(state.exitCode) +
      ",\"meaning\":" + JsonString(ExitCodeMeaning(state.exitCode)) +
      ",\"message\":" + JsonString(state.message) + ",\"warnings\":" + JsonString(state.warnings) +
      ",\"keyboard\":[";
  for (std::size_t i = 0; i < state.keyboardAfterRun.size(); ++i) {
    if (i) json += ',';
    json += "[" + std::to_string(state.keyboardAfterRun[i].first) + "," +
            std::to_string(state.keyboardAfterRun[i].second) + "]";
  }
  state.json = json + "],\"advice\":" + JsonString(state.advice) +
               ",\"endWarnings\":" + JsonString(state.endWarnings) + "}";
  return state.json.c_str();
}

// Where the page writes a file's bytes, or an image's RGBA, for the calls below.
EMSCRIPTEN_KEEPALIVE uint8_t* rotdemo_picture_buffer(int size) {
  PagePicture& picture = ThePicture();
  picture = PagePicture{};
  picture.given.resize(static_cast<std::size_t>(std::max(size, 0)));
  return picture.given.data();
}

// The file's bytes in the buffer made the picture: 1 when converted, 0 when it was a PCX kept as
// it is (the program's loader then says what it makes of it), -1 when it is no image this code
// reads (the page may decode it itself and give rotdemo_picture_from_rgba its pixels).
EMSCRIPTEN_KEEPALIVE int rotdemo_picture_from_file() {
  PagePicture& picture = ThePicture();
  const auto imported = ImportPicture(picture.given, picture.error, kLargestPagePixels);
  picture.given = {};
  if (!imported) return -1;
  picture.pcx = imported->pcx;
  return imported->converted ? 1 : 0;
}

// The image in the buffer, width x height RGBA as the browser decoded it, made the picture: 1,
// or -1 when the buffer does not hold that many pixels.
EMSCRIPTEN_KEEPALIVE int rotdemo_picture_from_rgba(int width, int height) {
  PagePicture& picture = ThePicture();
  const std::size_t bytes = std::size_t{4} * static_cast<std::size_t>(std::max(width, 0)) *
                            static_cast<std::size_t>(std::max(height, 0));
  if (bytes == 0 || bytes != picture.given.size()) {
    picture.error = "the image has no pixels";
    return -1;
  }
  picture.pcx = PictureFromImage(RgbaImage{width, height, std::move(picture.given)});
  picture.given = {};
  return 1;
}

EMSCRIPTEN_KEEPALIVE const uint8_t* rotdemo_picture() { return ThePicture().pcx.data(); }
EMSCRIPTEN_KEEPALIVE int rotdemo_picture_size() {
  return static_cast<int>(ThePicture().pcx.size());
}
EMSCRIPTEN_KEEPALIVE const char* rotdemo_picture_error() { return ThePicture().error.c_str(); }

}  // extern "C"
