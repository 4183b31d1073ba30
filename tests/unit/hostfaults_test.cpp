// The table of host calls walked by name, and every entry of it failed at
// least once in whole runs of the programs (the script forms, a package read,
// the screen form, Calcpack): each run that meets the failure either ends as
// the clean run did or ends with words that say so, and the test process
// goes on.
#include "support/seams/hostfaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "calcpack/packager.h"
#include "decks/package.h"
#include "dioexport/help.h"
#include "pairlists/help.h"
#include "platform/base/programparts.h"
#include "platform/base/runtime.h"
#include "platform/base/sharedlibrary.h"
#include "platform/base/syscalls.h"
#include "platform/base/text.h"
#include "platform/console/keyboard.h"
#include "platform/console/video.h"
#include "platform/dosfs/drives.h"
#include "platform/dosfs/drivetable.h"
#include "support/framed.h"
#include "support/packagerpath.h"
#include "support/seams/capture.h"
#include "support/seams/keyscript.h"
#include "support/seams/standin.h"
#include "support/seams/testprogram.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

TEST(HostCallTable, EveryEntryIsWalkedOnceByItsName) {
  SysCalls table = SysDefaults();
  std::set<std::string> names;
  std::set<const void*> slots;
  int count = 0;
  ForEachSysCall(table, [&](auto entry, const char* name, auto& slot) {
    EXPECT_EQ(decltype(entry)::value, count) << name;
    names.insert(name);
    slots.insert(&slot);
    EXPECT_NE(slot, nullptr) << name;
    ++count;
  });
  EXPECT_EQ(count, SysEntryCount);
  EXPECT_EQ(names.size(), std::size_t(SysEntryCount)) << "two entries share a name";
  EXPECT_EQ(slots.size(), std::size_t(SysEntryCount)) << "an entry is walked twice";
}

// What a run left and said.
struct Outcome {
  int Code = 0;
  std::string Said;
  std::map<std::string, std::string> Files;
};

struct Scenario {
  const char* Name;
  std::map<std::string, std::string> Inputs;
  std::function<int(std::string& said)> Run;
};

int ProgramRun(const std::vector<std::string>& args, const ProgramInfo& program,
               std::string& said) {
  const int code = RunTestProgram(args, program);
  said = ConsoleCaptured() + ErrorsCaptured();
  return code;
}

// A run of the screen form: when it is left waiting for a key, what the
// screen showed is what it said.
int ScreenRun(const ProgramInfo& program, std::string& said) {
  KeyScript({13});  // Enter on FR.DIO, the first name of the root
  const int code = ProgramRun({"0", "40"}, program, said);
  if (code == KeyScriptEnded)
    for (int cell = 0; cell < 80 * 25; ++cell) said += static_cast<char>(VideoMemory[cell * 2]);
  return code;
}

// Why the run is a wrong outcome, or empty. A run that succeeded leaves what
// the clean run left, but for an input it left as it was and a file it names
// (one it could not remove); a run that ended otherwise says why; a screen
// form may instead go on waiting for the user, its window up (a folder it
// could not read is noted there, or read again).
std::string Judge(const Scenario& s, const Outcome& clean, const Outcome& o) {
  if (o.Code == KeyScriptEnded)
    return o.Said.find('\xC9') != std::string::npos
               ? ""
               : "the screen waits for a key with no window up";
  if (o.Code != 0)
    return o.Said.empty() ? "ended with " + std::to_string(o.Code) + " saying nothing" : "";
  std::string wrong;
  for (const auto& [name, bytes] : clean.Files)
    if (!o.Files.count(name)) wrong += " " + name + " is missing;";
  for (const auto& [name, bytes] : o.Files) {
    const auto made = clean.Files.find(name);
    if (made != clean.Files.end() && made->second == bytes) continue;
    const auto input = s.Inputs.find(name);
    if (input != s.Inputs.end() && input->second == bytes) continue;
    if (o.Said.find(name) != std::string::npos) continue;
    wrong += " " + name + (made != clean.Files.end() ? " differs;" : " was left unnamed;");
  }
  return wrong;
}

int CalcpackRun(const std::vector<std::string>& args, std::string& said) {
  std::ostringstream out, err;
  const int code = RunCalcpack(args, out, err);
  said = out.str() + err.str();
  return code;
}

// A text of two parts, and beside it the set that a text of three parts made
// under the same name, which the new set replaces.
std::map<std::string, std::string> SplitOverAnOlderSet() {
  auto text = [](int entries) {
    std::string t = "T89:a\\b";
    for (int i = 0; i < entries; ++i) t += "|w" + std::to_string(i) + ":" + std::string(200, 'x');
    return Framed(t);
  };
  TempDir dir;
  WriteBytes(dir / "old.dat", text(800));
  std::ostringstream out, err;
  EXPECT_EQ(RunCalcpack({"--split", dir / "old.dat", dir / "out.89s", "main"}, out, err), 0);
  std::map<std::string, std::string> inputs{{"in.dat", text(500)}};
  for (const char* name : {"out1.89s", "out2.89s", "out3.89s", "out.89g"})
    inputs[name] = ReadBytes(dir / name);
  return inputs;
}

// Entries no run of the programs reaches without a signal, with why.
const std::map<std::string, std::string> Unreached = {
    {"kill", "passes a signal on to the packager while it runs"},
    {"raise", "ends the run by a signal, or stops it at Ctrl-Z"},
    {"dlerror", "asked only after a failed dlopen or dlsym"},
    {"poll", "asked only after a write to the terminal failed with EIO"},
};

struct HostFaults : ::testing::Test {
  TempDir Root;
  std::string Dir = Root / "run";
  CalcpackOnPath Packager{Root / "bin"};

  void SetUp() override { MakeDirs(Dir); }
  void TearDown() override {
    ClearHostFault();
    DriveReset();
  }

  // A run of the scenario in a fresh folder, with the entry named failing
  // on its (skip + 1)-th call (none for the clean run); fired tells whether
  // it did.
  Outcome Run(const Scenario& s, const char* failing = nullptr, int skip = 0,
              bool* fired = nullptr) {
    for (const auto& e : fs::directory_iterator(Dir)) fs::remove_all(e.path());
    for (const auto& [name, bytes] : s.Inputs) WriteBytes(Dir + "/" + name, bytes);
    EXPECT_EQ(chdir(Dir.c_str()), 0);
    DriveReset();
    DriveMap('C', Dir);
    const mode_t mask = umask(0);
    umask(mask);
    if (failing != nullptr) FailHostCall(failing, EIO, skip);
    Outcome o;
    o.Code = s.Run(o.Said);
    if (fired != nullptr) *fired = HostFaultFired() != nullptr;
    ClearHostFault();
    // A mask left changed would change the files of every later run.
    EXPECT_EQ(umask(mask), mask) << "the run left the process's file mask changed";
    EXPECT_EQ(chdir(Root.Path.c_str()), 0);
    for (const auto& e : fs::directory_iterator(Dir))
      if (e.is_regular_file()) o.Files[e.path().filename().string()] = ReadBytes(e.path());
    return o;
  }
};

TEST_F(HostFaults, EveryEntryFailsAtLeastOnce) {
  const std::string dict =
      std::string(40, 'x') + "cat" + std::string(17, ' ') + "chat" + std::string(16, ' ');
  const std::vector<Scenario> scenarios = {
      {"pairlists, a table",
       {{"deck.tsv", "chat\tcat\nchien\tdog\n"}},
       [](std::string& said) {
         return ProgramRun({"--table", "deck.tsv", "fr"}, PairlistsProgram, said);
       }},
      {"pairlists, a package",
       {{"deck.apkg", ReadBytes(SOURCE_ROOT "/examples/deck.apkg")}},
       [](std::string& said) {
         return ProgramRun({"--table", "--list", "deck.apkg"}, PairlistsProgram, said);
       }},
      {"dioexport, the script form",
       {{"fr.dio", dict}},
       [](std::string& said) {
         return ProgramRun({"0", "40", "fr.dio"}, DioexportProgram, said);
       }},
      {"dioexport on the screen",
       {{"FR.DIO", dict}},
       [](std::string& said) { return ScreenRun(DioexportProgram, said); }},
      {"Calcpack",
       {{"in.dat", Framed("T89:a\\b|a:x|b:y")}, {"out.89s", "older"}},
       [](std::string& said) {
         return CalcpackRun({"in.dat", "out.89s", "main"}, said);
       }},
      {"Calcpack --split over an older set", SplitOverAnOlderSet(),
       [](std::string& said) {
         return CalcpackRun({"--split", "in.dat", "out.89s", "main"}, said);
       }},
      {"Calcpack beside a temporary file a killed run left",
       {{"in.dat", Framed("T89:a\\b|a:x")}, {".calcpack-Ab12cd", "left"}},
       [](std::string& said) {
         fs::last_write_time(".calcpack-Ab12cd",
                             fs::file_time_type::clock::now() - std::chrono::hours(2));
         return CalcpackRun({"in.dat", "out.89s", "main"}, said);
       }},
      {"dioexport on a screen taken anew, its drives set up afresh",
       {{"FR.DIO", dict}},
       [](std::string& said) {
         KeyScriptClear();
         StandInClose();
         DriveReset();
         DriveMap('C', fs::current_path().string());
         return ScreenRun(DioexportProgram, said);
       }},
      {"dioexport on the screen, broken off by Ctrl-Break",
       {{"FR.DIO", dict}},
       [](std::string& said) {
         // The end a break makes (255, "^C" when it can be written) counts as
         // the clean one.
         KeyScript({KeyBreak});
         const int code = ProgramRun({"0", "40"}, DioexportProgram, said);
         return code == 255 ? 0 : code;
       }},
      {"pairlists' readers loaded",
       {},
       [](std::string& said) {
         const int code = RunTestProgram({}, 65536, [] {
           ProgramPartSymbol("pairlists", PackageReaderFile, PackageReaderSymbol);
         });
         said = ErrorsCaptured();
         return code;
       }},
      {"a system library loaded",
       {},
       [](std::string& said) {
         const int code =
             RunTestProgram({}, 65536, [] { SharedLibrarySymbol("libglib-2.0.so.0", "g_free"); });
         said = ErrorsCaptured();
         return code;
       }},
      {"Calcpack --show",
       {{"in.dat", Framed("T89:a\\b|a:x|b:y")}},
       [](std::string& said) {
         std::string first;
         if (const int code = CalcpackRun({"in.dat", "x.89s", "main"}, first); code != 0) {
           said = first;
           return code;
         }
         return CalcpackRun({"--show", "x.89s"}, said);
       }},
  };
  std::vector<Outcome> clean;
  for (const Scenario& s : scenarios) {
    clean.push_back(Run(s));
    ASSERT_EQ(clean.back().Code, 0) << s.Name << ": " << clean.back().Said;
  }
  std::vector<std::string> entries;
  SysCalls names = Sys;
  ForEachSysCall(names, [&](auto, const char* name, auto&) { entries.push_back(name); });

  std::set<std::string> failed;
  int runs = 0;
  for (const std::string& entry : entries) {
    for (std::size_t k = 0; k < scenarios.size(); ++k) {
      for (int skip = 0; skip < 2; ++skip) {
        SCOPED_TRACE(entry + " failing in " + scenarios[k].Name + ", skip " + std::to_string(skip));
        bool fired = false;
        const Outcome o = Run(scenarios[k], entry.c_str(), skip, &fired);
        if (!fired) break;
        failed.insert(entry);
        ++runs;
        EXPECT_EQ(Judge(scenarios[k], clean[k], o), "") << o.Said.substr(0, 300);
      }
    }
  }
  std::set<std::string> never;
  for (const std::string& entry : entries)
    if (!failed.count(entry)) never.insert(entry);
  std::set<std::string> expected;
  for (const auto& [name, why] : Unreached) expected.insert(name);
  EXPECT_EQ(never, expected) << "entries that no run failed, besides those named in Unreached";
  EXPECT_GT(runs, SysEntryCount);
}

}  // namespace
