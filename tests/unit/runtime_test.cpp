// The runtime's ends: the error report and the places it names, the heap
// account.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

#include "pairlists/help.h"
#include "platform/base/errorwords.h"
#include "platform/base/runtime.h"
#include "platform/console/video.h"
#include "platform/dosfs/drives.h"
#include "platform/dosfs/files.h"
#include "platform/start/program.h"
#include "support/seams/capture.h"
#include "support/seams/testprogram.h"
#include "support/tempdir.h"

namespace {

TEST(Runtime, ReportFormatAndExitCode) {
  Place here = Place::current();
  int code = RunTestProgram({}, 65536, [&] { RuntimeError(2, here); });
  EXPECT_EQ(code, 2);
  char want[64];
  std::snprintf(want, sizeof want, "Runtime error 002 at %04X:%04X.\n", PlaceSegment(here),
                PlaceOffset(here));
  EXPECT_EQ(ConsoleCaptured(), want);
  EXPECT_TRUE(std::regex_match(ConsoleCaptured(),
                               std::regex("Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n")));
  EXPECT_EQ(RuntimeReport(203, here).substr(0, 21), "Runtime error 203 at ");
}

Place PlaceInAnotherFunction() { return Place::current(); }

// A place names the module and the check in it, and moving the check down a
// line (a line added above it) leaves it as it was.
TEST(Runtime, PlacesNameTheCheckNotItsLine) {
  // clang-format off
  Place a = Place::current(); Place b = Place::current();
  // clang-format on
  Place c = Place::current();  // a's check, a line lower
  Place elsewhere = PlaceInAnotherFunction();
  EXPECT_NE(RuntimeReport(5, a), RuntimeReport(5, b)) << "two checks on one line";
  EXPECT_NE(RuntimeReport(5, a), RuntimeReport(5, elsewhere)) << "two functions";
  EXPECT_EQ(PlaceSegment(a), PlaceSegment(elsewhere)) << "one module";
  EXPECT_EQ(RuntimeReport(5, a), RuntimeReport(5, c)) << "the place moved with its line";
  EXPECT_NE(a.line(), c.line());
}

// Every source file of the product has a module number of its own, or two
// checks in different files could share a place; the number is the same
// wherever the tree lies.
TEST(Runtime, EveryModuleHasANumberOfItsOwn) {
  namespace fs = std::filesystem;
  const fs::path root = SOURCE_ROOT;
  std::map<std::uint16_t, std::string> seen;
  std::size_t files = 0;
  for (const char* dir : {"cmdline", "platform", "textui", "calctext", "decks", "dioexport",
                          "pairlists", "calcpack"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / dir)) {
      if (entry.path().extension() != ".cpp") continue;
      const std::string inTree = fs::relative(entry.path(), root).generic_string();
      const std::uint16_t number = ModuleNumber(inTree);
      EXPECT_EQ(ModuleNumber(entry.path().string()), number) << inTree;
      EXPECT_EQ(ModuleNumber("/elsewhere/calctools-1.0/" + inTree), number) << inTree;
      const auto [at, fresh] = seen.emplace(number, inTree);
      EXPECT_TRUE(fresh) << inTree << " and " << at->second << " share module number " << number;
      ++files;
    }
  }
  EXPECT_GT(files, 50u);
  EXPECT_NE(ModuleNumber("platform/dosfs/files.cpp"), ModuleNumber("dosfs/files.cpp"));
}

TEST(Runtime, HeapAccountRoundsToEightAndStopsAtTheLimit) {
  int code = RunTestProgram({}, 64, [] {
    void* a = HeapGet(14);  // 16
    EXPECT_EQ(HeapInUse(), 16u);
    void* b = HeapGet(44);  // 48: the heap is full
    EXPECT_EQ(HeapInUse(), 64u);
    HeapFree(a, 14);
    EXPECT_EQ(HeapInUse(), 48u);
    HeapFree(b, 44);
    EXPECT_EQ(HeapInUse(), 0u);
    HeapGet(64);
    HeapGet(1);  // one unit past the limit
    ADD_FAILURE() << "the heap gave more than its limit";
  });
  EXPECT_EQ(code, 203);
  EXPECT_EQ(ConsoleCaptured().substr(0, 21), "Runtime error 203 at ");
}

TEST(ErrorWords, EveryNumberAProgramCanEndWithHasItsWords) {
  struct Case {
    int Number;
    const char* Words;
    // clang-format off
  } cases[] = {
      {2, "file not found"}, {3, "path not found"}, {4, "too many open files"}, {5, "access denied"},
      {6, "invalid handle"}, {15, "invalid drive"},   {101, "disk full"},         {150, "write-protected"},
      {152, "drive not ready"}, {162, "general failure"}, {203, "out of memory"},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_NE(ErrorMeaning(c.Number).find(c.Words), std::string::npos) << c.Number;
  // Whatever host error the file services meet, its DOS number has words.
  for (int e = 0; e < 140; ++e) {
    int dos = DosErrorFromErrno(e);
    if (dos == 0) continue;
    EXPECT_NE(ErrorMeaning(dos).rfind("error ", 0), 0u) << "errno " << e << " gives " << dos;
  }
  EXPECT_EQ(ErrorMeaning(77), "error 77");
}

// The report line stays as it is; the explanation goes to the error stream.
TEST(Runtime, ExplanationNamesTheMeaningAndTheNames) {
  struct Case {
    Text Dos;
    std::string Host, Line;
  } cases[] = {
      {Text("C:\\HOME\\ANNA\\FR.dio"), "/home/anna/FR.dio",
       "program: file not found: C:\\HOME\\ANNA\\FR.dio (/home/anna/FR.dio)\n"},
      {Text("C:\\\x82T\x82.DIO"), "", "program: file not found: C:\\\xC3\xA9T\xC3\xA9.DIO\n"},
      {Text(), "/tmp/x", "program: file not found: /tmp/x\n"},
      {Text(), "", "program: file not found\n"},
      // A link named to clear the screen is shown escaped, in quotes for its blank.
      {Text(), "/tmp/\x1b[2J x", "program: file not found: '/tmp/\\x1b[2J x'\n"},
  };
  for (const Case& c : cases) {
    Place here = Place::current();
    EXPECT_EQ(RunTestProgram({}, 64, [&] { RuntimeErrorOn(2, c.Dos, c.Host, here); }), 2);
    EXPECT_EQ(ConsoleCaptured(), RuntimeReport(2, here));
    EXPECT_EQ(ErrorsCaptured(), c.Line);
  }
  RunTestProgram({}, 64, [] { RuntimeError(162, Place::current()); });
  EXPECT_EQ(ErrorsCaptured(), "program: general failure (an input/output error)\n");
}

// A folder with more entries than the chooser's list can hold says so, with
// the number the heap limit allows.
TEST(Runtime, FullListSaysHowManyEntriesFit) {
  TempDir dir;
  for (int i = 0; i < 30; ++i) WriteBytes(dir / ("F" + std::to_string(i) + ".TXT"), "");
  DriveReset();
  DriveMap('C', dir.Path);
  ProgramInfo small = PairlistsProgram;
  small.HeapLimit = 400;  // 20 entries of a 4-byte slot and a 16-byte block
  EXPECT_EQ(RunTestProgram({}, small), 203);
  EXPECT_EQ(ConsoleCaptured().substr(0, 21), "Runtime error 203 at ");
  EXPECT_EQ(ErrorsCaptured(),
            "pairlists: the folder has more entries than the list can hold (20)\n");
  DriveReset();

  RunTestProgram({}, 200000, [] { HeapGetForList(200001, 4, 14); });
  EXPECT_EQ(ErrorsCaptured(),
            "program: the folder has more entries than the list can hold (10,000)\n");
  // Blocks charged by count, each rounded up on its own: 10 of 14 bytes
  // take 160, one more does not fit, and giving them back empties the heap.
  struct Charge {
    std::size_t Count;
    int Exit;
    std::size_t InUse;
  };
  for (Charge c : {Charge{10, 0, 160}, Charge{11, 203, 0}, Charge{0, 0, 0}}) {
    std::size_t inUse = 0, after = 1;
    int code = RunTestProgram({}, 160, [&] {
      HeapChargeForList(14, c.Count, 4, 14);
      inUse = HeapInUse();
      HeapRelease(14, c.Count);
      after = HeapInUse();
    });
    EXPECT_EQ(code, c.Exit) << c.Count;
    if (code == 0) {
      EXPECT_EQ(inUse, c.InUse);
      EXPECT_EQ(after, 0u);
    } else {
      EXPECT_EQ(ErrorsCaptured(),
                "program: the folder has more entries than the list can hold (8)\n");
    }
  }
  // Any other request that the heap cannot give is out of memory.
  RunTestProgram({}, 64, [] { HeapGet(72); });
  EXPECT_EQ(ErrorsCaptured(), "program: out of memory (the program's heap is used up)\n");
}

TEST(Runtime, OrdinaryEndWritesNothing) {
  EXPECT_EQ(RunTestProgram({}, 64, [] { EndProgram(0); }), 0);
  EXPECT_EQ(RunTestProgram({}, 64, [] {}), 0);
  EXPECT_EQ(ConsoleCaptured(), "");
}

}  // namespace
