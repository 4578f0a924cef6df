// A key script played into the keyboard BIOS: each key typed at the start of its retrace, the
// keys that find the buffer full counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/core/settings.h"

class KeyboardBios;

class KeyScript {
 public:
  explicit KeyScript(std::vector<ScriptedKey> keys) : keys_(std::move(keys)) {}

  // Types the keys due by retrace; a key that finds the buffer full is lost and counted.
  void TypeDue(KeyboardBios& keyboard, uint64_t retrace);
  bool Finished() const { return next_ == keys_.size(); }
  // The retrace of the last key (0 for an empty script).
  uint64_t LastRetrace() const { return keys_.empty() ? 0 : keys_.back().retrace; }
  uint64_t LostKeys() const { return lostKeys_; }
  // The retrace of the first lost key (0 when none was lost).
  uint64_t FirstLostRetrace() const { return firstLostRetrace_; }

 private:
  std::vector<ScriptedKey> keys_;
  std::size_t next_ = 0;
  uint64_t lostKeys_ = 0;
  uint64_t firstLostRetrace_ = 0;
};
