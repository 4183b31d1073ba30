// A program's main: the start-up of every service of the layer, the body,
// and the end; its start-up and command line also for runs made in-process. It sits above all of
// them and hands the runtime what it needs from above.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "cmdline/options.h"
#include "platform/base/runtime.h"

// What a program's check of its command line gives: whether the run is one
// without a screen, and the run itself, holding the program's own request
// as the check took it from the command line.
struct ProgramRun {
  bool WithoutScreen = false;
  std::function<void()> Body;
};

// What a program tells the runtime about itself. The command line is parsed
// before the terminal is opened: --help, -h and --version are answered, and a
// command line that is refused is refused, without one and leaving it
// untouched.
struct ProgramInfo {
  const char* Name;                 // "dioexport": the version line, explanations
  const char* Help;                 // the whole --help text, "Usage: ..." first
  std::vector<OptionSpec> Options;  // the program's own, besides help and version
  std::size_t HeapLimit;
  // Takes the parsed command line into the program's request (refusing it
  // with EndWithUsage) and gives the run that request asks for.
  ProgramRun (*TakeCommandLine)(const CommandLine& line);
};

// A program's main: help and version, the argument check, then either the
// run without a screen or start-up on the real terminal (the size check, raw
// mode, signal handlers, the text attribute; SIGCHLD set to its default so
// that the packager's end can be learned whatever the parent handed down),
// the body, and the end. Returns the exit code.
int RunProgram(int argc, char** argv, const ProgramInfo& program);
// The same for a tool without help, version or argument check: its command
// tail is every argument.
int RunProgram(int argc, char** argv, std::size_t heapLimit, void (*body)());

// The start-up every run shares, before its command line is taken: the
// runtime (name, heap limit, report writer), the command tail, nothing kept
// of a run before (listings, handles, the lock), SIGCHLD at its default.
void ProgramStartUp(const char* name, const std::vector<std::string>& args, std::size_t heapLimit);
// The program's options with help and version, parsed; help and version are
// answered (answered then true, and the run given has no body). Returns the
// run the program's request asks for.
ProgramRun ProgramTakeCommandLine(const ProgramInfo& program, const std::vector<std::string>& args,
                                  bool& answered);
