// A capture's cost: the program's PNG writer (a whole file, written and renamed into place) in
// one process with plain libpng at the same settings writing the same screen to an open file,
// each iteration one of each; its encoder alone against the same, both into a file opened the
// same way; and the writer with the C library's heap trimmed as it is by default and with
// trimming off (mallopt), to see what giving zlib's memory back at every capture and touching
// fresh pages at the next one costs. Counters: microseconds a capture,
// the ratio, and the minor page faults a capture.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <png.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_pc.h"
#include "demo/demo.h"
#include "host/core/screen_picture.h"
#include "host/outputs/png_writer.h"
#include "platform/pc.h"
#include "platform/pc_map.h"

namespace {

double ThreadMicros() {
  timespec time{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
  return static_cast<double>(time.tv_sec) * 1e6 + static_cast<double>(time.tv_nsec) / 1e3;
}

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// A phase-1 screen and its palette, from the program's own frame.
struct Screen {
  std::vector<uint8_t> pixels;
  DacPalette palette;
};

Screen PhaseOneScreen() {
  BenchPc pc;
  ShowFrame(kDemoPhases[0].renderer, Cp437(kDemoPhases[0].captionUtf8), RetraceWait::kLeaveOut);
  const uint8_t* screen = MemoryAt(kGraphicsScreen, kGraphicsScreenBytes);
  return {std::vector<uint8_t>(screen, screen + kGraphicsScreenBytes),
          pc.machine().vga().palette()};
}

// libpng as its manual has it, at the writer's settings: compression level 1, no filter.
void PlainPng(const char* file, const Screen& screen) {
  std::FILE* stream = std::fopen(file, "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_init_io(png, stream);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, kGraphicsWidth, kGraphicsHeight, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[256];
  for (int i = 0; i < 256; ++i) {
    colours[i] = {Dac6To8(screen.palette[i].red), Dac6To8(screen.palette[i].green),
                  Dac6To8(screen.palette[i].blue)};
  }
  png_set_PLTE(png, info, colours, 256);
  png_write_info(png, info);
  for (int y = 0; y < kGraphicsHeight; ++y) {
    png_write_row(png, screen.pixels.data() + y * kGraphicsWidth);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(stream);
}

class Folder {
 public:
  Folder() : path_(std::filesystem::temp_directory_path() / "rotdemo-png-bench") {
    std::filesystem::create_directories(path_);
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  std::filesystem::path File(const char* name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Each iteration times one and then the other; setUp runs before each, untimed.
void Against(benchmark::State& state, const std::function<void()>& beforeWork,
             const std::function<void()>& work, const std::function<void()>& beforeFloor,
             const std::function<void()>& floor) {
  double workTime = 0, floorTime = 0;
  long workFaults = 0, floorFaults = 0;
  for (auto _ : state) {
    beforeWork();
    long faults = MinorFaults();
    double start = ThreadMicros();
    work();
    workTime += ThreadMicros() - start;
    workFaults += MinorFaults() - faults;
    beforeFloor();
    faults = MinorFaults();
    start = ThreadMicros();
    floor();
    floorTime += ThreadMicros() - start;
    floorFaults += MinorFaults() - faults;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["us"] = workTime / n;
  state.counters["floor_us"] = floorTime / n;
  state.counters["ratio"] = workTime / floorTime;
  state.counters["faults"] = static_cast<double>(workFaults) / n;
  state.counters["floor_faults"] = static_cast<double>(floorFaults) / n;
}

constexpr int kDefaultTrimThreshold = 128 * 1024;  // glibc's, before it adapts it

void BM_PngCaptureAgainstPlainLibpng(benchmark::State& state) {
  const Screen screen = PhaseOneScreen();
  const Folder folder;
  const std::filesystem::path capture = folder.File("capture.png");
  const std::string plain = folder.File("plain.png").string();
  std::string error;
  Against(
      state, [] {},
      [&] {
        WriteIndexedPng(capture, kGraphicsWidth, kGraphicsHeight, screen.pixels.data(),
                        screen.palette, error);
      },
      [] {}, [&] { PlainPng(plain.c_str(), screen); });
}

// The same as a run writes its captures, each under a new name (above, each replaces the one
// before, which whole-or-nothing makes a link and a rename where plain libpng truncates); the
// files of the iteration before removed untimed.
void BM_PngNewCaptureAgainstPlainLibpng(benchmark::State& state) {
  const Screen screen = PhaseOneScreen();
  const Folder folder;
  int number = 0;
  std::filesystem::path capture;
  std::string plain;
  std::string error;
  const auto next = [&] {
    std::filesystem::remove(capture);
    std::filesystem::remove(plain);
    const std::string name = std::to_string(++number) + ".png";
    capture = folder.File(("capture-" + name).c_str());
    plain = folder.File(("plain-" + name).c_str()).string();
  };
  Against(
      state, next,
      [&] {
        WriteIndexedPng(capture, kGraphicsWidth, kGraphicsHeight, screen.pixels.data(),
                        screen.palette, error);
      },
      [] {}, [&] { PlainPng(plain.c_str(), screen); });
}

// The encoding alone, both into a file opened and closed the same way.
void BM_PngEncoderAgainstPlainLibpng(benchmark::State& state) {
  const Screen screen = PhaseOneScreen();
  const Folder folder;
  const std::string file = folder.File("encoded.png").string();
  const std::string plain = folder.File("plain.png").string();
  std::string error;
  Against(
      state, [] {},
      [&] {
        std::FILE* stream = std::fopen(file.c_str(), "wb");
        WriteIndexedPngTo(stream, kGraphicsWidth, kGraphicsHeight, screen.pixels.data(),
                          screen.palette, error);
        std::fclose(stream);
      },
      [] {}, [&] { PlainPng(plain.c_str(), screen); });
}

void BM_PngCaptureTrimmedAgainstUntrimmed(benchmark::State& state) {
  const Screen screen = PhaseOneScreen();
  const Folder folder;
  const std::filesystem::path capture = folder.File("capture.png");
  std::string error;
  const auto write = [&] {
    WriteIndexedPng(capture, kGraphicsWidth, kGraphicsHeight, screen.pixels.data(), screen.palette,
                    error);
  };
  Against(
      state, [] { mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold); }, write,
      [] { mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024); }, write);
}

BENCHMARK(BM_PngCaptureAgainstPlainLibpng)->Iterations(500);
BENCHMARK(BM_PngNewCaptureAgainstPlainLibpng)->Iterations(500);
BENCHMARK(BM_PngEncoderAgainstPlainLibpng)->Iterations(500);
BENCHMARK(BM_PngCaptureTrimmedAgainstUntrimmed)->Iterations(500);

}  // namespace
