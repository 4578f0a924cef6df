// The processor models' names in the settings' texts, built from the models' list when the
// program is compiled, so that the constant table of settings rows can hold them and a new
// model shows in every listing and advice without a word written for it.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/pc/cpu_model.h"

// Where a text is written: into chars, or, without them, only measured.
class TextSink {
 public:
  constexpr explicit TextSink(char* chars = nullptr) : chars_(chars) {}
  constexpr TextSink& operator+=(std::string_view text) {
    for (const char c : text) {
      if (chars_) chars_[size_] = c;
      ++size_;
    }
    return *this;
  }
  constexpr std::size_t size() const { return size_; }

 private:
  char* chars_;
  std::size_t size_ = 0;
};

using TextWriter = void (*)(TextSink&);

template <TextWriter kWrite>
constexpr std::size_t BuiltLength() {
  TextSink sink;
  kWrite(sink);
  return sink.size();
}

template <TextWriter kWrite>
inline constexpr std::array<char, BuiltLength<kWrite>()> kBuiltChars = [] {
  std::array<char, BuiltLength<kWrite>()> chars{};
  TextSink sink(chars.data());
  kWrite(sink);
  return chars;
}();

// The text kWrite writes, as a constant.
template <TextWriter kWrite>
constexpr std::string_view BuiltText() {
  return {kBuiltChars<kWrite>.data(), kBuiltChars<kWrite>.size()};
}

// "386dx-33 | 486dx2-66 | pentium-90 | host": every model, as a listing shows the values.
constexpr void WriteCpuModelListing(TextSink& text) {
  for (const CpuModelInfo& model : kCpuModels) {
    if (model.model != kCpuModels.front().model) text += " | ";
    text += model.name;
  }
}

// "386dx-33, 486dx2-66 or pentium-90": the period models, as a sentence names them.
constexpr void WritePeriodModelNames(TextSink& text) {
  for (std::size_t column = 0; column < kPeriodPcCount; ++column) {
    if (column > 0) text += column + 1 == kPeriodPcCount ? " or " : ", ";
    text += kPeriodPcs[column].name;
  }
}
