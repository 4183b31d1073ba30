// DOS file services: the name field, the calls and their DOS results, the
// errno mapping, read-only files as root, and the failure hook.
#include "platform/dosfs/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <map>

#include "platform/base/runtime.h"
#include "platform/console/video.h"
#include "platform/dosfs/drives.h"
#include "platform/start/program.h"
#include "support/hex.h"
#include "support/seams/capture.h"
#include "support/seams/filefaults.h"
#include "support/seams/testprogram.h"
#include "support/tempdir.h"

namespace {

class Files : public ::testing::Test {
 protected:
  TempDir Tmp;
  std::string Start;
  void SetUp() override {
    char buf[PATH_MAX];
    Start = getcwd(buf, sizeof buf) ? buf : "/";
    DriveReset();
    DriveMap('D', Tmp.Path);
    ChangeDirectory(Text("D:"));
    ClearFileFailures();
  }
  void TearDown() override {
    ClearFileFailures();
    ASSERT_EQ(chdir(Start.c_str()), 0);
    DriveReset();
  }
  // Runs a body as a program: its exit code, and the console in `console`.
  int Run(const std::function<void()>& body, std::string* console = nullptr) {
    int code = RunTestProgram({}, 65536, body);
    if (console) *console = ConsoleCaptured();
    return code;
  }
  // The exit code of one call made as a program, checking that the report
  // names the call's own place.
  int Fails(const std::function<void(Place)>& call) {
    Place here;
    std::string console;
    int code = Run(
        [&] {
          here = Place::current();
          call(here);
        },
        &console);
    if (code != 0) EXPECT_EQ(console, RuntimeReport(code, here));
    else EXPECT_EQ(console, "");
    return code;
  }
};

TEST(FileNames, DosErrorFromErrno) {
  // clang-format off
  struct Case { int hostErrno; int dos; } cases[] = {
      {ENOENT, 2}, {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {EMFILE, 4}, {ENFILE, 4},
      {EACCES, 5}, {EPERM, 5}, {EISDIR, 5}, {EBADF, 6}, {ENOSPC, 101}, {EDQUOT, 101},
      {EROFS, 150}, {ENXIO, 152}, {ENOMEDIUM, 152}, {EIO, 162}, {EPROTO, 162},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(DosErrorFromErrno(c.hostErrno), c.dos) << c.hostErrno;
}

TEST(FileNames, NameField) {
  std::string name79(75, 'A');
  name79 += ".TXT";
  // clang-format off
  struct Case { std::string in, out; } cases[] = {
      {"FR.DAT", "FR.DAT"},
      {"FR.DIO       ", "FR.DIO"},                    // the chooser's padding
      {"  FR.DAT  ", "  FR.DAT"},                     // only blanks at the end go
      {std::string("FR.DAT\0XYZ", 10), "FR.DAT"},     // a NUL ends the name
      {std::string("FR.DAT  \0X", 10), "FR.DAT"},
      {name79, name79},
      {name79 + "X", name79 + "X"},                   // no cut at 79 on the host
      {std::string(200, 'B') + "  C", std::string(200, 'B') + "  C"},
      {std::string(250, 'B') + "     ", std::string(250, 'B')},
      {"   ", ""},
      {"", ""},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(Hex(DosNameField(Text(c.in)).Str()), Hex(c.out)) << c.in;
}

TEST_F(Files, CreateWriteSeekReadCloseErase) {
  FileHandle h = FileCreate(Text("D:\\OUT.DAT   "));
  FileWrite(h, "\x00T89", 4);
  FileWrite(h, "", 0);  // writes nothing
  FileClose(h);
  EXPECT_EQ(Hex(ReadBytes(Tmp / "OUT.DAT")), Hex(std::string("\x00T89", 4)));

  // Create cuts an existing file of exactly that name to zero length.
  h = FileCreate(Text("OUT.DAT"));
  FileWrite(h, "ab", 2);
  FileClose(h);
  EXPECT_EQ(ReadBytes(Tmp / "OUT.DAT"), "ab");

  // Read-write open, seek past the end, write there.
  h = FileOpen(Text("OUT.DAT"), FileAccess::ReadWrite);
  FileSeek(h, 4);
  FileWrite(h, "z", 1);
  FileSeek(h, 1);
  char buf[16] = {};
  EXPECT_EQ(FileRead(h, buf, 16), 4);  // a short read is no failure
  EXPECT_EQ(Hex(std::string(buf, 4)), Hex(std::string("b\0\0z", 4)));
  EXPECT_EQ(FileRead(h, buf, 16), 0);  // the end of the data
  FileSeek(h, 100);                    // past the end is allowed
  EXPECT_EQ(FileRead(h, buf, 16), 0);
  FileClose(h);

  h = FileOpen(Text("D:\\OUT.DAT"), FileAccess::ReadOnly);
  EXPECT_EQ(FileRead(h, buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "ab");
  FileClose(h);

  FileErase(Text("D:\\out.dat "));
  EXPECT_FALSE(PathExists(Tmp / "OUT.DAT"));
}

TEST_F(Files, NamesThroughAliasesAndCodePage) {
  WriteBytes(Tmp / "vocabulary list.txt", "words");
  FileHandle h = FileOpen(Text("VOCABU~1.TXT"), FileAccess::ReadOnly);
  char buf[8];
  EXPECT_EQ(FileRead(h, buf, 8), 5);
  FileClose(h);
  // A name that does not resolve is made as given, in UTF-8: été.dat.
  h = FileCreate(Text("\x82t\x82.dat"));
  FileClose(h);
  EXPECT_TRUE(PathExists(Tmp / "\xc3\xa9t\xc3\xa9.dat"));
  // A long name is made as given too.
  h = FileCreate(Text("D:\\a longer name.dat"));
  FileClose(h);
  EXPECT_TRUE(PathExists(Tmp / "a longer name.dat"));
  // A name is not cut at 79 characters: the 80th and later belong to it.
  std::string deep = "D:\\" + std::string(72, 'n') + ".dat";
  ASSERT_EQ(deep.size(), 79u);
  h = FileCreate(Text(deep + "X"));
  FileClose(h);
  EXPECT_TRUE(PathExists(Tmp / (std::string(72, 'n') + ".datX")));
}

// Opening and erasing find a file by case or alias; creating never does: it
// makes the name given beside the other file and leaves that one whole.
TEST_F(Files, CreateMakesExactlyTheNameGiven) {
  WriteBytes(Tmp / "FR.DAT", "keep upper");
  WriteBytes(Tmp / "vocabulary list.txt", "keep long");
  FileClose(FileCreate(Text("fr.dat")));
  FileClose(FileCreate(Text("D:\\VOCABU~1.TXT")));
  EXPECT_EQ(ReadBytes(Tmp / "FR.DAT"), "keep upper");
  EXPECT_EQ(ReadBytes(Tmp / "vocabulary list.txt"), "keep long");
  EXPECT_TRUE(PathExists(Tmp / "fr.dat"));
  EXPECT_TRUE(PathExists(Tmp / "VOCABU~1.TXT"));
  // The folders on the way still resolve by case and alias.
  MakeDirs(Tmp / "long folder");
  FileClose(FileCreate(Text("LONGFO~1\\OUT.DAT")));
  EXPECT_TRUE(PathExists(Tmp / "long folder/OUT.DAT"));
  // An erase of the exact name takes the new file, not its neighbour.
  FileErase(Text("fr.dat"));
  EXPECT_FALSE(PathExists(Tmp / "fr.dat"));
  EXPECT_EQ(ReadBytes(Tmp / "FR.DAT"), "keep upper");
}

TEST_F(Files, FailuresOfTheCalls) {
  MakeDirs(Tmp / "SUB");
  WriteBytes(Tmp / "here.txt", "x");
  // clang-format off
  struct Case { const char* what; std::function<void(Place)> call; int code; } cases[] = {
      {"open missing", [](Place at) { FileOpen(Text("NOFILE.TXT"), FileAccess::ReadOnly, at); }, 2},
      {"open on a missing folder", [](Place at) { FileOpen(Text("NODIR\\A.TXT"), FileAccess::ReadOnly, at); }, 3},
      {"open a folder", [](Place at) { FileOpen(Text("SUB"), FileAccess::ReadOnly, at); }, 5},
      {"open on an invalid drive", [](Place at) { FileOpen(Text("Q:\\A.TXT"), FileAccess::ReadOnly, at); }, 15},
      {"open an empty name", [](Place at) { FileOpen(Text("   "), FileAccess::ReadOnly, at); }, 2},
      {"create in a missing folder", [](Place at) { FileCreate(Text("NODIR\\A.TXT"), at); }, 3},
      {"create over a folder", [](Place at) { FileCreate(Text("SUB"), at); }, 5},
      {"create a wildcard", [](Place at) { FileCreate(Text("A*.TXT"), at); }, 3},
      {"create an empty name", [](Place at) { FileCreate(Text(""), at); }, 3},
      {"erase missing", [](Place at) { FileErase(Text("NOFILE.TXT"), at); }, 2},
      {"erase on a missing folder", [](Place at) { FileErase(Text("NODIR\\A.TXT"), at); }, 3},
      {"erase a folder", [](Place at) { FileErase(Text("SUB"), at); }, 5},
      {"read a closed handle", [](Place at) { char b; FileRead(-1, &b, 1, at); }, 6},
      {"close a closed handle", [](Place at) { FileClose(-1, at); }, 6},
      {"write to a read-only handle",
       [](Place at) { FileHandle h = FileOpen(Text("here.txt"), FileAccess::ReadOnly); FileWrite(h, "y", 1, at); }, 5},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(Fails(c.call), c.code) << c.what;
  EXPECT_EQ(ReadBytes(Tmp / "here.txt"), "x");
}

// A FIFO or a device is no DOS file: opening it for reading or writing, or
// creating over it, is access denied at once. The alarm ends the test
// instead of letting a blocking open hang it.
TEST_F(Files, NonRegularFilesAreRefusedWithoutBlocking) {
  ASSERT_EQ(mkfifo((Tmp / "PIPE.DIO").c_str(), 0666), 0);
  ASSERT_EQ(symlink("/dev/zero", (Tmp / "ZERO.DIO").c_str()), 0);
  alarm(10);
  for (const char* name : {"PIPE.DIO", "pipe.dio", "ZERO.DIO"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Fails([&](Place at) { FileOpen(Text(name), FileAccess::ReadOnly, at); }), 5);
    EXPECT_EQ(Fails([&](Place at) { FileOpen(Text(name), FileAccess::ReadWrite, at); }), 5);
  }
  EXPECT_EQ(Fails([](Place at) { FileCreate(Text("PIPE.DIO"), at); }), 5);
  EXPECT_EQ(Fails([](Place at) { FileCreate(Text("ZERO.DIO"), at); }), 5);
  alarm(0);
  struct stat st;
  ASSERT_EQ(lstat((Tmp / "PIPE.DIO").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // A link to a regular file is that file.
  WriteBytes(Tmp / "real.txt", "abc");
  ASSERT_EQ(symlink("real.txt", (Tmp / "LINK.TXT").c_str()), 0);
  EXPECT_EQ(Fails([](Place at) {
              FileHandle h = FileOpen(Text("LINK.TXT"), FileAccess::ReadOnly, at);
              char b[4];
              EXPECT_EQ(FileRead(h, b, 4, at), 3);
              FileClose(h, at);
            }),
            0);
}

// The DOS name a report gives for a failed call: the whole path.
TEST_F(Files, FullDosPathForReports) {
  MakeDirs(Tmp / "SUB");
  ChangeDirectory(Text("D:\\SUB"));
  // clang-format off
  struct Case { const char* in; const char* out; } cases[] = {
      {"FR.dio", "D:\\SUB\\FR.dio"},
      {"..\\FR.dio", "D:\\SUB\\..\\FR.dio"},
      {"\\FR.dio", "D:\\FR.dio"},
      {"D:FR.dio", "D:\\SUB\\FR.dio"},
      {"D:\\X\\FR.dio", "D:\\X\\FR.dio"},
      {"C:\\FR.dio", "C:\\FR.dio"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(FullDosPath(Text(c.in)).Str(), c.out) << c.in;
}

TEST_F(Files, ReadOnlyFileRefusesWritingEvenAsRoot) {
  WriteBytes(Tmp / "ro.dio", "keep");
  ASSERT_EQ(chmod((Tmp / "ro.dio").c_str(), 0444), 0);
  EXPECT_EQ(Fails([](Place at) { FileOpen(Text("RO.DIO"), FileAccess::ReadWrite, at); }), 5);
  EXPECT_EQ(Fails([](Place at) { FileCreate(Text("ro.dio"), at); }), 5);
  EXPECT_EQ(Fails([](Place at) { FileErase(Text("ro.dio"), at); }), 5);
  EXPECT_EQ(ReadBytes(Tmp / "ro.dio"), "keep");
  // Reading it is fine.
  EXPECT_EQ(Fails([](Place at) {
              FileHandle h = FileOpen(Text("RO.DIO"), FileAccess::ReadOnly, at);
              char b[4];
              EXPECT_EQ(FileRead(h, b, 4, at), 4);
              FileClose(h, at);
            }),
            0);
}

TEST_F(Files, FailureHookReachesEveryCall) {
  // clang-format off
  struct Case { FileCall call; int hostErrno; int code; } cases[] = {
      {FileCall::Create, EACCES, 5}, {FileCall::Create, EMFILE, 4}, {FileCall::Create, EROFS, 150},
      {FileCall::Open, ENOENT, 2},   {FileCall::Open, ENFILE, 4},   {FileCall::Open, ENXIO, 152},
      {FileCall::Read, EIO, 162},    {FileCall::Write, ENOSPC, 101}, {FileCall::Write, EDQUOT, 101},
      {FileCall::Write, 0, 101},     {FileCall::Write, EIO, 162},   {FileCall::Seek, EIO, 162},
      {FileCall::Close, EIO, 162},   {FileCall::Erase, EACCES, 5},  {FileCall::Erase, EROFS, 150},
  };
  // clang-format on
  std::map<std::string, std::pair<FileCall, int>> places;
  for (const Case& c : cases) {
    for (int skip : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "call " << static_cast<int>(c.call) << " errno "
                                      << c.hostErrno << " skip " << skip);
      RemoveTree(Tmp / "w");
      MakeDirs(Tmp / "w");
      WriteBytes(Tmp / "w/in.txt", "abc");
      ClearFileFailures();
      FailFileCall(c.call, c.hostErrno, skip);
      // Two of every call; the failing one is the (skip + 1)-th of its kind.
      std::string console;
      int code = Run(
          [&] {
            char b[4];
            FileHandle o1 = FileCreate(Text("W\\OUT1.DAT"));
            FileHandle o2 = FileCreate(Text("W\\OUT2.DAT"), Repeat(2));
            FileHandle i1 = FileOpen(Text("W\\IN.TXT"), FileAccess::ReadOnly);
            FileHandle i2 = FileOpen(Text("W\\IN.TXT"), FileAccess::ReadWrite, Repeat(2));
            FileRead(i1, b, 4);
            FileRead(i2, b, 4, Repeat(2));
            FileWrite(o1, "1", 1);
            FileWrite(o2, "2", 1, Repeat(2));
            FileSeek(i1, 0);
            FileSeek(i2, 0, Repeat(2));
            FileClose(o1);
            FileClose(o2, Repeat(2));
            FileErase(Text("W\\OUT1.DAT"));
            FileErase(Text("W\\OUT2.DAT"), Repeat(2));
            FileClose(i1, Repeat(3));
            FileClose(i2, Repeat(4));
          },
          &console);
      EXPECT_EQ(code, c.code);
      // Each call names a place of its own, the same whatever the error.
      const std::string place = console.substr(console.find(" at ") + 4);
      const auto [known, fresh] = places.emplace(place, std::make_pair(c.call, skip));
      EXPECT_EQ(known->second, std::make_pair(c.call, skip)) << "two calls share " << place;
      // The failing call did not reach the host.
      if (c.call == FileCall::Create) {
        EXPECT_FALSE(PathExists(Tmp / (skip ? "w/OUT2.DAT" : "w/OUT1.DAT")));
      }
      if (c.call == FileCall::Write) {
        EXPECT_EQ(ReadBytes(Tmp / (skip ? "w/OUT2.DAT" : "w/OUT1.DAT")), "");
      }
      if (c.call == FileCall::Erase) {
        EXPECT_TRUE(PathExists(Tmp / (skip ? "w/OUT2.DAT" : "w/OUT1.DAT")));
      }
      if (skip == 1 && c.call == FileCall::Write) {
        EXPECT_EQ(ReadBytes(Tmp / "w/OUT1.DAT"), "1");
      }
    }
  }
  // Cleared failures fail nothing.
  FailFileCall(FileCall::Open, EIO, 0);
  ClearFileFailures();
  WriteBytes(Tmp / "x.txt", "");
  EXPECT_EQ(
      Fails([](Place at) { FileClose(FileOpen(Text("X.TXT"), FileAccess::ReadOnly, at), at); }), 0);
  EXPECT_EQ(places.size(), 14u) << "seven calls, two of each";
}

// The handles open in this process.
int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// A program's end closes what it left open, as the end of its process would,
// whether it ended normally or by a failed check, also one on the close itself.
TEST_F(Files, TheEndOfAProgramClosesItsFiles) {
  WriteBytes(Tmp / "in.txt", "abc");
  int before = OpenDescriptors();
  EXPECT_EQ(Run([] {
              FileCreate(Text("OUT.DAT"));
              FileOpen(Text("IN.TXT"), FileAccess::ReadOnly);
            }),
            0);
  EXPECT_EQ(Run([] {
              FileOpen(Text("IN.TXT"), FileAccess::ReadOnly);
              FileOpen(Text("NONE.TXT"), FileAccess::ReadOnly);
            }),
            2);
  FailFileCall(FileCall::Close, EIO);
  EXPECT_EQ(Run([] { FileClose(FileOpen(Text("IN.TXT"), FileAccess::ReadOnly)); }), 162);
  EXPECT_EQ(OpenDescriptors(), before);
  // A handle closed by the program is not closed again: the number may have
  // been given to another file since.
  int kept = -1;
  EXPECT_EQ(Run([&] {
              FileClose(FileOpen(Text("IN.TXT"), FileAccess::ReadOnly));
              kept = open((Tmp / "in.txt").c_str(), O_RDONLY);
            }),
            0);
  EXPECT_NE(fcntl(kept, F_GETFD), -1);
  close(kept);
}

// A signal that interrupts an open is waited out: the open is made again. A
// close it interrupts has closed the handle and is not made again (a second
// close would fail with 6, or close another file given the same number).
TEST_F(Files, InterruptedCallsAreNoFailures) {
  WriteBytes(Tmp / "in.txt", "abc");
  const FileCall calls[] = {FileCall::Create, FileCall::Open, FileCall::Close};
  for (FileCall call : calls) {
    SCOPED_TRACE(static_cast<int>(call));
    ClearFileFailures();
    FailFileCall(call, EINTR);
    FileHandle in = -1;
    EXPECT_EQ(Fails([&](Place at) {
                FileClose(FileCreate(Text("OUT.DAT"), at), at);
                in = FileOpen(Text("IN.TXT"), FileAccess::ReadOnly, at);
                char b[4];
                EXPECT_EQ(FileRead(in, b, 4, at), 3);
                FileClose(in, at);
              }),
              0);
    FileCall fired;
    EXPECT_TRUE(InjectedFailureFired(fired));
    EXPECT_EQ(fcntl(in, F_GETFD), -1) << "the handle is still open";
  }
}

// A failed read, write, seek or close names the handle's file in the line
// under the report, as a failed open does.
TEST_F(Files, FailedCallsOnAHandleNameItsFile) {
  WriteBytes(Tmp / "in.txt", "abc");
  const std::string io = "program: general failure (an input/output error): ";
  const std::string in = "D:\\IN.TXT (" + Tmp / "in.txt" + ")\n",
                    out = "D:\\OUT.DAT (" + Tmp / "OUT.DAT" + ")\n";
  struct Case {
    FileCall Call;
    int Skip;
    std::string Line;
  } cases[] = {
      {FileCall::Read, 0, io + in},   {FileCall::Seek, 0, io + in},
      {FileCall::Write, 0, io + out}, {FileCall::Close, 0, io + in},
      {FileCall::Close, 1, io + out}, {FileCall::Write, 1, "program: access denied: " + in}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    ClearFileFailures();
    // The second write goes to the input, open for reading only: a real
    // failure, not an injected one.
    if (!(c.Call == FileCall::Write && c.Skip == 1)) FailFileCall(c.Call, EIO, c.Skip);
    Run([] {
      FileHandle i = FileOpen(Text("IN.TXT"), FileAccess::ReadOnly);
      FileHandle o = FileCreate(Text("OUT.DAT"));
      char b[4];
      FileRead(i, b, 4);
      FileSeek(i, 0);
      FileWrite(o, "1", 1);
      FileClose(i);
      FileClose(o);
      FileWrite(FileOpen(Text("IN.TXT"), FileAccess::ReadOnly), "x", 1);
    });
    EXPECT_EQ(ErrorsCaptured(), c.Line);
  }
}

TEST_F(Files, EachCallSiteIsItsOwnPlace) {
  std::string a, b;
  Run([] { FileOpen(Text("NONE.TXT"), FileAccess::ReadOnly); }, &a);
  Run([] { FileOpen(Text("NONE.TXT"), FileAccess::ReadOnly, Repeat(2)); }, &b);
  EXPECT_EQ(a.rfind("Runtime error 002 at ", 0), 0u) << a;
  EXPECT_EQ(a.size(), std::string("Runtime error 002 at SSSS:OOOO.\n").size()) << a;
  EXPECT_NE(a, b);
}

}  // namespace
