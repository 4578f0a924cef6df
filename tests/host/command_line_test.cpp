// The native program's own command line: --help and --version answered by the host, anything
// else refused with one line and exit code 64, no argument the demo.
#include "host/native/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/core/exit_codes.h"
#include "host/core/settings.h"
#include "host/native/native_settings.h"
#include "tests/support/rotdemo_process.h"

namespace {

// The arguments leave out the program's own name, so an empty list is a bare start. A null named
// marks a line that is accepted and skips the checks of the refusal.
struct LineCase {
  std::vector<std::string_view> arguments;
  CommandLineAction action;
  const char* named;  // what the refusal names
};

TEST(CommandLine, OnlyHelpAndVersionAreTakenAndAnythingElseRefusesTheLine) {
  // One argument that cannot be taken refuses the whole line, even beside --help. Between the two
  // answers help wins, although --version stands first. Upper and lower case differ in option
  // names. The first -- ends the options and is dropped, so whatever follows it, even a second --,
  // is an unexpected argument. The view of "-x\0y" is given its length because one made from the
  // bare literal would stop at the zero byte.
  const LineCase cases[] = {
      {{}, CommandLineAction::kRun, nullptr},
      {{"--help"}, CommandLineAction::kHelp, nullptr},
      {{"-h"}, CommandLineAction::kHelp, nullptr},
      {{"--version"}, CommandLineAction::kVersion, nullptr},
      {{"--version", "-h"}, CommandLineAction::kHelp, nullptr},
      {{"foo"}, CommandLineAction::kRefuse, "unexpected argument \"foo\""},
      {{"--frobnicate"}, CommandLineAction::kRefuse, "unknown option \"--frobnicate\""},
      {{"--help", "Quenabel.pcx"}, CommandLineAction::kRefuse, "\"Quenabel.pcx\""},
      {{"--HELP"}, CommandLineAction::kRefuse, "\"--HELP\""},
      {{""}, CommandLineAction::kRefuse, "\"\""},
      {{"--"}, CommandLineAction::kRun, nullptr},
      {{"--version", "--"}, CommandLineAction::kVersion, nullptr},
      {{"--", "--help"}, CommandLineAction::kRefuse, "unexpected argument \"--help\""},
      {{"--", "--"}, CommandLineAction::kRefuse, "unexpected argument \"--\""},
      // Shown escaped and cut, never as it stands: a terminal's control sequence stays text.
      {{"\x1B]0;pwned\a\x1B[2J"}, CommandLineAction::kRefuse, "\"\\x1B]0;pwned\\x07\\x1B[2J\""},
      {{std::string_view("-x\0y", 4)}, CommandLineAction::kRefuse, "\"-x\\x00y\""},
  };
  for (const LineCase& c : cases) {
    const CommandLine line = ReadCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action) << c.arguments.size();
    if (c.named) {
      EXPECT_NE(line.refusal.find(c.named), std::string::npos) << line.refusal;
      EXPECT_NE(line.refusal.find("rotdemo --help"), std::string::npos) << line.refusal;
      // The refusal has to stay one line of plain text, so neither a line break nor a raw escape
      // byte from an argument may reach it.
      EXPECT_EQ(line.refusal.find('\n'), std::string::npos);
      EXPECT_EQ(line.refusal.find('\x1B'), std::string::npos);
    }
  }
  // The refusal shortens a long argument and gives its size instead, so 130,000 bytes of input
  // still make a message under 200 bytes. The string must outlive the views, which only point into
  // it.
  const std::string longArgument(130'000, 'a');
  const std::vector<std::string_view> longLine{longArgument};
  const CommandLine line = ReadCommandLine(longLine);
  EXPECT_LT(line.refusal.size(), 200u);
  EXPECT_NE(line.refusal.find("(130000 bytes)"), std::string::npos) << line.refusal;
}

TEST(CommandLine, PictureAndConvertTakeTheirOwnArguments) {
  struct OptionCase {
    std::vector<std::string_view> arguments;
    CommandLineAction action;
    const char* picture;
    const char* output;
  };
  // The option --picture takes the argument after it whatever it looks like, so --help there is a
  // file name. When help or version decides the line, picture and output are expected empty even
  // if names were given. The .pcx ending of the output is accepted in capitals too.
  const OptionCase cases[] = {
      {{"--picture", "photo.jpg"}, CommandLineAction::kRun, "photo.jpg", ""},
      {{"--picture=photo.jpg"}, CommandLineAction::kRun, "photo.jpg", ""},
      {{"--picture", "--help"}, CommandLineAction::kRun, "--help", ""},  // a file's name
      {{"--convert", "a.png", "b.pcx"}, CommandLineAction::kConvert, "a.png", "b.pcx"},
      {{"--convert", "a.png", "B.PCX"}, CommandLineAction::kConvert, "a.png", "B.PCX"},
      {{"--convert", "a.png", "/dev/stdout"}, CommandLineAction::kConvert, "a.png", "/dev/stdout"},
      {{"--picture", "a.png", "--help"}, CommandLineAction::kHelp, "", ""},
      {{"--version", "--convert", "a.png", "b.pcx"}, CommandLineAction::kVersion, "", ""},
  };
  for (const OptionCase& c : cases) {
    const CommandLine line = ReadCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action) << c.arguments[0] << line.refusal;
    EXPECT_EQ(line.picture, c.picture) << c.arguments[0];
    EXPECT_EQ(line.output, c.output) << c.arguments[0];
  }
  // A second --picture refuses the line rather than replacing the first. The output needs a name
  // before its ending, so a bare .pcx is refused, and a dash does not stand for standard output as
  // /dev/stdout does.
  const LineCase refused[] = {
      {{"--picture"}, CommandLineAction::kRefuse, "--picture needs an image"},
      {{"--convert", "a.png"}, CommandLineAction::kRefuse, "--convert needs an image and"},
      {{"--picture="}, CommandLineAction::kRefuse, "empty name"},
      {{"--picture", "a.png", "--picture", "b.png"}, CommandLineAction::kRefuse, "more than one"},
      {{"--picture", "a.png", "b.png"}, CommandLineAction::kRefuse, "\"b.png\""},
      {{"--convert", "a.png", "b.png"},
       CommandLineAction::kRefuse,
       "ending in .pcx (or /dev/stdout), not \"b.png\""},
      {{"--convert", "a.png", "-"}, CommandLineAction::kRefuse, "(or /dev/stdout), not \"-\""},
      {{"--convert", "a.png", ".pcx"}, CommandLineAction::kRefuse, "ending in .pcx"},
  };
  for (const LineCase& c : refused) {
    const CommandLine line = ReadCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action) << c.arguments[0];
    EXPECT_NE(line.refusal.find(c.named), std::string::npos) << line.refusal;
    EXPECT_NE(line.refusal.find("--picture IMAGE"), std::string::npos) << line.refusal;
    // A mistake in using these options gets their usage, not the wording that the program takes no
    // arguments.
    EXPECT_EQ(line.refusal.find("takes no arguments"), std::string::npos) << line.refusal;
  }
}

TEST(CommandLine, TheHelpSaysWhatRetracesAndVirtualTimingAreAndTheCommonExitCodesFirst) {
  const std::string help = HelpText(std::nullopt);
  for (const char* part : {"--picture IMAGE", "--convert IMAGE OUT.pcx", "70 a second",
                           "virtual timing", "ROTDEMO_KEYS counts them"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  const std::size_t codes = help.find("Exit codes");
  // Stops here when the heading is absent, since substr throws for a start of npos.
  ASSERT_NE(codes, std::string::npos);
  std::istringstream lines(help.substr(codes));
  std::string line;
  std::getline(lines, line);
  // The codes must lead the list in this order, one per line. The space after each keeps it from
  // matching a longer number: "  2 " does not fit a row for 20.
  for (const char* code : {"  0 ", "  2 ", "  64 ", "  130 "}) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_TRUE(line.starts_with(code)) << line;
  }
}

TEST(CommandLine, TheHelpListsEverySettingAndExitCodeFromTheirTablesInEightyColumns) {
  const std::string help = HelpText(std::nullopt);
  for (const SettingRow& row : SettingRows()) {
    // A setting that is retired, or that the native program does not take, must not appear at all,
    // so its bare name is searched for without the layout around it.
    if (row.Retired() || !NativeSettings().Takes(row)) {
      EXPECT_EQ(help.find(row.variable), std::string::npos) << row.variable;
      continue;
    }
    EXPECT_NE(help.find("  " + std::string(row.variable) + "\n"), std::string::npos)
        << row.variable;
    // The values and the default may be wrapped: compare without the line breaks.
    std::string joined;
    // Each line loses its indent and gains one space at its end, so a phrase wrapped over two
    // lines reads as if it stood on one.
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t text = line.find_first_not_of(' ');
      joined += (text == std::string::npos ? "" : line.substr(text)) + " ";
    }
    EXPECT_NE(
        joined.find(std::string(row.values) + " (default: " + std::string(row.byDefault) + ")"),
        std::string::npos)
        << row.variable;
  }
  for (const ExitCodeRow& row : ExitCodeRows()) {
    EXPECT_NE(help.find("  " + std::to_string(row.code) + " "), std::string::npos) << row.code;
  }
  for (const char* part : {"Usage: rotdemo", "Quenabel.pcx", "Alt+Enter", "man 6 rotdemo"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  EXPECT_NE(HelpText(std::filesystem::path("/usr/share/games/rotdemo"))
                .find("picture is in /usr/share/games/rotdemo"),
            std::string::npos);
}

// The program itself: the answers on standard output without a window (no display is given),
// the refusal on standard error.
TEST(CommandLine, TheProgramAnswersWithoutOpeningAWindowAndRefusesWith64) {
  struct ProgramCase {
    std::vector<std::string> arguments;
    int exitCode;
    std::string output;
    const char* error;
  };
  // Help and version must match standard output exactly, and a refusal must leave it empty. The
  // error text is compared as a beginning only, so the wording after it is free.
  const ProgramCase cases[] = {
      {{"--help"}, 0, HelpText(std::nullopt), ""},
      {{"-h"}, 0, HelpText(std::nullopt), ""},
      {{"--version"}, 0, "rotdemo " ROTDEMO_VERSION "\n", ""},
      {{"foo"}, kExitBadSetting, "", "rotdemo: unexpected argument \"foo\""},
      {{"--frobnicate"}, kExitBadSetting, "", "rotdemo: unknown option \"--frobnicate\""},
      {{"--picture"}, kExitBadSetting, "", "rotdemo: --picture needs an image"},
      {{"--picture", "missing.png"}, kExitBadSetting, "", "rotdemo: cannot read the image"},
  };
  for (const ProgramCase& c : cases) {
    ProcessOptions options;
    options.arguments = c.arguments;
    // Only sanitizer options are taken over from the test's own environment, so the result does
    // not depend on the display or settings of the session that runs the tests.
    const ProcessRun run =
        RunRotdemoProcess(ROTDEMO_SOURCE_DIR "/assets",
                          RotdemoEnvironment({}, InheritedEnvironment::kSanitizerOptionsOnly),
                          kDefaultRunLimit, options);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments[0] << ": " << run.standardError;
    EXPECT_EQ(run.standardOutput, c.output) << c.arguments[0];
    EXPECT_TRUE(run.standardError.starts_with(c.error)) << run.standardError;
    EXPECT_LE(std::count(run.standardError.begin(), run.standardError.end(), '\n'), 1);
  }
}

}  // namespace
