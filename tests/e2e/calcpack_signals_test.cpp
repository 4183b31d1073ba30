// Calcpack ended by a signal while its temporary file exists: the file is
// removed and the process dies by that signal; a signal ignored at its start
// stays ignored. strace holds the flush of the temporary file for a moment,
// which is when the signal is sent. A later run removes what a killed run
// left long ago, and nothing else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include "calcpack/packager.h"
#include "support/detached.h"
#include "support/tempdir.h"
#include "support/tifiles_read.h"

namespace fs = std::filesystem;

namespace {

const std::string Text = std::string(1, '\0') + "T89:a\\b|a:x" + std::string("\0-", 2);

// The temporary files in a folder.
std::vector<std::string> TempFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with(".calcpack-"))
      names.push_back(e.path().filename().string());
  return names;
}

// The one child of a process, 0 while it has none.
pid_t ChildOf(pid_t parent) {
  std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                         "/children");
  pid_t child = 0;
  children >> child;
  return child;
}

struct Ended {
  int Code = -1, Signal = 0;
  bool Signalled = false;  // the signal reached Calcpack while its file was there
};

// Calcpack in.dat out.89s main in dir under strace, its fsync held for a
// second; sig is sent to it once its temporary file is there, with sig
// ignored from the start when asked.
Ended RunSignalled(const std::string& dir, int sig, bool ignored) {
  pid_t tracer = fork();
  if (tracer == 0) {
    if (ignored) signal(sig, SIG_IGN);
    setenv("ASAN_OPTIONS", AsanOptionsUnderPtrace().c_str(), 1);
    if (chdir(dir.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl("/usr/bin/strace", "strace", "-o", "/dev/null", "-e", "trace=fsync", "-e",
          "inject=fsync:delay_enter=1000000", BUILD_ROOT "/Calcpack", "in.dat", "out.89s", "main",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  Ended e;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!TempFiles(dir).empty()) {
      if (pid_t calcpack = ChildOf(tracer)) e.Signalled = kill(calcpack, sig) == 0;
      break;
    }
    int status;
    if (waitpid(tracer, &status, WNOHANG) == tracer) {
      ADD_FAILURE() << "strace ended before Calcpack made its file: " << status;
      return e;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  int status = 0;
  waitpid(tracer, &status, 0);
  // strace ends as its command did: by the same signal.
  if (WIFEXITED(status)) e.Code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) e.Signal = WTERMSIG(status);
  return e;
}

TEST(CalcpackSignals, TheTemporaryFileGoesWithTheRun) {
  ASSERT_EQ(access("/usr/bin/strace", X_OK), 0) << "scripts/install-deps installs strace";
  const struct {
    int Sig;
    bool Ignored;
  } cases[] = {
      {SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGHUP, true}, {SIGINT, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.Sig)) + (c.Ignored ? ", ignored at start" : ""));
    TempDir dir;
    WriteBytes(dir / "in.dat", Text);
    WriteBytes(dir / "out.89s", "the older file");
    const Ended e = RunSignalled(dir.Path, c.Sig, c.Ignored);
    EXPECT_TRUE(e.Signalled) << "the signal never reached Calcpack";
    EXPECT_EQ(TempFiles(dir.Path), std::vector<std::string>{});
    if (c.Ignored) {
      EXPECT_EQ(e.Code, 0);
      EXPECT_EQ(ReadWithTifiles(dir / "out.89s").Result, 0);
    } else {
      EXPECT_EQ(e.Signal, c.Sig) << "exit code " << e.Code;
      EXPECT_EQ(ReadBytes(dir / "out.89s"), "the older file");
    }
  }
}

// A text of `entries` entries of about 200 bytes.
std::string Entries(int entries) {
  std::string t = "T89:a\\b";
  for (int i = 0; i < entries; ++i) t += "|w" + std::to_string(i) + ":" + std::string(200, 'x');
  return std::string(1, '\0') + t + std::string("\0-", 2);
}

// The files of a folder but the texts packed.
std::map<std::string, std::string> Outputs(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() != ".dat")
      files[e.path().filename().string()] = ReadBytes(e.path().string());
  return files;
}

// The lines of a file that hold a word.
std::size_t LinesWith(const std::string& path, const std::string& word) {
  std::ifstream in(path);
  std::size_t n = 0;
  for (std::string line; std::getline(in, line);) n += line.find(word) != std::string::npos;
  return n;
}

// Calcpack --split new.dat w.89s main in dir under strace, every rename held
// at its start for a moment; sig is sent once the rename-th has started.
Ended SplitSignalledAtRename(const std::string& dir, int sig, std::size_t rename) {
  const std::string log = dir + "/.trace";
  pid_t tracer = fork();
  if (tracer == 0) {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);  // SIGQUIT leaves no core in the folder
    setenv("ASAN_OPTIONS", AsanOptionsUnderPtrace().c_str(), 1);
    if (chdir(dir.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl("/usr/bin/strace", "strace", "-o", log.c_str(), "-e", "trace=rename,renameat2", "-e",
          "inject=rename,renameat2:delay_enter=100000", BUILD_ROOT "/Calcpack", "--split",
          "new.dat", "w.89s", "main", static_cast<char*>(nullptr));
    _exit(127);
  }
  Ended e;
  int status = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (LinesWith(log, "rename") >= rename) {
      pid_t calcpack = ChildOf(tracer);
      if (calcpack) e.Signalled = kill(calcpack, sig) == 0;
      // A stopped run is let go on until it ends.
      while (sig == SIGTSTP && !ended && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kill(calcpack, SIGCONT);
        ended = waitpid(tracer, &status, WNOHANG) == tracer;
      }
      break;
    }
    if (waitpid(tracer, &status, WNOHANG) == tracer) {
      ADD_FAILURE() << "Calcpack ended before its rename " << rename << ": " << status;
      return e;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!ended) waitpid(tracer, &status, 0);
  fs::remove(log);
  if (WIFEXITED(status)) e.Code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) e.Signal = WTERMSIG(status);
  return e;
}

// Each signal that can be caught, at each rename of a --split over an older
// set of more parts: the folder holds the old set or the new one, whole, and
// no temporary file.
TEST(CalcpackSignals, SignalAtEachRenameLeavesOneWholeSet) {
  ASSERT_EQ(access("/usr/bin/strace", X_OK), 0) << "scripts/install-deps installs strace";
  std::map<std::string, std::string> older, newer;
  for (auto [entries, set] : {std::pair{800, &older}, std::pair{500, &newer}}) {
    TempDir own;
    WriteBytes(own / "new.dat", Entries(entries));
    std::ostringstream out, err;
    ASSERT_EQ(RunCalcpack({"--split", own / "new.dat", own / "w.89s", "main"}, out, err), 0);
    *set = Outputs(own.Path);
  }
  ASSERT_EQ(older.size(), 4u);
  ASSERT_EQ(newer.size(), 3u);
  int runs = 0, wrong = 0;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP})
    for (std::size_t rename = 1; rename <= newer.size(); ++rename) {
      SCOPED_TRACE(std::string(strsignal(sig)) + " at rename " + std::to_string(rename));
      TempDir dir;
      for (const auto& [name, bytes] : older) WriteBytes(dir / name, bytes);
      WriteBytes(dir / "new.dat", Entries(500));
      const Ended e = SplitSignalledAtRename(dir.Path, sig, rename);
      ++runs;
      EXPECT_TRUE(e.Signalled) << "the signal never reached Calcpack";
      // A stop holds the run until it is let go on; it then ends as it would.
      if (sig == SIGTSTP) EXPECT_EQ(e.Code, 0);
      else EXPECT_EQ(e.Signal, sig) << "exit code " << e.Code;
      const auto left = Outputs(dir.Path);
      const bool whole = left == older || left == newer;
      wrong += !whole || !TempFiles(dir.Path).empty();
      EXPECT_TRUE(whole) << "the folder holds neither the old set nor the new one";
      EXPECT_EQ(TempFiles(dir.Path), std::vector<std::string>{});
    }
  std::cout << "signal table: " << runs << " runs, " << wrong << " wrong outcomes\n";
}

// What a killed run left an hour ago is removed by the next run in that
// folder; a file of another kind, a fresh one, a link, a folder or another
// user's file is not.
TEST(CalcpackSignals, StaleTemporaryFilesOfOurOwnAreRemoved) {
  TempDir dir;
  WriteBytes(dir / "in.dat", Text);
  WriteBytes(dir / "target", "kept");
  const struct {
    const char* Name;
    char Kind;  // f a file, l a link to target, d a folder, o another user's file
    bool Old, Removed;
  } entries[] = {
      {".calcpack-Ab3xZ9", 'f', true, true},   {".calcpack-Fresh1", 'f', false, false},
      {".calcpack-Link01", 'l', true, false},  {".calcpack-Dir001", 'd', true, false},
      {".calcpack-long123", 'f', true, false}, {".calcpack-ab.def", 'f', true, false},
      {"calcpack-Ab3xZ9", 'f', true, false},   {".calcpack-Other1", 'o', true, false},
  };
  const timespec hoursAgo[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
  for (const auto& e : entries) {
    const std::string path = dir / e.Name;
    if (e.Kind == 'o' && geteuid() != 0) continue;  // only root can give a file away
    if (e.Kind == 'l') fs::create_symlink("target", path);
    else if (e.Kind == 'd') MakeDirs(path);
    else WriteBytes(path, "left");
    if (e.Kind == 'o') {
      ASSERT_EQ(lchown(path.c_str(), 4242, 4242), 0);
    }
    if (e.Old) {
      ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), hoursAgo, AT_SYMLINK_NOFOLLOW), 0);
    }
  }
  utimensat(AT_FDCWD, (dir / "target").c_str(), hoursAgo, 0);
  std::ostringstream out, err;
  ASSERT_EQ(RunCalcpack({dir / "in.dat", dir / "x.89s", "main"}, out, err), 0) << err.str();
  for (const auto& e : entries) {
    if (e.Kind == 'o' && geteuid() != 0) continue;
    EXPECT_EQ(PathExists(dir / e.Name), !e.Removed) << e.Name;
  }
  EXPECT_EQ(ReadBytes(dir / "target"), "kept");
}

}  // namespace
