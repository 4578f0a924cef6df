// A key script played into the keyboard BIOS: each key typed at the start of its retrace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/core/settings.h"

class KeyboardBios;

class KeyScript {
 public:
  explicit KeyScript(std::vector<ScriptedKey> keys) : keys_(std::move(keys)) {}

  // Types the keys due by retrace; gives the retraces of the keys lost to a full buffer.
  std::vector<uint64_t> TypeDue(KeyboardBios& keyboard, uint64_t retrace);
  bool Finished() const { return next_ == keys_.size(); }
  // The retrace of the last key (0 for an empty script).
  uint64_t LastRetrace() const { return keys_.empty() ? 0 : keys_.back().retrace; }

 private:
  std::vector<ScriptedKey> keys_;
  std::size_t next_ = 0;
};
