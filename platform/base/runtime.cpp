#include "platform/base/runtime.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "cmdline/quoting.h"
#include "cmdline/texts.h"
#include "platform/base/codepage.h"
#include "platform/base/errorwords.h"
#include "platform/base/syscalls.h"

namespace {

// FNV-1a over the bytes, folded to 16 bits: a number that depends on the
// bytes alone, the same in every build.
std::uint16_t Fold16(std::string_view bytes) {
  std::uint32_t hash = 2166136261u;
  for (const unsigned char c : bytes) hash = (hash ^ c) * 16777619u;
  return static_cast<std::uint16_t>(hash ^ (hash >> 16));
}

// The file's path from the top of the tree (dioexport/dioexport.cpp,
// platform/dosfs/files.cpp): its last two names, three under platform/,
// wherever the tree lies and however the compiler was told its path.
std::string_view PathInTree(std::string_view file) {
  std::size_t cut = file.size();
  for (int names = 0; names < 3 && cut != std::string_view::npos && cut > 0; ++names) {
    const std::size_t slash = file.rfind('/', cut - 1);
    if (names == 2 && file.substr(slash + 1, cut - slash - 1) != "platform") break;
    cut = slash;
  }
  return cut == std::string_view::npos ? file : file.substr(cut + 1);
}

struct HeapAccount {
  std::size_t Limit = 65536;
  std::size_t InUse = 0;
  // Blocks still handed out, so that an end that leaves them (a failed check
  // gives nothing back) can still free them when the next test run starts.
  // Each block begins with its own place in this list, so that giving it back
  // costs no search and keeping the account costs 16 bytes a block.
  std::vector<std::size_t*> Live;
};

// A block as the C++ library hands it out: its place in Live, then the bytes
// the program asked for (aligned to 8, the heap's unit).
constexpr std::size_t BlockHeader = sizeof(std::size_t);

// Never destroyed: blocks a failed check left behind stay reachable through
// it until the process ends, as they would on DOS.
HeapAccount& Heap() {
  static HeapAccount& heap = *new HeapAccount;
  return heap;
}

std::size_t RoundUp8(std::size_t n) { return (n + 7) & ~std::size_t(7); }

// The program's name in explanations; what a failed check failed on, set by
// the caller that knows it just before the report.
std::string ProgramName = "program";
bool WithoutScreen = false;
std::string FailedOn;
std::string FailureMeaning;  // instead of the error number's words

// Until a run starts: the report goes to standard output as it is.
void WriteReportPlainly(std::string_view line) { WriteAll(1, line.data(), line.size()); }
void (*ReportWriter)(std::string_view) = WriteReportPlainly;

std::string WithThousands(std::size_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

void HeapReset(std::size_t limit) {
  HeapAccount& h = Heap();
  for (std::size_t* block : h.Live) ::operator delete(block);
  h.Live.clear();
  h.InUse = 0;
  h.Limit = limit;
}

// The line that explains a report: the program, the meaning, what failed on.
std::string ErrorExplanation(int errorNumber, const std::string& subject) {
  std::string meaning = std::exchange(FailureMeaning, {});
  if (meaning.empty()) meaning = ErrorMeaning(errorNumber);
  return ProgramName + ": " + meaning + (subject.empty() ? "" : ": " + subject) + "\n";
}

// How many entries of a list fit under the heap limit, their table included.
std::size_t HeapListRoom(std::size_t slotSize, std::size_t blockSize) {
  std::size_t limit = Heap().Limit, block = RoundUp8(blockSize);
  auto fits = [&](std::size_t n) { return RoundUp8(slotSize * n) + n * block <= limit; };
  std::size_t n = limit / (slotSize + block);
  while (fits(n + 1)) ++n;
  while (n > 0 && !fits(n)) --n;
  return n;
}

}  // namespace

[[noreturn]] void EndProgram(int exitCode) { throw ProgramEnd{exitCode}; }

std::uint16_t ModuleNumber(std::string_view file) { return Fold16(PathInTree(file)); }

std::uint16_t PlaceSegment(Place at) { return ModuleNumber(at.file_name()); }

std::uint16_t PlaceOffset(Place at) {
  return Fold16(std::string(at.Where.function_name()) + ":" + std::to_string(at.Where.column()) +
                ":" + at.Call + ":" + std::to_string(at.Number));
}

std::string RuntimeReport(int errorNumber, Place at) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\n", errorNumber,
                PlaceSegment(at), PlaceOffset(at));
  return line;
}

[[noreturn]] void RuntimeError(int errorNumber, Place at) {
  // Without a screen the explaining line says it all.
  if (!WithoutScreen) ReportWriter(RuntimeReport(errorNumber, at));
  ErrorWrite(ErrorExplanation(errorNumber, std::exchange(FailedOn, {})));
  EndProgram(errorNumber);
}

[[noreturn]] void RuntimeErrorOn(int errorNumber, const Text& dosName, const std::string& hostPath,
                                 Place at) {
  std::string dos = Cp437ToUtf8(dosName.Str());
  if (!dos.empty() && !hostPath.empty())
    FailedOn = QuotedName(dos) + " (" + QuotedName(hostPath) + ")";
  else if (!dos.empty() || !hostPath.empty()) FailedOn = QuotedName(dos + hostPath);
  else FailedOn.clear();
  RuntimeError(errorNumber, at);
}

[[noreturn]] void RuntimeErrorSaying(int errorNumber, const std::string& explanation, Place at) {
  FailureMeaning = explanation;
  FailedOn.clear();
  RuntimeError(errorNumber, at);
}

bool WriteAll(int fd, const char* bytes, std::size_t n) {
  while (n > 0) {
    ssize_t done = Sys.Write(fd, bytes, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    n -= static_cast<std::size_t>(done);
  }
  return true;
}

// Every line on the error stream is escaped as a whole as well: the names in
// it are quoted where the line is made, and no byte of a stranger's file that
// a message carries may reach the terminal as a control character.
void ErrorWrite(std::string_view line) {
  const std::string shown = PrintableText(line, LineBreaks::Kept);
  WriteAll(2, shown.data(), shown.size());
}

void OutputWrite(std::string_view text) {
  errno = 0;
  if (WriteAll(1, text.data(), text.size())) return;
  // A write that took nothing and set no error is the device's refusal.
  ErrorWrite(WriteErrorText(ProgramName, errno != 0 ? errno : EIO) + "\n");
  EndProgram(1);
}

void RuntimeStart(const char* name, std::size_t heapLimit,
                  void (*reportWriter)(std::string_view line)) {
  ProgramName = name;
  WithoutScreen = false;
  FailedOn.clear();
  FailureMeaning.clear();
  ReportWriter = reportWriter ? reportWriter : WriteReportPlainly;
  HeapReset(heapLimit);
}

[[noreturn]] void EndWithUsage(const std::string& problem) {
  if (!problem.empty()) ErrorWrite(ProgramName + ": " + problem + "\n");
  ErrorWrite(TryHelpText(ProgramName) + "\n");
  EndProgram(2);
}

[[noreturn]] void EndWithProblem(const std::string& problem) {
  ErrorWrite(ProgramName + ": " + problem + "\n");
  EndProgram(1);
}

bool RunsWithoutScreen() { return WithoutScreen; }

void RuntimeSetWithoutScreen(bool without) { WithoutScreen = without; }

void SignalDisposition(int sig, void (*handler)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  Sys.Sigaction(sig, &sa, nullptr);
}

[[noreturn]] void EndBySignal(int sig) {
  SignalDisposition(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  Sys.Sigprocmask(SIG_UNBLOCK, &set, nullptr);
  Sys.Raise(sig);
  std::_Exit(128 + sig);  // a signal whose default is to go on
}

void* HeapGet(std::size_t size, Place at) {
  HeapAccount& h = Heap();
  std::size_t cost = RoundUp8(size);
  if (cost > h.Limit - h.InUse) RuntimeError(203, at);
  auto* block = static_cast<std::size_t*>(::operator new(BlockHeader + cost));
  *block = h.Live.size();
  h.Live.push_back(block);
  h.InUse += cost;
  return reinterpret_cast<unsigned char*>(block) + BlockHeader;
}

void* HeapGetForList(std::size_t size, std::size_t slotSize, std::size_t blockSize, Place at) {
  HeapAccount& h = Heap();
  if (RoundUp8(size) > h.Limit - h.InUse)
    FailureMeaning = "the folder has more entries than the list can hold (" +
                     WithThousands(HeapListRoom(slotSize, blockSize)) + ")";
  return HeapGet(size, at);
}

void HeapChargeForList(std::size_t size, std::size_t count, std::size_t slotSize,
                       std::size_t blockSize, Place at) {
  HeapAccount& h = Heap();
  std::size_t cost = RoundUp8(size);
  if (count > 0 && cost > (h.Limit - h.InUse) / count) {
    FailureMeaning = "the folder has more entries than the list can hold (" +
                     WithThousands(HeapListRoom(slotSize, blockSize)) + ")";
    RuntimeError(203, at);
  }
  h.InUse += cost * count;
}

void HeapRelease(std::size_t size, std::size_t count) { Heap().InUse -= RoundUp8(size) * count; }

void HeapFree(void* block, std::size_t size) {
  if (!block) return;
  HeapAccount& h = Heap();
  h.InUse -= RoundUp8(size);
  auto* start = reinterpret_cast<std::size_t*>(static_cast<unsigned char*>(block) - BlockHeader);
  // The last block takes the freed block's place in the list.
  std::size_t* last = h.Live.back();
  h.Live[*start] = last;
  *last = *start;
  h.Live.pop_back();
  ::operator delete(start);
}

void HeapSetLimit(std::size_t limit) { HeapReset(limit); }

std::size_t HeapInUse() { return Heap().InUse; }

void EndProcess(int exitCode) {
  std::fflush(nullptr);
  std::_Exit(exitCode);
}
