// The host-call sweep: whole runs of the script forms (in-process, packaged
// by the real Calcpack) and of Calcpack itself (in-process), in which the
// 1st, 2nd, ... host call that can meet a host error fails with it, for an
// I/O error, a denied access, a full disk, an interrupted call and a file
// system without locks. Each run must end as the fault says: an interrupted
// call is made again and changes nothing; any other fault either leaves the
// clean run's result or ends the run with that fault's own words; no input
// changes, NAME.89s is the older file or the new one, whole, no temporary
// file stays, and a script form leaves no part of its calculator text file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>

#include "calcpack/packager.h"
#include "calcpack/varfile.h"
#include "dioexport/help.h"
#include "pairlists/help.h"
#include "platform/base/syscalls.h"
#include "support/framed.h"
#include "support/packagerpath.h"
#include "support/seams/callfaults.h"
#include "support/seams/capture.h"
#include "support/seams/testprogram.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

const int Faults[] = {EIO, EACCES, ENOSPC, EINTR, ENOLCK};

// What a run left and said.
struct Outcome {
  int Code = 0;
  std::string Out, Err;
  std::map<std::string, std::string> Files;  // every file of the folder
};

struct SweepCase {
  const char* Name;
  std::map<std::string, std::string> Inputs;  // written fresh before each run
  std::string Output;                         // NAME.89s; NAME.dat for a script form
  bool Script;                                // a script form, else Calcpack
  std::function<Outcome()> Run;
  bool Set = false;  // a --split: after a failure the folder holds the old set or the new one
};

std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    files[e.path().filename().string()] = ReadBytes(e.path().string());
  return files;
}

// The words a fault's report must hold.
std::string WordsOf(int hostErrno, bool script) {
  if (!script) return std::strerror(hostErrno);
  switch (hostErrno) {
    case EIO: return "general failure (an input/output error)";
    case EACCES: return "access denied";
    case ENOSPC: return "disk full";
    case ENOLCK: return "cannot be locked";
    default: return "(no failure)";
  }
}

// Why the run is a wrong outcome, or empty.
std::string Judge(const SweepCase& c, const Outcome& clean, const Outcome& o, int hostErrno) {
  std::string wrong;
  auto add = [&](const std::string& why) { wrong += (wrong.empty() ? "" : "; ") + why; };
  const std::string var = c.Output + ".89s", dat = c.Output + ".dat";
  std::map<std::string, std::string> left = o.Files;
  for (const auto& [name, bytes] : c.Inputs) {
    if (name == var || c.Set) continue;
    if (!left.count(name) || left[name] != bytes) add(name + " changed");
    left.erase(name);
  }
  const bool succeeded = o.Code == 0;
  if (hostErrno == EINTR && !succeeded) add("an interrupted call was not made again");
  if (c.Set && !succeeded && o.Files != c.Inputs && o.Files != clean.Files)
    add("the folder holds neither the old set nor the new one");
  if (succeeded) {
    // A file that could not be removed once the new set was whole is named.
    std::map<std::string, std::string> files = o.Files;
    for (auto it = files.begin(); it != files.end();)
      if (c.Set && !clean.Files.count(it->first) &&
          o.Err.find(it->first + " could not be removed") != std::string::npos)
        it = files.erase(it);
      else ++it;
    if (files != clean.Files) add("a run that succeeded left other files than the clean run");
    if (o.Out != clean.Out) add("a run that succeeded said other things than the clean run");
    return wrong;
  }
  // A script form names it in the DOS error's words, or, for a file that
  // cannot be made in its folder, in the host's.
  const std::string said = o.Err + o.Out;
  const bool named = said.find(WordsOf(hostErrno, c.Script)) != std::string::npos ||
                     (said.find("cannot create ") != std::string::npos &&
                      said.find(std::strerror(hostErrno)) != std::string::npos);
  if (!named) add("the report does not name the fault: " + said);
  if (c.Set) return wrong;
  if (!c.Output.empty() && left.count(var)) {
    const bool old = c.Inputs.count(var) && left[var] == c.Inputs.at(var);
    if (!old && (!clean.Files.count(var) || left[var] != clean.Files.at(var)))
      add(var + " is neither the older file nor the new one");
  }
  left.erase(var);
  // A calculator text file may stay only whole (its erase after the packaging
  // failed): a part of one ends before its closing bytes.
  if (c.Script && left.count(dat)) {
    const std::string& text = left[dat];
    if (text.size() < 3 || text[0] != '\0' || !text.ends_with(std::string("\0-", 2)))
      add("a part of " + dat + " was left");
    left.erase(dat);
  }
  for (const auto& [name, bytes] : left)
    if (!clean.Files.count(name)) add("left " + name);
  return wrong;
}

struct CallSweep : ::testing::Test {
  TempDir Root;
  std::string Dir = Root / "c";
  CalcpackOnPath Packager{Root / "bin"};

  void SetUp() override {
    MakeDirs(Dir);
    ASSERT_EQ(chdir(Dir.c_str()), 0);
  }
  void TearDown() override { ClearHostCallFailure(); }

  void Fresh(const SweepCase& c) {
    for (const auto& e : fs::directory_iterator(Dir)) fs::remove_all(e.path());
    for (const auto& [name, bytes] : c.Inputs) WriteBytes(Dir + "/" + name, bytes);
  }
};

Outcome ScriptRun(const std::vector<std::string>& args, const ProgramInfo& program) {
  Outcome o;
  o.Code = RunTestProgram(args, program);
  o.Out = ConsoleCaptured();
  o.Err = ErrorsCaptured();
  return o;
}

Outcome CalcpackRun(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  Outcome o;
  o.Code = RunCalcpack(args, out, err);
  o.Out = out.str();
  o.Err = err.str();
  return o;
}

std::string Shown() {
  const std::string object = Framed("T89:fr\\en|chat:cat|chien:dog");
  const Bytes file =
      BuildVarFile(Bytes(object.begin(), object.end()), "main", "fr", CalcForm::Ti89);
  return std::string(file.begin(), file.end());
}

// A text of two parts, and beside it the set that a text of three parts
// made under the same name.
std::map<std::string, std::string> SplitInputs() {
  auto text = [](int entries) {
    std::string t = "T89:a\\b";
    for (int i = 0; i < entries; ++i) t += "|w" + std::to_string(i) + ":" + std::string(200, 'x');
    return Framed(t);
  };
  TempDir dir;
  WriteBytes(dir / "old.dat", text(800));
  std::ostringstream out, err;
  const std::string older = dir / "out.89s";
  EXPECT_EQ(RunCalcpack({"--split", dir / "old.dat", older, "main"}, out, err), 0) << err.str();
  std::map<std::string, std::string> inputs{{"in.dat", text(500)}};
  for (const char* name : {"out1.89s", "out2.89s", "out3.89s", "out.89g"})
    inputs[name] = ReadBytes(dir / name);
  return inputs;
}

TEST_F(CallSweep, EveryHostCallFailsInTurn) {
  const std::string dict =
      std::string(40, 'x') + "cat" + std::string(17, ' ') + "chat" + std::string(16, ' ');
  const std::string older = "the older variable file";
  const std::vector<SweepCase> cases = {
      {"pairlists, two lists",
       {{"A.TXT", "a\r\nb\r\n"}, {"B.TXT", "x\r\ny\r\n"}, {"fr.89s", older}},
       "fr",
       true,
       [] {
         return ScriptRun({"A.TXT", "B.TXT", "fr"}, PairlistsProgram);
       }},
      {"pairlists, a table",
       {{"deck.tsv", "chat\tcat\nchien\tdog\n"}},
       "fr",
       true,
       [] {
         return ScriptRun({"--table", "deck.tsv", "fr"}, PairlistsProgram);
       }},
      {"dioexport",
       {{"fr.dio", dict}, {"fr.89s", older}},
       "fr",
       true,
       [] {
         return ScriptRun({"0", "40", "fr.dio"}, DioexportProgram);
       }},
      {"Calcpack",
       {{"in.dat", Framed("T89:a\\b|a:x|b:y")}, {"out.89s", older}},
       "out",
       false,
       [] {
         return CalcpackRun({"in.dat", "out.89s", "main"});
       }},
      {"Calcpack --split over an older set of more parts", SplitInputs(), "", false,
       [] {
         return CalcpackRun({"--split", "in.dat", "out.89s", "main"});
       },
       true},
      {"Calcpack --split where names cannot be swapped", SplitInputs(), "", false,
       [] {
         // A file system without RENAME_EXCHANGE (NFS, FAT).
         const auto swap = Sys.RenameFlags;
         Sys.RenameFlags = [](const char*, const char*, unsigned) { return errno = EINVAL, -1; };
         Outcome o = CalcpackRun({"--split", "in.dat", "out.89s", "main"});
         Sys.RenameFlags = swap;
         return o;
       },
       true},
      {"Calcpack --show",
       {{"x.89s", Shown()}},
       "",
       false,
       [] {
         return CalcpackRun({"--show", "x.89s"});
       }},
      {"Calcpack --show --table",
       {{"x.89s", Shown()}},
       "",
       false,
       [] {
         return CalcpackRun({"--show", "--table", "x.89s"});
       }},
  };
  int runs = 0, wrong = 0;
  for (const SweepCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto runClean = [&] {
      Fresh(c);
      Outcome o = c.Run();
      o.Files = Snapshot(Dir);
      return o;
    };
    ClearHostCallFailure();
    const Outcome clean = runClean();
    ASSERT_EQ(clean.Code, 0) << clean.Err;
    const Outcome cleanAgain = runClean();
    ASSERT_EQ(Judge(c, clean, cleanAgain, 0), "") << "two clean runs differ";
    for (int hostErrno : Faults) {
      for (int n = 0; n < 2000; ++n) {
        Fresh(c);
        FailAnyHostCall(hostErrno, n, true);
        Outcome o = c.Run();
        const char* fired = FailedHostCall();
        const std::string entry = fired ? fired : "";
        ClearHostCallFailure();
        o.Files = Snapshot(Dir);
        if (!fired) break;
        ++runs;
        const std::string why = Judge(c, clean, o, hostErrno);
        if (!why.empty()) {
          ++wrong;
          ADD_FAILURE() << c.Name << ": " << std::strerror(hostErrno) << " at " << entry
                        << " (call " << n << "): " << why;
        }
      }
    }
  }
  std::cout << "host-call sweep: " << runs << " runs, " << wrong << " wrong outcomes\n";
  RecordProperty("runs", runs);
  RecordProperty("wrong", wrong);
  EXPECT_GT(runs, 0);
}

}  // namespace
