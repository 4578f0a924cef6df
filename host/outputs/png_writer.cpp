// libpng reports errors by longjmp, so the part between setjmp and the last libpng call holds
// no C++ object with a destructor; the error text is caught by our error handler instead.
#include "host/outputs/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/core/shown_value.h"
#include "host/outputs/output_files.h"

namespace {

struct PngFailure {
  char message[256];
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// libpng's and zlib's memory for one capture, kept for the next: given back to the C library
// at the end of each capture, it was trimmed off the heap and its pages touched afresh at the
// next one (1,000 captures: 28,876 minor page faults and a quarter more time, against 1,013
// with the heap left untrimmed). Every capture asks for the same blocks, so after the first one
// the block holds them all; what does not fit comes from malloc, and the block grows to the
// capture's whole need for the next. One block a thread, as captures are made one at a time.
class CaptureMemory {
 public:
  void* Allocate(std::size_t bytes) {
    const std::size_t rounded = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    needed_ += rounded;
    if (used_ + rounded <= capacity_) {
      void* block = block_.get() + used_;
      used_ += rounded;
      return block;
    }
    return std::malloc(bytes);
  }
  void Free(void* pointer) {
    const auto* bytes = static_cast<unsigned char*>(pointer);
    if (bytes >= block_.get() && bytes < block_.get() + capacity_) return;
    std::free(pointer);
  }
  // After a capture, every block of it freed.
  void Reset() {
    if (needed_ > capacity_) {
      block_ = std::make_unique<unsigned char[]>(needed_);
      capacity_ = needed_;
    }
    used_ = 0;
    needed_ = 0;
  }

 private:
  static constexpr std::size_t kAlignment = alignof(std::max_align_t);
  std::unique_ptr<unsigned char[]> block_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  std::size_t needed_ = 0;
};

CaptureMemory& ThreadCaptureMemory() {
  thread_local CaptureMemory memory;
  return memory;
}

png_voidp AllocateForPng(png_structp png, png_alloc_size_t bytes) {
  return static_cast<CaptureMemory*>(png_get_mem_ptr(png))->Allocate(bytes);
}

void FreeForPng(png_structp png, png_voidp pointer) {
  static_cast<CaptureMemory*>(png_get_mem_ptr(png))->Free(pointer);
}

// A capture's bytes, made in memory and written at once: one write, no stream to open and
// close. Kept from capture to capture as the encoder's memory is.
std::vector<uint8_t>& ThreadCaptureBytes() {
  thread_local std::vector<uint8_t> bytes;
  return bytes;
}

void AppendToMemory(png_structp png, png_bytep data, std::size_t length) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  try {
    bytes->insert(bytes->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");  // no exception through libpng's frames
  }
}

void FlushNothing(png_structp) {}

// The libpng part: true when every byte went to the stream, or (stream nullptr) to memory.
bool EncodePng(std::FILE* stream, std::vector<uint8_t>* bytes, int width, int height,
               const uint8_t* pixels, const png_color* colours, PngFailure& failure) {
  CaptureMemory& memory = ThreadCaptureMemory();
  png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, &failure, OnPngError,
                                              OnPngWarning, &memory, AllocateForPng, FreeForPng);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    memory.Reset();
    return false;
  }
  if (stream != nullptr) {
    png_init_io(png, stream);
  } else {
    png_set_write_fn(png, bytes, AppendToMemory, FlushNothing);
  }
  // Captures come 70 a second: fast compression, and no filter, which suits indexed pictures.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours, 256);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  memory.Reset();
  return true;
}

bool Encode(std::FILE* stream, std::vector<uint8_t>* bytes, int width, int height,
            const uint8_t* pixels, const DacPalette& palette, std::string& error) {
  png_color colours[256];
  for (int i = 0; i < 256; ++i) {
    colours[i] = {Dac6To8(palette[i].red), Dac6To8(palette[i].green), Dac6To8(palette[i].blue)};
  }
  PngFailure failure{};
  const bool encoded = EncodePng(stream, bytes, width, height, pixels, colours, failure);
  // libpng's own message on a stream says little ("Write Error"); the system's says why.
  if (!encoded && (stream == nullptr || errno == 0) && failure.message[0]) {
    error = failure.message;
  }
  return encoded;
}

}  // namespace

bool WriteIndexedPngTo(std::FILE* stream, int width, int height, const uint8_t* pixels,
                       const DacPalette& palette, std::string& error) {
  return Encode(stream, nullptr, width, height, pixels, palette, error);
}

bool WriteIndexedPng(const std::filesystem::path& file, int width, int height,
                     const uint8_t* pixels, const DacPalette& palette, std::string& error) {
  std::string reason;
  std::vector<uint8_t>& bytes = ThreadCaptureBytes();
  bytes.clear();
  errno = 0;
  const bool written = Encode(nullptr, &bytes, width, height, pixels, palette, reason) &&
                       WriteFileWhole(file, bytes, reason);
  if (!written) error = "cannot write the capture " + ShownText(file.string()) + ": " + reason;
  return written;
}
