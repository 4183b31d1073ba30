// The runtime: start-up and every end of a program, the failed-check report,
// and the heap account.
//
// Every end of a program travels as one exception, ProgramEnd, caught in
// RunProgram (the programs' main) or RunTestProgram (tests run whole programs
// in-process). Nothing is undone on the way out: no destructor removes a file
// or changes the directory back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "platform/commandline.h"
#include "platform/text.h"

// The place of a check: the source line of the call that is tested.
using Place = std::source_location;

struct ProgramEnd {
  int ExitCode;
};

// Exit code a test sees when a program asked for a key after its key script
// ran out; no real program ends with it.
constexpr int KeyScriptEnded = -1;

// Ordinary end: nothing is written.
[[noreturn]] void EndProgram(int exitCode);

// A failed check: "Runtime error NNN at SSSS:OOOO." and a line end at the
// cursor, then one line on the error stream that says it in words
// ("dioexport: file not found"), then the end with exit code NNN.
[[noreturn]] void RuntimeError(int errorNumber, Place at);
// The same for a check on a named file or folder: the report line is the
// same, and the line that explains it names the DOS name and the host path
// ("dioexport: file not found: C:\HOME\FR.dio (/home/FR.dio)"); either may
// be empty.
[[noreturn]] void RuntimeErrorOn(int errorNumber, const Text& dosName, const std::string& hostPath,
                                 Place at);

// The error stream: explanations and the refusal of bad arguments. Standard
// error in a real run; kept in tests, where ErrorsCaptured holds it.
void ErrorWrite(std::string_view line);
std::string& ErrorsCaptured();

// SSSS is the number of the source file (its index in the runtime's table of
// source files, from 1), OOOO its line; both as four upper-case hex digits.
std::uint16_t PlaceSegment(Place at);
std::uint16_t PlaceOffset(Place at);
std::string RuntimeReport(int errorNumber, Place at);
// The table of source files, for the README and the test that keeps it whole.
const std::vector<std::string>& SourceFileTable();

// Heap account: requests are rounded up to multiples of 8 bytes; a request
// that would pass the program's limit ends it with runtime error 203.
void* HeapGet(std::size_t size, Place at = Place::current());
// A request for a list of folder entries, each of which takes a slot of
// slotSize bytes in one table and a block of blockSize bytes: the table or one
// block. When the heap cannot give it, the explanation says that the folder
// has more entries than the list can hold, and how many the heap limit allows.
void* HeapGetForList(std::size_t size, std::size_t slotSize, std::size_t blockSize,
                     Place at = Place::current());
void HeapFree(void* block, std::size_t size);
void HeapSetLimit(std::size_t limit);
std::size_t HeapInUse();

// What a program tells the runtime about itself. The command line is parsed
// before the terminal is opened: --help, -h and --version are answered, and a
// command line that is refused is refused, without one and leaving it
// untouched.
struct ProgramInfo {
  const char* Name;                 // "dioexport": the version line, explanations
  const char* Help;                 // the whole --help text, "Usage: ..." first
  std::vector<OptionSpec> Options;  // the program's own, besides help and version
  std::size_t HeapLimit;
  // Takes the parsed command line (refusing it with EndWithUsage) and says
  // whether the run is one without a screen, for scripts.
  bool (*CheckArguments)(const CommandLine& line);
  void (*Body)();  // the run, once the arguments passed the check
};

// Refuses the command line: "NAME: problem" (when there is one) and "Try 'NAME
// --help' for more information." on the error stream, then the end with exit
// code 2.
[[noreturn]] void EndWithUsage(const std::string& problem);

// True while a program runs without a screen: nothing is drawn, no terminal
// is opened, a failed check gives only its explaining line, and signals keep
// their default handling.
bool RunsWithoutScreen();
// Ends the process by the signal, with its default handling, as a child that
// the signal ended did.
[[noreturn]] void EndBySignal(int sig);

// A program's main: help and version, the argument check, then either the
// run without a screen or start-up on the real terminal (the size check, raw mode, signal handlers,
// the text attribute; SIGCHLD set to its default so that the packager's end can be learned whatever
// the parent handed down), the body, and the end. Returns the exit code.
int RunProgram(int argc, char** argv, const ProgramInfo& program);
// The same for a tool without help, version or argument check: its command
// tail is every argument.
int RunProgram(int argc, char** argv, std::size_t heapLimit, void (*body)());

// The same for tests, in-process and without a terminal: the command tail is
// the words joined by blanks, the screen exists only as VideoMemory, console
// output is kept (ConsoleCaptured). Drives, key scripts and file failures are
// set by the test beforehand. Returns the exit code.
int RunTestProgram(const std::vector<std::string>& args, std::size_t heapLimit,
                   const std::function<void()>& body);
// A whole program in-process: its command line parsed and checked, then its
// body (without a screen when the check says so).
int RunTestProgram(const std::vector<std::string>& args, const ProgramInfo& program);
