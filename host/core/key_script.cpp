#include "host/core/key_script.h"

#include "platform/pc/keyboard_bios.h"

std::vector<uint64_t> KeyScript::TypeDue(KeyboardBios& keyboard, uint64_t retrace) {
  std::vector<uint64_t> lost;
  for (; next_ < keys_.size() && keys_[next_].retrace <= retrace; ++next_) {
    const KeyStroke key = keys_[next_].key;
    if (!keyboard.Type(key.character, key.scan)) lost.push_back(keys_[next_].retrace);
  }
  return lost;
}
