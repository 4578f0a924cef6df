// The machine's state at the end of a run, as the JSON object of ROTDEMO_DUMP: exit_code,
// retraces, video_mode, keyboard_buffer, cursor, text_rows, text_attrs, and the phases the
// run showed (phases: caption, first_retrace, last_retrace, frames, frames_per_second, cycles
// and cycles_by_operation, each part's name to its cycles; on the host model cycles is 0 and
// cycles_by_operation empty).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/core/phase_costs.h"
#include "host/core/screen_state.h"
#include "host/core/text_screen.h"

struct MachineDump {
  int exitCode = 0;
  uint64_t retraces = 0;
  int videoMode = 3;                                        // 3, 19, or the low byte of a VESA mode
  std::vector<std::pair<uint8_t, uint8_t>> keyboardBuffer;  // (character, scan), oldest first
  int cursorColumn = 0;                                     // the BIOS data area's cursor of page 0
  int cursorRow = 0;
  TextScreen text;
  std::vector<PhaseCost> phases;
};

// The dump of a run's last screen, with the keystrokes still waiting and the exit code.
MachineDump DumpOf(const ScreenState& screen,
                   std::vector<std::pair<uint8_t, uint8_t>> keyboardBuffer, int exitCode);

// The dump as JSON, one field a line, the text rows as UTF-8 strings (00h shown as a space).
std::string DumpJson(const MachineDump& dump);

// The dump's "phases" list alone, as JSON (for a front end that shows them, as the page may).
std::string PhasesJson(const std::vector<PhaseCost>& phases);

// A JSON string literal of UTF-8 text.
std::string JsonString(std::string_view utf8);
