// Every report line fits one 80-column row: the texts are cut on receipt so that
// "Erreur lors de " + context + " :", "└> " + message + "." and "(" + detail + ")" are at most
// 80 characters each.
#include "console/reports.h"

#include "console/console.h"
#include "platform/dos.h"

uint8_t ErrorExitCode = 1;
void (*BeforeHaltHook)() = nullptr;

namespace {

constexpr std::size_t kContextLength = 63;
constexpr std::size_t kMessageLength = 76;
constexpr std::size_t kDetailLength = 78;

void WriteContextLine(const Text& context) {
  TextAttribute = colour::kLightRed;
  ConsoleWrite(Cp437("Erreur lors de "));
  ConsoleWrite(context);
  ConsoleWriteLn(Cp437(" :"));
}

void WriteMessageLine(const Text& message) {
  ConsoleWriteColored(Cp437("└> "), colour::kWhite);
  TextAttribute = colour::kLightGrey;
  ConsoleWrite(message);
  ConsoleWriteLn(Cp437("."));
}

void WriteDetailLine(const Text& detail) {
  TextAttribute = colour::kLightMagenta;
  ConsoleWrite(Cp437("("));
  ConsoleWrite(detail);
  ConsoleWriteLn(Cp437(")"));
  TextAttribute = colour::kLightGrey;
}

// The hook, one empty row, and the end of the program.
[[noreturn]] void EndReport() {
  if (BeforeHaltHook != nullptr) {
    BeforeHaltHook();
  }
  ConsoleNewLine();
  Halt(ErrorExitCode);
}

}  // namespace

void InitReports() { ErrorExitCode = 1; }

void ReportFatal(const Text& context, const Text& message) {
  const Text shownContext = Cut(context, kContextLength);
  const Text shownMessage = Cut(message, kMessageLength);
  ConsoleTextMode();
  WriteContextLine(shownContext);
  WriteMessageLine(shownMessage);
  EndReport();
}

void ReportFatalDetail(const Text& context, const Text& message, const Text& detail) {
  const Text shownContext = Cut(context, kContextLength);
  const Text shownMessage = Cut(message, kMessageLength);
  const Text shownDetail = Cut(detail, kDetailLength);
  ConsoleTextMode();
  WriteContextLine(shownContext);
  WriteMessageLine(shownMessage);
  WriteDetailLine(shownDetail);
  EndReport();
}
