#include "platform/program.h"

#include <signal.h>

#include <cerrno>  // program_invocation_short_name
#include <cstdio>
#include <string_view>

#include "platform/process.h"
#include "platform/shortnames.h"
#include "platform/terminal.h"
#include "platform/video.h"

namespace {

// The report line of a failed check comes under the window, not over its top row.
void WriteReport(std::string_view line) {
  VideoFlush();
  VideoParkCursor();
  ConsoleWrite(line);
}

// Start-up shared by real and test runs.
void StartUp(const char* name, const char* usage, const std::vector<std::string>& args,
             std::size_t heapLimit, bool keepErrors) {
  RuntimeStart(name, usage, heapLimit, keepErrors, WriteReport);
  SetCommandTail(args);
  // A run never answers from listings a run before it read.
  SharedListingsEnd();
  // An ignored SIGCHLD, handed down by a parent, would make the wait for the
  // packager fail and its end unknown.
  signal(SIGCHLD, SIG_DFL);
}

// Help and version: on standard output, without the terminal.
bool AnsweredWithoutTerminal(const ProgramInfo& program, const std::vector<std::string>& args) {
  if (!program.Help || args.empty()) return false;
  if (args[0] == "--help" || args[0] == "-h") {
    std::printf("usage: %s\n%s", program.Usage, program.Help);
  } else if (args[0] == "--version") {
    std::printf("%s %s\n", program.Name, CALCTOOLS_VERSION);
  } else {
    return false;
  }
  std::fflush(stdout);
  return true;
}

int RunTestRun(const char* name, const char* usage, const std::vector<std::string>& args,
               std::size_t heapLimit, const std::function<void()>& body) {
  VideoSetTestMode(true);
  ConsoleCaptured().clear();
  StartUp(name, usage, args, heapLimit, true);
  try {
    body();
  } catch (const ProgramEnd& end) {
    return end.ExitCode;
  }
  return 0;
}

}  // namespace

int RunProgram(int argc, char** argv, std::size_t heapLimit, void (*body)()) {
  const ProgramInfo tool = {program_invocation_short_name, "", nullptr, heapLimit, nullptr, body};
  return RunProgram(argc, argv, tool);
}

int RunProgram(int argc, char** argv, const ProgramInfo& program) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (AnsweredWithoutTerminal(program, args)) return 0;
  StartUp(program.Name, program.Usage, args, program.HeapLimit, false);
  if (program.CheckArguments) {
    try {
      program.CheckArguments();
    } catch (const ProgramEnd& end) {
      return end.ExitCode;
    }
  }
  VideoUseTerminal();
  std::string problem = TerminalOpen();
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  TerminalSignalsInstall();
  int code = 0;
  try {
    program.Body();
    VideoFlush();
  } catch (const ProgramEnd& end) {
    code = end.ExitCode;
    // A failed write of the terminal in this last flush ends with its own code.
    try {
      VideoFlush();
    } catch (const ProgramEnd& failed) {
      code = failed.ExitCode;
    }
  } catch (...) {
    TerminalRelease();
    throw;
  }
  TerminalRelease();
  HeapSetLimit(program.HeapLimit);
  // A terminal left in raw mode is a failure of its own (said on standard
  // error); an end that already failed keeps its code.
  if (TerminalReleaseFailed() && code == 0) code = 1;
  return code;
}

int RunTestProgram(const std::vector<std::string>& args, std::size_t heapLimit,
                   const std::function<void()>& body) {
  return RunTestRun("program", "", args, heapLimit, body);
}

int RunTestProgram(const std::vector<std::string>& args, const ProgramInfo& program) {
  return RunTestRun(program.Name, program.Usage, args, program.HeapLimit, [&] {
    if (program.CheckArguments) program.CheckArguments();
    program.Body();
  });
}
