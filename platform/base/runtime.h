// The runtime: every end of a program, the failed-check report, the error
// stream and the heap account. It sits below every other service of the layer
// and calls none of them: it uses only the code page (names in its lines), the
// words for error numbers, the table of host calls and the shared texts of
// the command line; what it needs from above is handed down.
//
// Every end of a program travels as one exception, ProgramEnd, caught in
// RunProgram (the programs' main, program.h) or by whatever else runs a
// program's body in-process. Nothing is undone on the way out: no
// destructor removes a file or changes the directory back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/text.h"

// The place of a check: the call that is tested (its file, the function it
// stands in and its column) and what it calls. A checking call's default
// argument, Place::Of("FileOpen"), takes the place of the call site; a
// second call of the same check in the same function and column gives its
// own number instead, Repeat(2), so that every call has a place of its own.
struct Place {
  std::source_location Where;
  const char* Call = "";
  std::uint16_t Number = 0;

  static Place Of(const char* call, std::source_location where = std::source_location::current()) {
    return {where, call, 0};
  }
  static Place current(std::source_location where = std::source_location::current()) {
    return {where, "", 0};
  }
  std::uint_least32_t line() const { return Where.line(); }
  const char* file_name() const { return Where.file_name(); }
};

// The place of a repeated check, numbered from 2 (see Place).
inline Place Repeat(std::uint16_t number,
                    std::source_location where = std::source_location::current()) {
  return {where, "", number};
}

struct ProgramEnd {
  int ExitCode;
};

// Exit code of a run that asked for a key with no terminal to read it from
// (a test's, whose keys ran out); no real program ends with it.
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
// The same with a line of its own after the program's name in place of the
// error's words and names ("pairlists: race.dat is in use by another run").
[[noreturn]] void RuntimeErrorSaying(int errorNumber, const std::string& explanation, Place at);

// The error stream: explanations and the refusal of bad arguments, written
// to standard error.
void ErrorWrite(std::string_view line);

// Standard output, for what the user asked to see (help, version, a
// listing): a failed write is said ("PROGRAM: write error: No space left on
// device") and ends the program with exit code 1.
void OutputWrite(std::string_view text);

// Writes every byte to the descriptor, again where a signal interrupted the
// write; false when the host refused it (the rest is not written). Safe in
// a signal handler.
bool WriteAll(int fd, const char* bytes, std::size_t n);

// The start of a run: the program's name for explanations and the heap limit
// (every block of a run before is freed). `reportWriter` writes the report line of a failed check
// at the console, under the window. A run starts with a screen.
void RuntimeStart(const char* name, std::size_t heapLimit,
                  void (*reportWriter)(std::string_view line));

// SSSS is the number of the module that makes the check, made from its source
// file's path in the tree; OOOO the check's number in it, made from the
// function that makes the check and the column of the call. Neither moves
// when a line is added above the check or anywhere else, and no list of
// files is kept. Both are written as four upper-case hex digits.
std::uint16_t ModuleNumber(std::string_view file);
std::uint16_t PlaceSegment(Place at);
std::uint16_t PlaceOffset(Place at);
std::string RuntimeReport(int errorNumber, Place at);

// Heap account: requests are rounded up to multiples of 8 bytes; a request
// that would pass the program's limit ends it with runtime error 203.
void* HeapGet(std::size_t size, Place at = Place::Of("HeapGet"));
// A request for a list of folder entries, each of which takes a slot of
// slotSize bytes in one table and a block of blockSize bytes: the table or one
// block. When the heap cannot give it, the explanation says that the folder
// has more entries than the list can hold, and how many the heap limit allows.
void* HeapGetForList(std::size_t size, std::size_t slotSize, std::size_t blockSize,
                     Place at = Place::Of("HeapGetForList"));
// The same account for a list whose memory the caller keeps itself: count
// requests of size bytes each, charged (or ending the program) as count calls
// of HeapGetForList would, with no block handed out; HeapRelease gives them
// back.
void HeapChargeForList(std::size_t size, std::size_t count, std::size_t slotSize,
                       std::size_t blockSize, Place at = Place::Of("HeapChargeForList"));
void HeapRelease(std::size_t size, std::size_t count);
void HeapFree(void* block, std::size_t size);
void HeapSetLimit(std::size_t limit);
std::size_t HeapInUse();

// Refuses the command line: "NAME: problem" (when there is one) and "Try 'NAME
// --help' for more information." on the error stream, then the end with exit
// code 2.
[[noreturn]] void EndWithUsage(const std::string& problem);

// A run that cannot go on for want of something of the host's (a library):
// "NAME: problem" on the error stream, then the end with exit code 1.
[[noreturn]] void EndWithProblem(const std::string& problem);

// True while a program runs without a screen: nothing is drawn, no terminal
// is opened, a failed check gives only its explaining line, and signals keep
// their default handling. Set by the program's start once its command line
// asked for that form.
bool RunsWithoutScreen();
void RuntimeSetWithoutScreen(bool without);
// Ends the process by the signal, with its default handling, as a child that
// the signal ended did.
[[noreturn]] void EndBySignal(int sig);
// Sets what a signal does: a handler, SIG_DFL or SIG_IGN, with no flags and
// no signals held while the handler runs. Safe in a signal handler.
void SignalDisposition(int sig, void (*handler)(int));

// Ends the process with the exit code once standard output and error are
// flushed, running no static destructor and no exit handler: they would only
// give back memory the host takes back anyway, touching pages that the run
// no longer needs.
[[noreturn]] void EndProcess(int exitCode);
