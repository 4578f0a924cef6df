// The Vesa2 unit's own report, used by its operations (and its tests).
#pragma once

#include "platform/text.h"

// The VESA report on a cleared text screen, then the end of the program with exit code 1.
// The context is cut to 57 characters, the message to 76.
[[noreturn]] void VesaFatal(const Text& context, const Text& message);
