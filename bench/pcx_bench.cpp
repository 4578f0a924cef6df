// The cost of LoadPcx on a 100 x 100 and a 320 x 200 picture, from opening the file to the
// palette in the DAC, side by side with SDL2_image's PCX loader on the same files. This is the
// one file outside host/ that uses SDL: only to measure against another loader.
#include <SDL2/SDL_image.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/reports.h"
#include "image/byte_reader.h"
#include "image/pcx.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/pc/machine.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

// A picture with runs of eight and bands of colour, run-length encoded as encoders do.
std::vector<uint8_t> PcxFile(uint16_t width, uint16_t height) {
  std::vector<uint8_t> file(128, 0);
  file[0] = 10, file[1] = 5, file[2] = 1, file[3] = 8, file[65] = 1;
  file[8] = static_cast<uint8_t>((width - 1) & 0xFF),
  file[9] = static_cast<uint8_t>((width - 1) >> 8);
  file[10] = static_cast<uint8_t>((height - 1) & 0xFF),
  file[11] = static_cast<uint8_t>((height - 1) >> 8);
  file[66] = static_cast<uint8_t>(width & 0xFF), file[67] = static_cast<uint8_t>(width >> 8);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width;) {
      const uint8_t value = static_cast<uint8_t>((x / 8 + y / 8 * 3) % 256);
      uint32_t run = 1;
      while (x + run < width && run < 63 && (x + run) / 8 == x / 8) ++run;
      if (run > 1 || value >= 0xC0) file.push_back(static_cast<uint8_t>(0xC0 | run));
      file.push_back(value);
      x += run;
    }
  }
  file.push_back(0x0C);
  for (int i = 0; i < 768; ++i) file.push_back(static_cast<uint8_t>(i));
  return file;
}

// A temporary folder holding PICTURE.PCX of the given size, and a machine on it.
class PictureFolder {
 public:
  PictureFolder(uint16_t width, uint16_t height)
      : width_(width), height_(height), size_(uint32_t{width} * height) {
    std::string pattern = (fs::temp_directory_path() / "pcx-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    const std::vector<uint8_t> bytes = PcxFile(width, height);
    std::ofstream(file(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  ~PictureFolder() { fs::remove_all(folder_); }
  fs::path file() const { return folder_ / "PICTURE.PCX"; }
  const fs::path& folder() const { return folder_; }
  uint16_t width() const { return width_; }
  uint16_t height() const { return height_; }
  uint32_t size() const { return size_; }

 private:
  fs::path folder_;
  uint16_t width_;
  uint16_t height_;
  uint32_t size_;
};

class LoaderPc {
 public:
  explicit LoaderPc(const PictureFolder& picture) : machine_(Config(picture)), scope_(machine_) {
    InitConsole();
    InitReports();
    target_ = GetMem(static_cast<uint16_t>(picture.size()));
    width_ = picture.width();
    height_ = picture.height();
  }
  void Load() {
    ImageFile = DosFile{};
    LoadPcx(target_, width_, height_, Cp437("PICTURE"));
  }

 private:
  static MachineConfig Config(const PictureFolder& picture) {
    MachineConfig config;
    config.currentDirectory = picture.folder();
    return config;
  }
  Machine machine_;
  MachineScope scope_;
  FarPtr target_{};
  uint16_t width_ = 0;
  uint16_t height_ = 0;
};

void LoadWithSdlImage(const PictureFolder& picture) {
  SDL_Surface* surface = IMG_Load(picture.file().c_str());
  if (surface == nullptr) throw std::runtime_error(IMG_GetError());
  benchmark::DoNotOptimize(surface->pixels);
  SDL_FreeSurface(surface);
}

void BM_LoadPcx(benchmark::State& state) {
  PictureFolder picture(static_cast<uint16_t>(state.range(0)),
                        static_cast<uint16_t>(state.range(1)));
  LoaderPc pc(picture);
  for (auto _ : state) pc.Load();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * picture.size());
}

void BM_SdlImagePcx(benchmark::State& state) {
  PictureFolder picture(static_cast<uint16_t>(state.range(0)),
                        static_cast<uint16_t>(state.range(1)));
  for (auto _ : state) LoadWithSdlImage(picture);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * picture.size());
}

// Both loaders in turn on the same file, each iteration; the counter is LoadPcx's time over
// SDL2_image's (below 1: LoadPcx is faster).
void BM_LoadPcxOverSdlImage(benchmark::State& state) {
  PictureFolder picture(static_cast<uint16_t>(state.range(0)),
                        static_cast<uint16_t>(state.range(1)));
  LoaderPc pc(picture);
  using Clock = std::chrono::steady_clock;
  Clock::duration ours{}, theirs{};
  for (auto _ : state) {
    const auto start = Clock::now();
    pc.Load();
    const auto middle = Clock::now();
    LoadWithSdlImage(picture);
    ours += middle - start;
    theirs += Clock::now() - middle;
  }
  state.counters["rotdemo_over_sdl_image"] =
      std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(theirs).count();
}

BENCHMARK(BM_LoadPcx)->Args({100, 100})->Args({320, 200});
BENCHMARK(BM_SdlImagePcx)->Args({100, 100})->Args({320, 200});
BENCHMARK(BM_LoadPcxOverSdlImage)->Args({100, 100})->Args({320, 200});

}  // namespace
