#include "platform/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "platform/video.h"

namespace {

// The source files that hold checks, numbered from 1 in this order; a place's
// segment is the file's number. New files are added at the end so that the
// numbers of the others stay the same from build to build.
const std::vector<std::string> SourceFiles = {
    "platform/runtime.cpp",
    "platform/files.cpp",
    "platform/drives.cpp",
    "platform/keyboard.cpp",
    "platform/process.cpp",
    "textui/chooser.cpp",
    "textui/lineinput.cpp",
    "calctext/calctext.cpp",
    "calctext/packager.cpp",
    "dioexport/dioexport.cpp",
    "dioexport/records.cpp",
    "dioexport/arguments.cpp",
    "pairlists/pairlists.cpp",
    "pairlists/linereader.cpp",
    "dioexport/export.cpp",
};

struct HeapAccount {
  std::size_t Limit = 65536;
  std::size_t InUse = 0;
  // Blocks still handed out, so that an end that leaves them (a failed check
  // gives nothing back) can still free them when the next test run starts.
  std::unordered_map<void*, std::size_t> Live;
};

// Never destroyed: blocks a failed check left behind stay reachable through
// it until the process ends, as they would on DOS.
HeapAccount& Heap() {
  static HeapAccount& heap = *new HeapAccount;
  return heap;
}

std::size_t RoundUp8(std::size_t n) { return (n + 7) & ~std::size_t(7); }

void HeapReset(std::size_t limit) {
  HeapAccount& h = Heap();
  for (auto& [block, size] : h.Live) ::operator delete(block);
  h.Live.clear();
  h.InUse = 0;
  h.Limit = limit;
}

}  // namespace

[[noreturn]] void EndProgram(int exitCode) { throw ProgramEnd{exitCode}; }

const std::vector<std::string>& SourceFileTable() { return SourceFiles; }

std::uint16_t PlaceSegment(Place at) {
  std::string_view file = at.file_name();
  for (std::size_t i = 0; i < SourceFiles.size(); ++i) {
    const std::string& name = SourceFiles[i];
    if (file.size() >= name.size() && file.substr(file.size() - name.size()) == name &&
        (file.size() == name.size() || file[file.size() - name.size() - 1] == '/'))
      return static_cast<std::uint16_t>(i + 1);
  }
  return 0xFFFF;  // a file missing from the table; the table test catches it
}

std::uint16_t PlaceOffset(Place at) { return static_cast<std::uint16_t>(at.line()); }

std::string RuntimeReport(int errorNumber, Place at) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\n", errorNumber,
                PlaceSegment(at), PlaceOffset(at));
  return line;
}

[[noreturn]] void RuntimeError(int errorNumber, Place at) {
  // The report comes under the window, not over its top row.
  VideoFlush();
  VideoParkCursor();
  ConsoleWrite(RuntimeReport(errorNumber, at));
  EndProgram(errorNumber);
}

[[noreturn]] void RuntimeErrorOn(int errorNumber, const Text& dosName, const std::string& hostPath,
                                 Place at) {
  (void)dosName;
  (void)hostPath;
  RuntimeError(errorNumber, at);
}

void* HeapGet(std::size_t size, Place at) {
  HeapAccount& h = Heap();
  std::size_t cost = RoundUp8(size);
  if (cost > h.Limit - h.InUse) RuntimeError(203, at);
  void* block = ::operator new(cost == 0 ? 8 : cost);
  h.InUse += cost;
  h.Live[block] = cost;
  return block;
}

void HeapFree(void* block, std::size_t size) {
  if (!block) return;
  HeapAccount& h = Heap();
  h.InUse -= RoundUp8(size);
  h.Live.erase(block);
  ::operator delete(block);
}

void HeapSetLimit(std::size_t limit) { HeapReset(limit); }

std::size_t HeapInUse() { return Heap().InUse; }

int RunProgram(int argc, char** argv, std::size_t heapLimit, void (*body)()) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  SetCommandTail(args);
  HeapReset(heapLimit);
  std::string problem = TerminalOpen();
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  TerminalSignalsInstall();
  int code = 0;
  try {
    body();
  } catch (const ProgramEnd& end) {
    code = end.ExitCode;
  } catch (...) {
    TerminalRelease();
    throw;
  }
  VideoFlush();
  TerminalRelease();
  HeapReset(heapLimit);
  // A terminal left in raw mode is a failure of its own (said on standard
  // error); an end that already failed keeps its code.
  if (TerminalReleaseFailed() && code == 0) code = 1;
  return code;
}

int RunTestProgram(const std::vector<std::string>& args, std::size_t heapLimit,
                   const std::function<void()>& body) {
  VideoSetTestMode(true);
  ConsoleCaptured().clear();
  SetCommandTail(args);
  HeapReset(heapLimit);
  try {
    body();
  } catch (const ProgramEnd& end) {
    return end.ExitCode;
  }
  return 0;
}
