// Fatal error reports: a short French report on a cleared colour text screen, then the end of
// the program.
#pragma once

#include <cstdint>

#include "platform/text.h"

// The exit code of both reports; 1 from start-up on.
extern uint8_t ErrorExitCode;
// Called, when set, after a report's text and before the program ends. Never set here.
extern void (*BeforeHaltHook)();

// Start-up: ErrorExitCode := 1.
void InitReports();

[[noreturn]] void ReportFatal(const Text& context, const Text& message);
[[noreturn]] void ReportFatalDetail(const Text& context, const Text& message, const Text& detail);
