/*
 * Plays keys in list order up to the given retrace; next_ only moves forward, so each is tried
 * once.
 */
#include "host/core/key_script.h"

#include "platform/pc/keyboard_bios.h"

void KeyScript::TypeDue(KeyboardBios& keyboard, uint64_t retrace) {
  for (; next_ < keys_.size() && keys_[next_].retrace <= retrace; ++next_) {
    const KeyStroke key = keys_[next_].key;
    if (keyboard.Type(key.character, key.scan)) continue;
    if (lostKeys_++ == 0) firstLostRetrace_ = keys_[next_].retrace;
  }
}
