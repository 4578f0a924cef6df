#include "console/reports.h"

#include "platform/dos.h"

uint8_t ErrorExitCode = 1;
void (*BeforeHaltHook)() = nullptr;

void InitReports() {}
void ReportFatal(const Text& context, const Text& message) {
  (void)context;
  (void)message;
  Halt(ErrorExitCode);
}
void ReportFatalDetail(const Text& context, const Text& message, const Text& detail) {
  (void)context;
  (void)message;
  (void)detail;
  Halt(ErrorExitCode);
}
