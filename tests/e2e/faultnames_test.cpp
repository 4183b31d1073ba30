// Whole programs with one system call failed under strace: each fault is
// named for what it is, and an interrupted call is made again. A first run
// traces the calls to find the occurrence to fail (the one a line of the
// trace picks out), so that a row names the call it means, not a count that
// moves with the code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include "support/detached.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/tifiles_read.h"

namespace fs = std::filesystem;

namespace {

const char* const Strace = "/usr/bin/strace";

// Picks the occurrence to fail among the traced lines: its index from 1, 0
// for none.
using Pick = std::function<std::size_t(const std::vector<std::string>&)>;

// The first line that matches.
Pick First(const std::string& pattern) {
  return [pattern](const std::vector<std::string>& lines) -> std::size_t {
    const std::regex re(pattern);
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (std::regex_search(lines[i], re)) return i + 1;
    return 0;
  };
}

// The n-th line that matches, from 1.
Pick Nth(const std::string& pattern, std::size_t n) {
  return [pattern, n](const std::vector<std::string>& lines) -> std::size_t {
    const std::regex re(pattern);
    std::size_t seen = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (std::regex_search(lines[i], re) && ++seen == n) return i + 1;
    return 0;
  };
}

// The last line that matches.
Pick Last(const std::string& pattern) {
  return [pattern](const std::vector<std::string>& lines) -> std::size_t {
    const std::regex re(pattern);
    for (std::size_t i = lines.size(); i > 0; --i)
      if (std::regex_search(lines[i - 1], re)) return i;
    return 0;
  };
}

// The first line that matches `pattern` after one that matches `after`.
Pick FirstAfter(const std::string& after, const std::string& pattern) {
  return [after, pattern](const std::vector<std::string>& lines) -> std::size_t {
    const std::regex a(after), re(pattern);
    bool past = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (past && std::regex_search(lines[i], re)) return i + 1;
      past = past || std::regex_search(lines[i], a);
    }
    return 0;
  };
}

// The first close after the n-th fsync: the close of the file it flushed.
Pick CloseAfterFsync(std::size_t n) {
  return [n](const std::vector<std::string>& lines) -> std::size_t {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].starts_with("fsync(")) ++seen;
      else if (seen == n && lines[i].starts_with("close(")) return i + 1;
    }
    return 0;
  };
}

struct Row {
  std::string What;
  const char* Program;            // in the build folder
  std::vector<std::string> Args;  // run in the work folder
  // A screen form in a pseudo-terminal: the key typed once the chooser is up
  // (nullptr: a run from a script).
  const char* Key;
  std::string Call;   // the system calls strace traces; the last one is failed
  std::string Path;   // strace -P: only the calls on this path, when given
  Pick Which;         // the occurrence to fail
  const char* Error;  // as strace names it
  int Exit;           // the run's exit code
  std::string Says;   // a line of its output (empty: none looked for)
  std::function<void(const std::string& dir)> Check;  // what the run left, when given
};

// The call a row fails: the last of those it traces.
std::string Injected(const Row& r) { return r.Call.substr(r.Call.rfind(',') + 1); }

struct Ran {
  int Exit = -1;
  std::string Output;  // standard output and error (or everything the terminal got)
};

struct FaultNames : ::testing::Test {
  TempDir Root;
  std::string Dir = Root / "work";

  void SetUp() override {
    ASSERT_EQ(access(Strace, X_OK), 0) << "scripts/install-deps installs strace";
    MakeDirs(Dir);
    WriteBytes(Dir + "/francais.txt", "chat\r\nchien\r\n");
    WriteBytes(Dir + "/english.txt", "cat\r\ndog\r\n");
    WriteBytes(Dir + "/FR.DIO",
               std::string(40, 'x') + "cat" + std::string(17, ' ') + "chat" + std::string(16, ' '));
    WriteBytes(Dir + "/in.dat", std::string(1, '\0') + "T89:a\\b|a:x" + std::string("\0-", 2));
  }

  // The row's program under strace, tracing into log or failing occurrence
  // `when` of the call.
  Ran Run(const Row& r, const std::string& log, std::size_t when) {
    std::vector<std::string> args{"-o", log.empty() ? "/dev/null" : log, "-e", "trace=" + r.Call};
    if (!r.Path.empty()) args.insert(args.end(), {"-P", r.Path});
    if (when > 0)
      args.insert(args.end(), {"-e", "inject=" + Injected(r) + ":error=" + r.Error +
                                         ":when=" + std::to_string(when)});
    args.push_back(std::string(BUILD_ROOT "/") + r.Program);
    args.insert(args.end(), r.Args.begin(), r.Args.end());
    const std::vector<std::pair<std::string, std::string>> env{
        {"PATH", std::string(BUILD_ROOT) + ":/usr/bin:/bin"},
        {"ASAN_OPTIONS", AsanOptionsUnderPtrace()}};
    Ran ran;
    if (r.Key) {
      PtyOptions o;
      o.Args = args;
      o.WorkDir = Dir;
      o.Env = env;
      o.Unset = {"COMSPEC"};
      PtyProgram run(Strace, o);
      if (run.WaitForScreenText("FR.DIO", 5000)) run.Type(r.Key);
      EXPECT_TRUE(run.WaitForExit());
      ran.Exit = run.ExitCode();
      ran.Output = run.Output();
    } else {
      DetachedOptions o;
      o.WorkDir = Dir;
      o.Env = env;
      o.Unset = {"COMSPEC"};
      Detached run = RunWithoutTerminal(Strace, args, o);
      ran.Exit = run.ExitCode;
      ran.Output = run.Out + run.Err;
    }
    return ran;
  }

  // The traced lines of a clean run, strace's own notes left out.
  std::vector<std::string> Trace(const Row& r) {
    const std::string log = Root / "trace";
    Ran clean = Run(r, log, 0);
    EXPECT_EQ(clean.Exit, 0) << clean.Output;
    std::vector<std::string> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
      if (!line.starts_with("---") && !line.starts_with("+++")) lines.push_back(line);
    fs::remove(log);
    return lines;
  }

  void Clean() {
    for (const auto& e : fs::directory_iterator(Dir)) {
      const std::string name = e.path().filename().string();
      if (name.ends_with(".89s") || (name.ends_with(".dat") && name != "in.dat") ||
          name.starts_with(".calcpack-"))
        fs::remove(e.path());
    }
    WriteBytes(Dir + "/x.89s", "");
  }
};

void ExpectNoDat(const std::string& dir) { EXPECT_FALSE(PathExists(dir + "/animaux.dat")); }
void ExpectPackaged(const std::string& dir) {
  EXPECT_EQ(ReadWithTifiles(dir + "/animaux.89s").Result, 0);
  EXPECT_FALSE(PathExists(dir + "/animaux.dat"));
}
void ExpectWritten(const std::string& dir) {
  EXPECT_EQ(ReadWithTifiles(dir + "/out.89s").Result, 0);
}

TEST_F(FaultNames, EachFaultIsNamedAndEachInterruptedCallMadeAgain) {
  const std::vector<std::string> lists{"francais.txt", "english.txt", "animaux"};
  const std::vector<std::string> pack{"in.dat", "out.89s", "main"};
  const std::vector<std::string> screen{"0", "40"};
  const char* const Esc = "\x1b";
  const char* const PickFirstFile = "\x1b[B\r";  // Down past "\\..", Enter
  const std::string ioError = "general failure (an input/output error)";
  const std::string WayOut =
      ": Permission denied; run where you can write, e.g. after copying the examples";
  std::vector<Row> rows = {
      {"a failed fstat after an open", "pairlists", lists, nullptr, "newfstatat", "francais.txt",
       First("AT_EMPTY_PATH"), "EIO", 162, "pairlists: " + ioError + ": francais.txt", ExpectNoDat},
      {"a file system without locks", "pairlists", lists, nullptr, "flock", "", First("LOCK_EX"),
       "ENOLCK", 162,
       "pairlists: animaux.dat cannot be locked where it is (its file system has no locks); "
       "nothing was written",
       ExpectNoDat},
      {"the terminal's modes given back after an interrupted try", "dioexport", screen, Esc,
       "ioctl", "", Last("TCSETS"), "EINTR", 0, "", nullptr},
      {"the terminal given back for the packager, failed, then given back at the end", "dioexport",
       screen, PickFirstFile, "ioctl", "", Nth("TCSETS", 2), "EIO", 0,
       "could not restore the terminal's modes (error 5)", nullptr},
      {"a terminal I/O error at start", "dioexport", screen, Esc, "ioctl", "", First("TIOCGWINSZ"),
       "EIO", 1, "/dev/tty cannot be used: Input/output error", nullptr},
      {"the drive's folder denied", "dioexport", screen, PickFirstFile, "newfstatat", "",
       Last("AT_FDCWD, \"/\","), "EACCES", 5, "dioexport: access denied", nullptr},
      // A folder that may not be written to: the file, the folder and the way out.
      {"the script form's folder may not be written to", "pairlists", lists, nullptr, "openat", "",
       First("O_TMPFILE"), "EACCES", 5, "pairlists: cannot create animaux.dat in " + Dir + WayOut,
       ExpectNoDat},
      {"the screen form's folder is on a read-only file system", "dioexport", screen, PickFirstFile,
       "openat", "", First("O_TMPFILE"), "EROFS", 150,
       "dioexport: cannot create FR.dat in " + Dir + ": Read-only file system; run where", nullptr},
      {"Calcpack's folder may not be written to", "Calcpack", pack, nullptr, "openat", "",
       First("\\.calcpack-"), "EACCES", 1, "Calcpack: cannot create out.89s in " + Dir + WayOut,
       nullptr},
      // Interrupted calls are made again and the run goes on.
      {"the link of the new file interrupted", "pairlists", lists, nullptr, "linkat", "",
       First("linkat"), "EINTR", 0, "", ExpectPackaged},
      {"the link of the new file fails", "pairlists", lists, nullptr, "linkat", "", First("linkat"),
       "EIO", 162, "pairlists: " + ioError + ": animaux.dat", ExpectNoDat},
      {"flock interrupted", "pairlists", lists, nullptr, "flock", "", First("LOCK_EX"), "EINTR", 0,
       "", ExpectPackaged},
      {"Calcpack's open interrupted", "Calcpack", pack, nullptr, "openat", "in.dat",
       First("in.dat"), "EINTR", 0, "", ExpectWritten},
      {"Calcpack's fstat interrupted", "Calcpack", pack, nullptr, "newfstatat", "in.dat",
       First("AT_EMPTY_PATH"), "EINTR", 0, "", ExpectWritten},
      {"Calcpack's fsync interrupted", "Calcpack", pack, nullptr, "fsync", "", First("fsync"),
       "EINTR", 0, "", ExpectWritten},
      {"Calcpack's close interrupted, never made again", "Calcpack", pack, nullptr, "fsync,close",
       "", FirstAfter("^fsync", "^close"), "EINTR", 0, "", ExpectWritten},
      {"the terminal's size asked while interrupted", "dioexport", screen, Esc, "ioctl", "",
       First("TIOCGWINSZ"), "EINTR", 0, "", nullptr},
      {"the terminal's modes read while interrupted", "dioexport", screen, Esc, "ioctl", "",
       First("TCGETS"), "EINTR", 0, "", nullptr},
      {"/dev/tty opened while interrupted", "dioexport", screen, Esc, "openat", "",
       First("/dev/tty"), "EINTR", 0, "", nullptr},
  };
  // The file shown is read once, by Calcpack itself: a failed read is a read
  // error, never a file of the wrong kind.
  for (const char* call : {"read", "newfstatat"})
    rows.push_back({std::string("Calcpack --show, its ") + call + " fails",
                    "Calcpack",
                    {"--show", "x.89s"},
                    nullptr,
                    call,
                    "x.89s",
                    First(std::string("^") + call),
                    "EIO",
                    1,
                    "Calcpack: cannot read x.89s: Input/output error",
                    nullptr});
  WriteBytes(Dir + "/x.89s", "");
  for (Row& r : rows) {
    SCOPED_TRACE(r.What);
    Clean();
    if (r.Program == std::string("Calcpack") && r.Args[0] == "--show") {
      Detached made = RunWithoutTerminal(BUILD_ROOT "/Calcpack", {"in.dat", "x.89s", "main"},
                                         DetachedOptions{Dir, "", {}, {}, false, {}});
      ASSERT_EQ(made.ExitCode, 0) << made.Err;
    }
    // strace counts the calls of the one it fails.
    const std::vector<std::string> lines = Trace(r);
    const std::size_t picked = r.Which(lines);
    std::size_t when = 0;
    for (std::size_t i = 0; i < picked; ++i) when += lines[i].starts_with(Injected(r) + "(");
    ASSERT_GT(when, 0u) << "the traced run never made the call";
    Clean();
    if (r.Program == std::string("Calcpack") && r.Args[0] == "--show")
      RunWithoutTerminal(BUILD_ROOT "/Calcpack", {"in.dat", "x.89s", "main"},
                         DetachedOptions{Dir, "", {}, {}, false, {}});
    const Ran ran = Run(r, "", when);
    EXPECT_EQ(ran.Exit, r.Exit) << ran.Output;
    if (!r.Says.empty()) {
      EXPECT_NE(ran.Output.find(r.Says), std::string::npos) << ran.Output;
    }
    if (r.Check) r.Check(Dir);
  }
}

// The files of a folder but the texts packed and the trace.
std::map<std::string, std::string> SetFiles(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("w") || name.starts_with(".calcpack-"))
      files[name] = ReadBytes(dir + "/" + name);
  }
  return files;
}

std::string SplitText(int entries) {
  std::string t = "T89:a\\b";
  for (int i = 0; i < entries; ++i) t += "|w" + std::to_string(i) + ":" + std::string(200, 'x');
  return std::string(1, '\0') + t + std::string("\0-", 2);
}

// Calcpack --split over an older set of three parts, one call of the second
// part's or the group file's failed: the run names the fault, exits 1, and
// the folder holds the old set byte for byte.
TEST_F(FaultNames, EachFaultOfASplitKeepsTheOldSet) {
  WriteBytes(Dir + "/three.dat", SplitText(800));
  WriteBytes(Dir + "/two.dat", SplitText(500));
  const Detached made =
      RunWithoutTerminal(BUILD_ROOT "/Calcpack", {"--split", "three.dat", "w.89s", "main"},
                         DetachedOptions{Dir, "", {}, {}, false, {}});
  ASSERT_EQ(made.ExitCode, 0) << made.Err;
  const std::map<std::string, std::string> older = SetFiles(Dir);
  ASSERT_EQ(older.size(), 4u);
  const std::vector<std::string> split{"--split", "two.dat", "w.89s", "main"};
  const struct {
    const char* What;
    const char* Call;
    Pick Which;
    const char* Error;
    const char* Says;
  } rows[] = {
      {"the second part's temporary file cannot be made", "openat", Nth("calcpack-", 2), "EACCES",
       "Permission denied"},
      {"the second part's write meets a full disk", "write",
       Nth("^write\\([0-9]+, \"\\*\\*TI89", 2), "ENOSPC", "No space left on device"},
      {"the group file's flush fails", "fsync", Nth("^fsync", 3), "EIO", "Input/output error"},
      {"the group file's close fails", "fsync,close", CloseAfterFsync(3), "EIO",
       "Input/output error"},
      {"the second rename fails", "renameat2", Nth("renameat2", 2), "EIO", "Input/output error"},
      {"the group file's rename fails", "renameat2", Nth("renameat2", 3), "ENOSPC",
       "No space left on device"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.What);
    Row r{row.What, "Calcpack", split, nullptr, row.Call, "", row.Which, row.Error, 1, "", nullptr};
    auto restore = [&] {
      for (const auto& [name, bytes] : SetFiles(Dir)) fs::remove(Dir + "/" + name);
      for (const auto& [name, bytes] : older) WriteBytes(Dir + "/" + name, bytes);
    };
    restore();
    const std::vector<std::string> lines = Trace(r);
    const std::size_t picked = r.Which(lines);
    std::size_t when = 0;
    for (std::size_t i = 0; i < picked; ++i) when += lines[i].starts_with(Injected(r) + "(");
    ASSERT_GT(when, 0u) << "the traced run never made the call";
    restore();
    const Ran ran = Run(r, "", when);
    EXPECT_EQ(ran.Exit, 1) << ran.Output;
    EXPECT_NE(ran.Output.find(row.Says), std::string::npos) << ran.Output;
    EXPECT_TRUE(SetFiles(Dir) == older) << "the old set did not stay whole";
  }
}

// A status line that cannot be written (standard output on a full disk): the
// older variable file stays, Calcpack says why and exits 1, and the program
// keeps its calculator text file and says so, all on standard error.
TEST_F(FaultNames, StatusLineThatCannotBeWrittenReplacesNothing) {
  const struct {
    const char* Program;
    std::vector<std::string> Args;
    const char* Name;
  } runs[] = {
      {"pairlists", {"francais.txt", "english.txt", "animaux"}, "animaux"},
      {"dioexport", {"0", "40", "fr.dio"}, "fr"},
  };
  fs::rename(Dir + "/FR.DIO", Dir + "/fr.dio");
  for (const auto& r : runs) {
    SCOPED_TRACE(r.Program);
    Clean();
    const std::string name = r.Name;
    WriteBytes(Dir + "/" + name + ".89s", "the older file");
    DetachedOptions o;
    o.WorkDir = Dir;
    o.StdoutFile = "/dev/full";
    o.Env = {{"PATH", std::string(BUILD_ROOT) + ":/usr/bin:/bin"}};
    o.Unset = {"COMSPEC"};
    Detached run = RunWithoutTerminal(std::string(BUILD_ROOT "/") + r.Program, r.Args, o);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err,
              "Calcpack: write error: No space left on device\n"
              "Calcpack: " +
                  name +
                  ".89s was not replaced, as the line saying it was "
                  "written could not be\n"
                  "Packaging failed; the calculator text file " +
                  name +
                  ".dat was kept (remove it, or choose another name, before the next run).\n");
    EXPECT_EQ(ReadBytes(Dir + "/" + name + ".89s"), "the older file");
    const std::string dat = ReadBytes(Dir + "/" + name + ".dat");
    EXPECT_TRUE(dat.size() > 3 && dat.ends_with(std::string("\0-", 2))) << "the whole text kept";
    for (const auto& e : fs::directory_iterator(Dir))
      EXPECT_FALSE(e.path().filename().string().starts_with(".calcpack-")) << e.path();
  }
}

}  // namespace
