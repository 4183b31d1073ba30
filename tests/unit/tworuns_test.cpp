// Two runs on one output name: each run a process of its own, started at the
// same moment (or the second a little later, or once the first has ended),
// both packaged by the real Calcpack. The lock on the calculator text file
// lets one of them through at a time; a run that finds it held changes nothing
// and ends with 32.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <map>
#include <vector>

#include "dioexport/help.h"
#include "pairlists/help.h"
#include "platform/console/keyboard.h"
#include "platform/console/video.h"
#include "platform/dosfs/drives.h"
#include "platform/dosfs/files.h"
#include "support/packagerpath.h"
#include "support/seams/capture.h"
#include "support/seams/filefaults.h"
#include "support/seams/keyscript.h"
#include "support/seams/testprogram.h"
#include "support/tempdir.h"
#include "support/tifiles_read.h"

namespace fs = std::filesystem;

namespace {

// A dictionary of one 40-byte record after 40 unread bytes: "chat" for "cat".
std::string Dictionary() {
  return std::string(40, 'x') + "cat" + std::string(17, ' ') + "chat" + std::string(16, ' ');
}

struct Program {
  const char* Name;
  bool Pairlists;
  std::vector<int> Keys;
};
// dioexport names its output after FR.DIO; pairlists is given "FR", and pairs
// A.TXT with B.TXT or the other way round (the lists come first in the
// chooser, before anything named FR).
const Program Dioexport = {"dioexport", false, {13}},
              PairAB = {"pairlists", true, {13, 0, 80, 13, 'F', 'R', 13}},
              PairBA = {"pairlists", true, {0, 80, 13, 13, 'F', 'R', 13}};

struct Ending {
  int Code = -1;
  std::string Console, Errors;
  long long EndedAt = 0;  // monotonic nanoseconds
};

long long Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(root))
    files[e.path().filename().string()] = ReadBytes(e.path().string());
  return files;
}

struct TwoRuns : ::testing::Test {
  TempDir Root;
  std::string Dir = Root / "c", Out = Root / "out";
  CalcpackOnPath Packager{Root / "bin"};

  void SetUp() override {
    MakeDirs(Out);
    MakeDirs(Dir);
    WriteBytes(Dir + "/A.TXT", "a\r\n");
    WriteBytes(Dir + "/B.TXT", "x\r\n");
    WriteBytes(Dir + "/FR.DIO", Dictionary());
    DriveReset();
    DriveMap('C', Dir);
    ClearFileFailures();
  }
  void TearDown() override {
    ClearFileFailures();
    DriveReset();
  }

  // One whole run in this process.
  int RunHere(const Program& p) {
    KeyScriptClear();
    KeyScript(p.Keys);
    if (p.Pairlists) return RunTestProgram({}, PairlistsProgram);
    return RunTestProgram({"0", "40"}, DioexportProgram);
  }

  // A run in a child process of its own, started the given microseconds
  // after its gate opens (the child holds no gate's writing end, so that
  // only this process opens them); its end is kept in Out/<tag>.
  pid_t Start(const Program& p, const int gate[2], const std::string& tag, int delay,
              int otherGate = -1) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    close(gate[1]);
    if (otherGate >= 0) close(otherGate);
    char go;
    while (read(gate[0], &go, 1) < 0 && errno == EINTR) {
    }
    usleep(delay);
    int code = RunHere(p);
    std::string end = std::to_string(code) + "\n" + std::to_string(Now()) + "\n" +
                      ConsoleCaptured() + "\x01" + ErrorsCaptured();
    WriteBytes(Out + "/" + tag, end);
    _exit(0);
  }

  Ending Read(const std::string& tag) {
    std::string s = ReadBytes(Out + "/" + tag);
    Ending e;
    std::size_t a = s.find('\n'), b = s.find('\n', a + 1), c = s.find('\x01');
    if (a == std::string::npos || b == std::string::npos || c == std::string::npos) return e;
    e.Code = std::stoi(s.substr(0, a));
    e.EndedAt = std::stoll(s.substr(a + 1, b - a - 1));
    e.Console = s.substr(b + 1, c - b - 1);
    e.Errors = s.substr(c + 1);
    return e;
  }
};

TEST_F(TwoRuns, OneNameAtOnceNeverMixesTheVariableFile) {
  // What each program makes alone.
  std::map<const Program*, std::string> alone;
  for (const Program* p : {&Dioexport, &PairAB, &PairBA}) {
    ASSERT_EQ(RunHere(*p), 0) << ConsoleCaptured() << ErrorsCaptured();
    alone[p] = ReadBytes(Dir + "/FR.89s");
    ASSERT_EQ(ReadWithTifiles(Dir + "/FR.89s").Name, "fr");
  }
  ASSERT_NE(alone[&Dioexport], alone[&PairAB]);
  ASSERT_NE(alone[&PairAB], alone[&PairBA]);
  fs::remove(Dir + "/FR.89s");
  const std::map<std::string, std::string> inputs = Snapshot(Dir);

  const std::pair<const Program*, const Program*> pairs[] = {
      {&PairAB, &PairBA}, {&Dioexport, &PairAB}, {&PairBA, &Dioexport}};
  int refused = 0, bothRan = 0;
  for (int attempt = 0; attempt < 60; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    const auto [first, second] = pairs[attempt % 3];
    fs::remove(Dir + "/FR.89s");
    // At once, 1 or 3 ms apart, or one after the other.
    const int delay[] = {0, 1000, 3000, 0};
    const bool oneAfterTheOther = attempt % 4 == 3;
    int gateA[2], gateB[2];
    ASSERT_EQ(pipe(gateA), 0);
    pid_t pa = Start(*first, gateA, "a", 0);
    ASSERT_EQ(pipe(gateB), 0);
    pid_t pb = Start(*second, gateB, "b", delay[attempt % 4], gateA[1]);
    for (int fd : {gateA[0], gateB[0], gateA[1]}) close(fd);
    int status;
    if (oneAfterTheOther) {
      ASSERT_EQ(waitpid(pa, &status, 0), pa);
    }
    close(gateB[1]);
    if (!oneAfterTheOther) {
      ASSERT_EQ(waitpid(pa, &status, 0), pa);
    }
    ASSERT_EQ(waitpid(pb, &status, 0), pb);
    Ending a = Read("a"), b = Read("b");
    std::string variable = ReadBytes(Dir + "/FR.89s");

    std::map<std::string, std::string> left = Snapshot(Dir);
    left.erase("FR.89s");
    EXPECT_EQ(left, inputs) << "the inputs changed, or a calculator text file was left";
    ASSERT_TRUE((a.Code == 0 || a.Code == 32) && (b.Code == 0 || b.Code == 32))
        << a.Code << " " << a.Console << a.Errors << b.Code << " " << b.Console << b.Errors;
    ASSERT_FALSE(a.Code == 32 && b.Code == 32);
    if (a.Code == 32 || b.Code == 32) {
      ++refused;
      const Ending& loser = a.Code == 32 ? a : b;
      const Program* winner = a.Code == 32 ? second : first;
      const Program* other = a.Code == 32 ? first : second;
      EXPECT_EQ(loser.Console.substr(0, 21), "Runtime error 032 at ");
      EXPECT_EQ(loser.Errors, std::string(other->Name) + ": FR.dat is in use by another run\n");
      EXPECT_TRUE(variable == alone[winner]) << "the variable file is not the other run's";
    } else {
      ++bothRan;
      const Program* later = a.EndedAt > b.EndedAt ? first : second;
      EXPECT_TRUE(variable == alone[later]) << "the variable file is not the later run's";
    }
    if (HasFailure()) break;
  }
  EXPECT_GT(refused, 0) << "the runs never met";
  EXPECT_GT(bothRan, 0);
  RecordProperty("refused", refused);
  RecordProperty("bothRan", bothRan);
}

// A name another run holds (its file is there): both programs leave it as it
// is and create nothing.
TEST_F(TwoRuns, HeldNameChangesNothing) {
  WriteBytes(Dir + "/FR.dat", "the other run's words");
  const std::map<std::string, std::string> before = Snapshot(Dir);
  for (const Program* p : {&Dioexport, &PairAB}) {
    SCOPED_TRACE(p->Name);
    ClearFileFailures();
    FailFileCall(FileCall::Create, EWOULDBLOCK);
    EXPECT_EQ(RunHere(*p), 32);
    EXPECT_EQ(ConsoleCaptured().substr(0, 21), "Runtime error 032 at ");
    EXPECT_EQ(ErrorsCaptured(), std::string(p->Name) + ": FR.dat is in use by another run\n");
    EXPECT_EQ(Snapshot(Dir), before);
  }
}

// The run that held the name may erase it between our open and our lock: the
// file locked is then no longer the one under the name, and the create is
// made once more, on the name as it now stands.
TEST_F(TwoRuns, NameErasedBeforeTheLockIsCreatedAgain) {
  for (const Program* p : {&Dioexport, &PairAB}) {
    SCOPED_TRACE(p->Name);
    ClearFileFailures();
    FailFileCall(FileCall::Create, ENOENT);
    EXPECT_EQ(RunHere(*p), 0) << ConsoleCaptured() << ErrorsCaptured();
    FileCall fired;
    EXPECT_TRUE(InjectedFailureFired(fired));
    EXPECT_EQ(ReadWithTifiles(Dir + "/FR.89s").Result, 0);
    EXPECT_FALSE(PathExists(Dir + "/FR.dat"));
  }
}

// A name that begins with "-" is handed over as a file name, and Calcpack
// names the variable after it.
TEST_F(TwoRuns, NameBeginningWithADashIsPackaged) {
  fs::rename(Dir + "/FR.DIO", Dir + "/--help.dio");
  EXPECT_EQ(RunHere(Dioexport), 0) << ConsoleCaptured() << ErrorsCaptured();
  TiRead r = ReadWithTifiles(Dir + "/--help.89s");
  EXPECT_EQ(r.Result, 0);
  EXPECT_EQ(r.Name, "help");
  EXPECT_FALSE(PathExists(Dir + "/--help.dat"));
}

}  // namespace
