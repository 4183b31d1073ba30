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
#include <vector>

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
// cursor, then the end with exit code NNN.
[[noreturn]] void RuntimeError(int errorNumber, Place at);
// The same for a check on a named file or folder: the report line is the
// same, and the line that explains it names the DOS name and the host path.
[[noreturn]] void RuntimeErrorOn(int errorNumber, const Text& dosName, const std::string& hostPath,
                                 Place at);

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
void HeapFree(void* block, std::size_t size);
void HeapSetLimit(std::size_t limit);
std::size_t HeapInUse();

// A program's main: start-up on the real terminal (the size check, raw mode,
// signal handlers, the text attribute), the body, and the end. Returns the
// exit code.
int RunProgram(int argc, char** argv, std::size_t heapLimit, void (*body)());

// The same for tests, in-process and without a terminal: the command tail is
// the words joined by blanks, the screen exists only as VideoMemory, console
// output is kept (ConsoleCaptured). Drives, key scripts and file failures are
// set by the test beforehand. Returns the exit code.
int RunTestProgram(const std::vector<std::string>& args, std::size_t heapLimit,
                   const std::function<void()>& body);
