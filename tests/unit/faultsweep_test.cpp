// The fault sweep: whole dioexport and pairlists runs in-process, packaged by
// the real Calcpack, in which the 1st, 2nd, ... file call fails in turn with
// the host errors of a full disk, an I/O error and a denied access, until a
// run makes no more calls than the failure's place. Every run must end with
// the runtime error of its failure and leave on disk only what the calls
// before the failure made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>

#include "dioexport/help.h"
#include "pairlists/help.h"
#include "platform/console/keyboard.h"
#include "platform/console/video.h"
#include "platform/dosfs/drives.h"
#include "platform/dosfs/files.h"
#include "platform/dosfs/hostcalls.h"
#include "platform/start/program.h"
#include "support/hex.h"
#include "support/packagerpath.h"
#include "support/seams/capture.h"
#include "support/seams/filefaults.h"
#include "support/seams/keyscript.h"
#include "support/seams/listingfaults.h"
#include "support/seams/testprogram.h"
#include "support/tempdir.h"
#include "support/tifiles_read.h"
#include "textui/chooser_parts.h"

namespace fs = std::filesystem;

namespace {

// A 20-byte field: the word, then blanks.
std::string Field(const std::string& word) { return word + std::string(20 - word.size(), ' '); }

// A dictionary of 40-byte records after 40 unread bytes (header offset 0).
std::string Dictionary40(const std::vector<std::pair<std::string, std::string>>& records) {
  std::string bytes(40, 'x');
  for (const auto& [translation, head] : records) bytes += Field(translation) + Field(head);
  return bytes;
}

std::string Calctext(const std::string& header, const std::string& entries) {
  return std::string(1, '\0') + header + entries + std::string("\0-", 2);
}

const std::string DioHeader = "T89:francais\\english";
const std::string PairHeader = "T89:Francais\\English";

// One whole run and the files it must leave: Files are written fresh before
// every run and must stay as they are; a run without failure leaves Output +
// ".89s" holding Calc and no Output + ".dat".
struct SweepCase {
  const char* Name;
  std::map<std::string, std::string> Files;  // relative host path -> bytes
  bool Pairlists;
  std::vector<int> Keys;
  std::string Output;              // host path of the output without extension
  std::string Calc;                // the calculator text the run makes
  const char* Start = nullptr;     // the current directory at the start, when not the root
  const char* ReadOnly = nullptr;  // a file of Files with no write bit
};

// The failures the running test has recorded so far.
int Failures() {
  const ::testing::TestResult* r =
      ::testing::UnitTest::GetInstance()->current_test_info()->result();
  int n = 0;
  for (int i = 0; i < r->total_part_count(); ++i) n += r->GetTestPartResult(i).failed();
  return n;
}

std::vector<SweepCase> Cases() {
  const std::string dict = Dictionary40({{"cat", "chat"}, {"dog", "chien"}});
  const std::string words = "|chat:cat|chien:dog|";
  const std::string first = "a\r\nb\r\n", second = "x\r\ny\r\n";
  return {
      {"dioexport", {{"FR.DIO", dict}}, false, {13}, "FR", Calctext(DioHeader, words)},
      {"dioexport, dictionary in another folder, one of its name in the start folder",
       {{"WORK/D.DIO", Dictionary40({{"wrong", "word"}})}, {"SUB/D.DIO", dict}},
       false,
       {13, 13, 0, 80, 13},  // Enter on \.., Enter on \SUB, Down past \.., Enter on D.DIO
       "WORK/D",
       Calctext(DioHeader, words),
       "C:\\WORK"},
      {"dioexport, a read-only dictionary",
       {{"FR.DIO", dict}},
       false,
       {13},
       "FR",
       Calctext(DioHeader, words),
       nullptr,
       "FR.DIO"},
      {"dioexport, a calculator text file of another case beside the dictionary",
       {{"fr.dio", dict}, {"FR.DAT", "keep me"}},
       false,
       {13},
       "fr",
       Calctext(DioHeader, words)},
      {"pairlists",
       {{"A.TXT", first}, {"B.TXT", second}},
       true,
       {13, 0, 80, 13, 'f', 'r', 13},
       "fr",
       Calctext(PairHeader, "|a:x|b:y")},
      {"pairlists, a calculator text file of another case beside the lists",
       {{"A.TXT", first}, {"B.TXT", second}, {"FR.DAT", "keep me"}},
       true,
       {13, 0, 80, 13, 'f', 'r', 13},
       "fr",
       Calctext(PairHeader, "|a:x|b:y")},
  };
}

// Every file under a folder: relative path -> bytes.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (!e.is_directory())
      files[fs::relative(e.path(), root).string()] = ReadBytes(e.path().string());
  return files;
}

struct Outcome {
  int Code = 0;
  std::string Console;
  std::string Errors;  // the error stream, where a failed packaging is told
  bool Fired = false;
  FileCall Kind = FileCall::Create;
  std::map<std::string, std::string> Files;
};

const char* KindName(FileCall k) {
  static const char* const names[] = {"Create", "Open", "Read", "Write", "Seek", "Close", "Erase"};
  return names[static_cast<int>(k)];
}

struct FaultSweep : ::testing::Test {
  TempDir Root;
  std::string Dir = Root / "c";
  CalcpackOnPath Packager{Root / "bin"};

  void TearDown() override {
    ClearFileFailures();
    DriveReset();
  }

  // One run on fresh fixture files; failAt < 0 fails nothing.
  Outcome Run(const SweepCase& c, int hostErrno, int failAt) {
    RemoveTree(Dir);
    MakeDirs(Dir);
    for (const auto& [path, bytes] : c.Files) WriteBytes(Dir + "/" + path, bytes);
    if (c.ReadOnly)
      fs::permissions(Dir + "/" + c.ReadOnly,
                      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    DriveReset();
    DriveMap('C', Dir);
    if (c.Start) ChangeDirectory(Text(c.Start));
    KeyScriptClear();
    KeyScript(c.Keys);
    ClearFileFailures();
    if (failAt >= 0) FailAnyFileCall(hostErrno, failAt);
    Outcome o;
    if (c.Pairlists) o.Code = RunTestProgram({}, PairlistsProgram);
    else o.Code = RunTestProgram({"0", "40"}, DioexportProgram);
    o.Fired = InjectedFailureFired(o.Kind);
    ClearFileFailures();
    o.Console = ConsoleCaptured();
    o.Errors = ErrorsCaptured();
    o.Files = Snapshot(Dir);
    return o;
  }
};

// The files a run left beyond the fixture, which must be unchanged.
std::map<std::string, std::string> Made(const SweepCase& c,
                                        std::map<std::string, std::string> files) {
  for (const auto& [path, bytes] : c.Files) {
    auto it = files.find(path);
    EXPECT_TRUE(it != files.end() && it->second == bytes) << path << " was changed or removed";
    if (it != files.end()) files.erase(it);
  }
  return files;
}

// The variable file holds the calculator text as one string variable.
void ExpectVariableFile(const std::string& path, const std::string& text, const std::string& name) {
  TiRead r = ReadWithTifiles(path);
  ASSERT_EQ(r.Result, 0) << path;
  EXPECT_EQ(r.Entries, 1u);
  EXPECT_EQ(r.Folder, "main");
  EXPECT_EQ(r.Name, name);
  EXPECT_EQ(r.Type, 0x0C);
  EXPECT_EQ(r.Computed, r.Stored);
  std::string data(r.Data.begin(), r.Data.end());
  std::string want = std::string{char(text.size() >> 8), char(text.size() & 0xFF)} + text;
  EXPECT_EQ(Hex(data), Hex(want));
}

TEST_F(FaultSweep, EveryFileCallFailsInTurn) {
  struct Error {
    int HostErrno, DosError;
  } errors[] = {{ENOSPC, 101}, {EIO, 162}, {EACCES, 5}};

  for (const SweepCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    const std::string dat = c.Output + ".dat", var = c.Output + ".89s";
    std::string lower = fs::path(c.Output).filename().string();
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));

    // The run without failure: the variable file and nothing else.
    int failuresBefore = Failures();
    Outcome clean = Run(c, 0, -1);
    EXPECT_EQ(clean.Code, 0) << clean.Console;
    std::map<std::string, std::string> made = Made(c, clean.Files);
    if (made.size() != 1 || !made.count(var)) {
      ADD_FAILURE() << "a run without failure must leave only " << var;
      for (const auto& [path, bytes] : made) ADD_FAILURE() << "left " << path;
      continue;  // the sweep would only repeat this
    }
    ExpectVariableFile(Dir + "/" + var, c.Calc, lower);
    if (Failures() > failuresBefore) continue;
    const std::string variable = made[var];

    for (const Error& e : errors) {
      SCOPED_TRACE("host error " + std::to_string(e.HostErrno));
      std::vector<FileCall> trace;  // the kind of every call that failed in turn
      std::string previous;         // what the previous run left in the .dat
      bool previousExisted = false, ended = false;
      for (int n = 0; n < 500 && !ended; ++n) {
        Outcome o = Run(c, e.HostErrno, n);
        std::ostringstream where;
        where << "failing call " << n << " (calls before it:";
        for (FileCall k : trace) where << " " << KindName(k);
        where << ")";
        SCOPED_TRACE(where.str());
        std::map<std::string, std::string> left = Made(c, o.Files);

        if (!o.Fired) {
          // No call n: the run is the clean one.
          ended = true;
          EXPECT_GT(n, 0);
          EXPECT_EQ(o.Code, 0) << o.Console;
          EXPECT_EQ(left, made);
          continue;
        }
        trace.push_back(o.Kind);
        SCOPED_TRACE(std::string("failing a ") + KindName(o.Kind));

        EXPECT_EQ(o.Code, e.DosError) << o.Console;
        std::string number = std::to_string(e.DosError);
        number.insert(0, 3 - number.size(), '0');
        std::regex report("^Runtime error " + number + " at [0-9A-F]{4}:[0-9A-F]{4}\\.\n");
        EXPECT_TRUE(std::regex_search(o.Console, report)) << o.Console;

        // The variable file exists only when the packager ran, and after it
        // the only call is the erase of the calculator text file.
        bool packaged = left.count(var) > 0;
        EXPECT_EQ(packaged, o.Kind == FileCall::Erase);
        if (packaged) {
          EXPECT_TRUE(left[var] == variable) << var << " differs from the clean run's";
        }

        bool exists = left.count(dat) > 0;
        std::string now = exists ? left[dat] : "";
        bool created =
            std::find(trace.begin(), trace.end() - 1, FileCall::Create) != trace.end() - 1;
        EXPECT_EQ(exists, created) << dat;
        if (exists) {
          EXPECT_EQ(now, c.Calc.substr(0, now.size()))
              << dat << " is no beginning of the whole text";
          if (packaged) {
            EXPECT_EQ(Hex(now), Hex(c.Calc)) << "the packager was given a partial text";
          }
        }
        // Only a write that went through adds bytes (every write has at least
        // one): after any other call the file holds what it held before it.
        if (n > 0 && previousExisted && exists) {
          if (trace[n - 1] == FileCall::Write) EXPECT_GT(now.size(), previous.size());
          else EXPECT_EQ(Hex(now), Hex(previous)) << "after a " << KindName(trace[n - 1]);
        }

        left.erase(dat);
        left.erase(var);
        for (const auto& [path, bytes] : left) ADD_FAILURE() << "left " << path;
        previous = now;
        previousExisted = exists;
        if (Failures() > failuresBefore) break;  // one wrong run tells it; the rest would repeat it
      }
      EXPECT_TRUE(ended || Failures() > failuresBefore) << "the run never ran out of file calls";
      if (Failures() > failuresBefore) break;
    }
  }
}

// The packager's sweep: whole runs as above, the programs' own calls left
// alone, in which the 1st, 2nd, ... host call of Calcpack on files and
// folders fails in turn (a Calcpack built with the failing calls stands on
// PATH in its place), until a run makes no more calls than the failure's
// place. Each run either packages, the variable file whole and the
// calculator text file gone, or fails, the variable file never made and the
// calculator text file kept whole and said to be kept; no temporary file of
// Calcpack's is left and the user's files stay as they were.
TEST_F(FaultSweep, EveryCalcpackCallFailsInTurn) {
  const std::string bin = Root / "bin";
  fs::remove(bin + "/Calcpack");
  fs::create_symlink(BUILD_ROOT "/faulty_calcpack", bin + "/Calcpack");
  const std::string marker = Root / "fired";
  int runs = 0, wrong = 0;
  for (const SweepCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    const std::string dat = c.Output + ".dat", var = c.Output + ".89s";
    unsetenv("FAULTY_CALCPACK");
    const std::map<std::string, std::string> made = Made(c, Run(c, 0, -1).Files);
    ASSERT_EQ(made.size(), 1u) << "a run without failure must leave only " << var;
    ASSERT_TRUE(made.count(var));
    for (int hostErrno : {EIO, ENOSPC, EACCES}) {
      bool ended = false;
      for (int n = 0; n < 200 && !ended; ++n) {
        fs::remove(marker);
        const std::string setting =
            std::to_string(n) + " " + std::to_string(hostErrno) + " " + marker;
        setenv("FAULTY_CALCPACK", setting.c_str(), 1);
        Outcome o = Run(c, 0, -1);
        unsetenv("FAULTY_CALCPACK");
        if (!fs::exists(marker)) {
          ended = true;  // no call n: the run is the clean one
          EXPECT_EQ(o.Code, 0) << o.Console;
          continue;
        }
        ++runs;
        const int failuresBefore = Failures();
        SCOPED_TRACE("Calcpack's call " + std::to_string(n) + " (" + ReadBytes(marker) +
                     ") failing with " + std::to_string(hostErrno));
        std::map<std::string, std::string> left = Made(c, o.Files);
        for (const auto& [path, bytes] : left)
          EXPECT_EQ(path.find(".calcpack-"), std::string::npos) << "left " << path;
        if (o.Code == 0) {
          EXPECT_EQ(left, made) << "packaged, yet not as the clean run";
        } else {
          EXPECT_EQ(left.count(var), 0u) << var << " was made by a failed packaging";
          ASSERT_EQ(left.count(dat), 1u) << dat << " was not kept";
          EXPECT_EQ(Hex(left[dat]), Hex(c.Calc));
          EXPECT_NE(o.Errors.find("was kept"), std::string::npos) << o.Errors;
        }
        if (Failures() > failuresBefore) ++wrong;
      }
      EXPECT_TRUE(ended) << "Calcpack never ran out of calls";
    }
  }
  std::cout << "calcpack sweep: " << runs << " runs, " << wrong << " wrong\n";
  EXPECT_GT(runs, 0);
}

// The listing sweep: the chooser's first listing (the current directory's
// DOS path, then the list) in which the 1st, 2nd, ... host call of the
// listing path fails in turn. A list shorter than the clean one must come
// with the note under the window.
struct ListingSweepCase {
  const char* Name;
  std::vector<std::string> Folders, Files, Links;  // relative host paths; links to "A.TXT"
  const char* Start;                               // the DOS directory listed
  const char* Mask;
};

struct ListingOutcome {
  std::vector<std::string> Entries;
  bool Noted = false;
  bool Fired = false;
};

ListingOutcome ListOnce(const std::string& mask) {
  ListingOutcome o;
  int code = RunTestProgram({}, 200000, [&] {
    ChooserList list = NewChooserList(Text(mask));
    Text dir = CurrentDirectory();
    if (dir[dir.size() - 1] == '\\') dir.DropLast();
    list.CurrentDir = dir;
    ScanDirectory(list);
    for (std::uint16_t i = 1; i <= list.Count; ++i) o.Entries.push_back(EntryText(list, i).Str());
    o.Noted = list.Note == Text("The folder could not be read.");
    FreeList(list);
  });
  EXPECT_EQ(code, 0);
  o.Fired = ListingFailureFired();
  return o;
}

TEST(ListingSweep, EveryListingCallFailsInTurnAndNoListIsSilentlyShort) {
  const ListingSweepCase cases[] = {
      {"the root", {"DICT"}, {"FR.DIO", "DE.DIO"}, {}, "C:\\", "*.dio"},
      {"two folders down, two mask elements",
       {"DICT", "DICT/NEW", "DICT/NEW/OLD"},
       {"DICT/NEW/A.TXT", "DICT/NEW/b.dio", "DICT/NEW/long name.txt"},
       {},
       "C:\\DICT\\NEW",
       "*.txt|*.dio"},
      {"a folder listed under an alias, links among the entries",
       {"word lists", "word lists/inner folder", "word lists/inner folder/SUB"},
       {"word lists/inner folder/A.TXT"},
       {"word lists/inner folder/LINK.TXT", "word lists/inner folder/DIRLINK"},
       "C:\\WORDLI~1\\INNERF~1",
       "*.txt"},
  };
  int calls = 0, silent = 0;
  for (const ListingSweepCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir root;
    for (const std::string& f : c.Folders) MakeDirs(root / f);
    for (const std::string& f : c.Files) WriteBytes(root / f, "x");
    for (const std::string& l : c.Links) fs::create_symlink(root.Path + "/" + c.Files[0], root / l);
    auto start = [&] {
      DriveReset();
      DriveMap('C', root.Path);
      ClearListingFailure();
      RunTestProgram({}, 200000, [&] { ChangeDirectory(Text(c.Start)); });
    };
    start();
    ListingOutcome clean = ListOnce(c.Mask);
    ASSERT_FALSE(clean.Noted);
    for (int hostErrno : {EIO, EACCES}) {
      for (int n = 0;; ++n) {
        start();
        FailListingCall(hostErrno, n);
        ListingOutcome o = ListOnce(c.Mask);
        ClearListingFailure();
        if (!o.Fired) break;
        ++calls;
        if (o.Entries != clean.Entries && !o.Noted) {
          ++silent;
          ADD_FAILURE() << "call " << n << " failing with " << hostErrno
                        << " left the list short without the note";
        }
      }
    }
  }
  DriveReset();
  std::cout << "listing sweep: " << calls << " calls, " << silent << " silent\n";
  EXPECT_GT(calls, 0);
}

}  // namespace
