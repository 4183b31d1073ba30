#include "platform/start/program.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>  // program_invocation_short_name
#include <cstdio>
#include <string_view>

#include "cmdline/texts.h"
#include "platform/base/syscalls.h"
#include "platform/console/charset.h"
#include "platform/console/keyboard.h"
#include "platform/console/terminal.h"
#include "platform/console/video.h"
#include "platform/dosfs/files.h"
#include "platform/dosfs/folderread.h"
#include "platform/start/process.h"

namespace {

// The report line of a failed check comes under the window, not over its top row.
void WriteReport(std::string_view line) {
  VideoFlush();
  VideoParkCursor();
  ConsoleWrite(line);
}

}  // namespace

void ProgramStartUp(const char* name, const std::vector<std::string>& args, std::size_t heapLimit) {
  RuntimeStart(name, heapLimit, WriteReport);
  SetCommandTail(args);
  // A run never answers from listings a run before it read.
  SharedListingsEnd();
  // Nor does it inherit the handles and the lock of a run that ended early,
  // or keys typed in it.
  FileHandlesEnd();
  KeysForget();
  // An ignored SIGCHLD, handed down by a parent, would make the wait for the
  // packager fail and its end unknown.
  SignalDisposition(SIGCHLD, SIG_DFL);
}

namespace {

// A refused command line ends the program with exit code 2.
void RefuseLine(const std::string& problem) { EndWithUsage(problem); }

}  // namespace

ProgramRun ProgramTakeCommandLine(const ProgramInfo& program, const std::vector<std::string>& args,
                                  bool& answered) {
  std::vector<OptionSpec> options = program.Options;
  options.push_back({"help", 'h', false});
  options.push_back({"version", 0, false});
  CommandLine line = ParseCommandLine(program.Name, args, options, {true, RefuseLine});
  answered = true;
  if (HasOption(line, "help")) {
    OutputWrite(program.Help);
    return {};
  }
  if (HasOption(line, "version")) {
    OutputWrite(VersionText(program.Name));
    return {};
  }
  answered = false;
  // The command tail holds what the program's check puts there, nothing else.
  SetCommandTail({});
  return program.TakeCommandLine(line);
}

namespace {

// A run without a screen: no terminal, no handlers of ours.
int RunWithoutScreen(std::size_t heapLimit, const std::function<void()>& body) {
  RuntimeSetWithoutScreen(true);
  int code = 0;
  try {
    body();
  } catch (const ProgramEnd& end) {
    code = end.ExitCode;
    if (code != 0) FileEraseUnfinished();
  }
  HeapSetLimit(heapLimit);
  return code;
}

// A run on the real terminal. A tool (named false) has no command line for
// the files, so a missing terminal is said without the way round it.
int RunOnScreen(const char* name, bool named, std::size_t heapLimit,
                const std::function<void()>& body) {
  // A terminal that says it takes no cursor moves or colours cannot show the
  // screen; without TERM the sequences every terminal of today knows are sent.
  if (const char* term = Sys.Getenv("TERM"); term != nullptr && std::string_view(term) == "dumb") {
    ErrorWrite(std::string(name) +
               ": the terminal (TERM=dumb) cannot show the screen; name the files on the command "
               "line to run without one\n");
    return 1;
  }
  CharsetFromEnvironment();
  VideoUseTerminal();
  std::string problem = TerminalOpen();
  if (!problem.empty()) {
    ErrorWrite(problem + "\n");
    // A program's files named on its command line need no terminal.
    if (named)
      ErrorWrite(std::string(name) +
                 ": name the files on the command line to run without a terminal (see '" + name +
                 " --help')\n");
    return 1;
  }
  TerminalSignalsInstall();
  int code = 0;
  try {
    body();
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
  TerminalClose();
  HeapSetLimit(heapLimit);
  // A terminal left in raw mode is a failure of its own (said on standard
  // error); an end that already failed keeps its code.
  if (TerminalReleaseFailed() && code == 0) code = 1;
  return code;
}

}  // namespace

int RunProgram(int argc, char** argv, std::size_t heapLimit, void (*body)()) {
  // A tool takes its whole command line as its tail.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ProgramStartUp(program_invocation_short_name, args, heapLimit);
  return RunOnScreen(program_invocation_short_name, false, heapLimit, body);
}

int RunProgram(int argc, char** argv, const ProgramInfo& program) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ProgramStartUp(program.Name, args, program.HeapLimit);
  bool answered = false;
  ProgramRun run;
  try {
    run = ProgramTakeCommandLine(program, args, answered);
  } catch (const ProgramEnd& end) {
    return end.ExitCode;
  }
  if (answered) return 0;
  if (run.WithoutScreen) return RunWithoutScreen(program.HeapLimit, run.Body);
  return RunOnScreen(program.Name, true, program.HeapLimit, run.Body);
}
