// The bytes a terminal sends for its keys, turned into the keystrokes a PC's keyboard BIOS
// stores for a US keyboard: printable characters, Enter, Esc, Backspace, Tab, Ctrl+letter,
// Alt+key (Esc before the key), the arrows, Home, End, Page Up, Page Down, Insert, Delete and
// F1 to F12 as xterm, the Linux console, rxvt and tmux send them (CSI "ESC [" and SS3 "ESC O"
// forms), and the characters of code page 437 typed as UTF-8.
//
// A terminal sends Esc alone for the Esc key, and Esc first in every sequence: an Esc that
// ends the bytes read so far waits for what follows, and is the Esc key once nothing has come
// for the wait the caller chose (a sequence arrives in one write, a person types slower).
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/key_names.h"

class TerminalKeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TerminalKeyDecoder(std::chrono::milliseconds escWait) : escWait_(escWait) {}

  // The keystrokes of bytes read at now, after those still waiting from earlier reads. Bytes
  // that are no key (an unknown sequence, a control code without a PC key) type nothing.
  std::vector<KeyStroke> Decode(std::string_view bytes, Clock::time_point now);
  // The waiting Esc, once nothing has followed it for the wait; nothing otherwise.
  std::vector<KeyStroke> Expire(Clock::time_point now);
  // Whether an Esc (or a sequence begun by one) waits for more bytes.
  bool Waiting() const { return !pending_.empty(); }

 private:
  std::vector<KeyStroke> DecodePending(bool complete);

  std::chrono::milliseconds escWait_;
  std::string pending_;
  Clock::time_point pendingSince_{};
};
