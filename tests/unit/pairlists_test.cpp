// The word-list pairer: the line reader's rules as a table, and whole runs
// in-process with drive C: mapped to a fixture folder, the choosers and the
// name box answered by a key script, and a recording command interpreter.
#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <cstdlib>

#include "pairlists/help.h"
#include "pairlists/linereader.h"
#include "pairlists/pairlists.h"
#include "platform/console/keyboard.h"
#include "platform/console/video.h"
#include "platform/dosfs/drives.h"
#include "platform/dosfs/files.h"
#include "platform/start/program.h"
#include "support/hex.h"
#include "support/seams/capture.h"
#include "support/seams/filefaults.h"
#include "support/seams/keyscript.h"
#include "support/seams/testprogram.h"
#include "support/tempdir.h"

namespace {

const std::string Header = "00 54 38 39 3A 46 72 61 6E 63 61 69 73 5C 45 6E 67 6C 69 73 68";

struct ReaderCase {
  const char* Name;
  std::string Bytes;
  std::vector<std::string> Lines;  // the lines taken until the end test says so
};

TEST(LineReader, Rules) {
  std::string l255(255, 'a'), l256(256, 'b'), l300(300, 'c');
  // clang-format off
  const ReaderCase cases[] = {
      {"CR LF", "chat\r\nchien\r\n", {"chat", "chien"}},
      {"lone CR", "chat\rchien\r", {"chat", "chien"}},
      {"LF only", "chat\nchien\n", {"chat", "chien"}},
      {"LF CR is two line ends", "a\n\rb\n", {"a", "", "b"}},
      {"CR CR LF is two line ends", "a\r\r\nb\r\n", {"a", "", "b"}},
      {"CR LF, LF and CR in one file", "a\r\nb\nc\rd\n\r\ne", {"a", "b", "c", "d", "", "e"}},
      {"LF only, no line end at the end", "chat\nchien", {"chat", "chien"}},
      {"no line end at the end", "chat\r\nchien", {"chat", "chien"}},
      {"Ctrl-Z after the last CR LF", "chat\r\n\x1a", {"chat"}},
      {"Ctrl-Z in the middle", "chat\r\nch\x1aien\r\n", {"chat", "ch"}},
      {"CR LF CR LF", "chat\r\n\r\n", {"chat", ""}},
      {"two LFs after a CR", "a\r\n\nb", {"a", "", "b"}},
      {"255 characters", l255 + "\r\nx", {l255, "x"}},
      {"256 characters", l256 + "\r\nx", {l256.substr(0, 255), "x"}},
      {"300 characters", l300 + "\r\nx", {l300.substr(0, 255), "x"}},
      {"LF file with a line over 255 characters", l300 + "\nx\n", {l300.substr(0, 255), "x"}},
      {"lines across the 128-byte buffer", std::string(127, 'f') + "\r\n" + std::string(130, 'g') + "\r\n",
       {std::string(127, 'f'), std::string(130, 'g')}},
      {"empty file", "", {}},
      {"Ctrl-Z first", "\x1a" "chat\r\n", {}},
  };
  // clang-format on
  TempDir dir;
  for (const ReaderCase& c : cases) {
    WriteBytes(dir / "lines.txt", c.Bytes);
    std::vector<std::string> lines;
    int code = RunTestProgram({}, PairlistsHeapLimit, [&] {
      LineReader reader;
      ReaderOpen(reader, Text(dir / "lines.txt"));  // drive C: is the host root
      while (!ReaderAtEnd(reader) && lines.size() < 10) lines.push_back(ReaderLine(reader).Str());
      // Past the end, and in front of a Ctrl-Z, every line is empty.
      EXPECT_EQ(ReaderLine(reader).Str(), "") << c.Name;
      EXPECT_TRUE(ReaderAtEnd(reader)) << c.Name;
      ReaderClose(reader);
    });
    EXPECT_EQ(code, 0) << c.Name;
    EXPECT_EQ(lines, c.Lines) << c.Name;
  }
}

struct PairlistsRun : ::testing::Test {
  TempDir Root;
  std::string Dir, Record;

  void SetUp() override {
    Dir = Root / "lists";
    Record = Root / "record";
    MakeDirs(Dir);
    MakeDirs(Record);
    DriveReset();
    DriveMap('C', Dir);
    KeyScriptClear();
    ClearFileFailures();
    setenv("COMSPEC", BUILD_ROOT "/recordinterpreter", 1);
    setenv("RECORD_DIR", Record.c_str(), 1);
  }
  void TearDown() override {
    ClearFileFailures();
    DriveReset();
  }

  // A.TXT and B.TXT in the root of C:; the first chooser takes entry 1
  // (A.TXT), the second entry 2 (B.TXT), then the name is typed.
  int Run(const std::string& first, const std::string& second, const std::string& name = "fr",
          std::vector<int> pick = {13, 0, 80, 13}) {
    WriteBytes(Dir + "/A.TXT", first);
    WriteBytes(Dir + "/B.TXT", second);
    std::vector<int> keys = pick;
    for (unsigned char c : name) keys.push_back(c);
    keys.push_back(13);
    KeyScript(keys);
    RemoveTree(Record + "/copy.dat");
    RemoveTree(Record + "/args");
    return RunTestProgram({}, PairlistsProgram);
  }
  std::string Copied() const { return Hex(ReadBytes(Record + "/copy.dat")); }
  std::string Recorded() const { return ReadBytes(Record + "/args"); }
};

TEST_F(PairlistsRun, WorkedExampleGivesItsFortyTwoBytes) {
  EXPECT_EQ(Run("chat\r\nchien\r\n", "cat\r\ndog\r\n"), 0);
  EXPECT_EQ(Copied(), Header + " 7C 63 68 61 74 3A 63 61 74 7C 63 68 69 65 6E 3A 64 6F 67 00 2D");
  EXPECT_EQ(Recorded(), "/C\nCalcpack\nfr.dat\nfr.89s\nmain\n");
  EXPECT_FALSE(PathExists(Dir + "/fr.dat"));
}

TEST_F(PairlistsRun, PairingCases) {
  struct Case {
    const char* Name;
    std::string First, Second, Entries;
  } cases[] = {
      {"three lines against one", "a\r\nb\r\nc\r\n", "x\r\n", "7C 61 3A 78 7C 62 3A 7C 63 3A"},
      {"one line against three", "a\r\n", "x\r\ny\r\nz\r\n", "7C 61 3A 78"},
      {"empty second file", "a\r\nb\r\n", "", "7C 61 3A 7C 62 3A"},
      {"LF only pairs line by line", "chat\nchien\n", "cat\ndog\n",
       "7C 63 68 61 74 3A 63 61 74 7C 63 68 69 65 6E 3A 64 6F 67"},
      {"CR LF CR LF gives an empty head", "a\r\n\r\n", "x\r\ny\r\n", "7C 61 3A 78 7C 3A 79"},
      {"Ctrl-Z in the second file", "a\r\nb\r\n", "x\x1ay\r\n", "7C 61 3A 78 7C 62 3A"},
      {"bytes go through unchanged", "\x82t\x82 |:\t\r\n", "Summer\r\n",
       "7C 82 74 82 20 7C 3A 09 3A 53 75 6D 6D 65 72"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.First, c.Second), 0) << c.Name;
    EXPECT_EQ(Copied(), Header + " " + c.Entries + " 00 2D") << c.Name;
  }
}

TEST_F(PairlistsRun, EmptyFirstFileGivesTwentyThreeBytesAndReadsNothingOfTheSecond) {
  // The first read is the first file's end test; a second read would fail.
  FailFileCall(FileCall::Read, EIO, 1);
  EXPECT_EQ(Run("", "x\r\n"), 0);
  EXPECT_EQ(Copied(), Header + " 00 2D");
}

TEST_F(PairlistsRun, LongHeadIsOneWriteOf257Bytes) {
  std::string line(300, 'h');
  EXPECT_EQ(Run(line + "\r\n", "t\r\n"), 0);
  EXPECT_EQ(ReadBytes(Record + "/copy.dat"), std::string("\0T89:Francais\\English|", 22) +
                                                 std::string(255, 'h') + ":t" +
                                                 std::string("\0-", 2));
}

TEST_F(PairlistsRun, SameFileTwicePairsEveryLineWithItself) {
  EXPECT_EQ(Run("a\r\nb\r\n", "", "fr", {13, 13}), 0);
  EXPECT_EQ(Copied(), Header + " 7C 61 3A 61 7C 62 3A 62 00 2D");
}

TEST_F(PairlistsRun, EmptyNameMakesDotDat) {
  EXPECT_EQ(Run("a\r\n", "x\r\n", ""), 0);
  EXPECT_EQ(Recorded(), "/C\nCalcpack\n.dat\n.89s\nmain\n");
  EXPECT_EQ(Copied(), Header + " 7C 61 3A 78 00 2D");
  EXPECT_FALSE(PathExists(Dir + "/.dat"));
}

// After a failed packaging the line says what the host holds under the name,
// the empty name's ".dat" as any other.
TEST_F(PairlistsRun, FailedPackagingSaysWhetherTheFileIsThere) {
  struct Case {
    const char* Name;
    bool Removed;
    const char* Line;
  } cases[] = {
      {"", false,
       "Packaging failed; the calculator text file .dat was kept (remove it, or choose another "
       "name, before the next run).\n"},
      {"", true, "Packaging failed; the calculator text file .dat is gone, nothing was kept.\n"},
      {"fr", false,
       "Packaging failed; the calculator text file fr.dat was kept (remove it, or choose another "
       "name, before the next run).\n"},
      {"fr", true,
       "Packaging failed; the calculator text file fr.dat is gone, nothing was kept.\n"},
  };
  setenv("RECORD_STATUS", "3", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + (c.Removed ? " removed" : ""));
    if (c.Removed) setenv("RECORD_REMOVE", "1", 1);
    else unsetenv("RECORD_REMOVE");
    EXPECT_EQ(Run("a\r\n", "x\r\n", c.Name), 3);
    EXPECT_EQ(ErrorsCaptured(), c.Line);
    EXPECT_EQ(PathExists(Dir + "/" + c.Name + ".dat"), !c.Removed);
    RemoveTree(Dir + "/" + c.Name + ".dat");
  }
  unsetenv("RECORD_STATUS");
  unsetenv("RECORD_REMOVE");
}

TEST_F(PairlistsRun, SixtyCharacterNameReachesThePackagerWhole) {
  std::string name(59, 'n');
  name += 'z';
  EXPECT_EQ(Run("a\r\n", "x\r\n", name), 0);
  EXPECT_EQ(Recorded(), "/C\nCalcpack\n" + name + ".dat\n" + name + ".89s\nmain\n");
  EXPECT_EQ(Copied(), Header + " 7C 61 3A 78 00 2D");
  EXPECT_FALSE(PathExists(Dir + "/" + name + ".dat"));
}

// Folders deeper than DOS's 79 characters: both lists picked there, the
// output written there.
TEST_F(PairlistsRun, DeepFoldersListAndPair) {
  for (std::size_t length : {75, 100, 200}) {
    SCOPED_TRACE(length);
    const std::string deep = MakeFolderOfDosLength(Dir, length);
    WriteBytes(Dir + "/" + deep + "/A.TXT", "chat\r\n");
    WriteBytes(Dir + "/" + deep + "/B.TXT", "cat\r\n");
    DriveReset();
    DriveMap('C', Dir);
    std::string dos = "C:\\" + deep;
    std::replace(dos.begin(), dos.end(), '/', '\\');
    ASSERT_EQ(dos.size(), length);
    ChangeDirectory(Text(dos));
    RemoveTree(Record + "/copy.dat");
    // \.., A.TXT, B.TXT: Down to A.TXT in the first chooser, twice to B.TXT
    // in the second, then the name.
    KeyScript({0, 80, 13, 0, 80, 0, 80, 13, 'f', 'r', 13});
    EXPECT_EQ(RunTestProgram({}, PairlistsProgram), 0) << ConsoleCaptured();
    EXPECT_EQ(Copied(), Header + " 7C 63 68 61 74 3A 63 61 74 00 2D");
    EXPECT_FALSE(PathExists(Dir + "/" + deep + "/fr.dat"));
    RemoveTree(Dir + "/" + deep.substr(0, deep.find('/')));
  }
}

TEST_F(PairlistsRun, AccentedNameIsItsUtf8FormOnTheHost) {
  EXPECT_EQ(Run("a\r\n", "x\r\n", "\x82t\x82"), 0);
  EXPECT_EQ(Recorded(), "/C\nCalcpack\n\xC3\xA9t\xC3\xA9.dat\n\xC3\xA9t\xC3\xA9.89s\nmain\n");
}

TEST_F(PairlistsRun, EscInEitherChooserEndsWithNothingWritten) {
  EXPECT_EQ(Run("a\r\n", "x\r\n", "fr", {27}), 0);
  EXPECT_EQ(Run("a\r\n", "x\r\n", "fr", {13, 27}), 0);
  EXPECT_FALSE(PathExists(Dir + "/fr.dat"));
  EXPECT_FALSE(PathExists(Record + "/args"));
}

TEST_F(PairlistsRun, FailuresLeaveWhatWasWritten) {
  struct Case {
    const char* Name;
    FileCall Call;
    int Error, Skip, Code;
    const char* Left;  // hex of fr.dat, or nullptr when it must not exist
  } cases[] = {
      {"first open", FileCall::Open, ENOENT, 0, 2, nullptr},
      {"create", FileCall::Create, EACCES, 0, 5, nullptr},
      {"read of the second file", FileCall::Read, EIO, 1, 162, ""},
      {"full disk on the second entry", FileCall::Write, ENOSPC, 3, 101, "7C 61 3A 78"},
      {"closing the output", FileCall::Close, EIO, 2, 162, "7C 61 3A 78 7C 62 3A 79 00 2D"},
  };
  for (const Case& c : cases) {
    RemoveTree(Dir + "/fr.dat");
    ClearFileFailures();
    FailFileCall(c.Call, c.Error, c.Skip);
    EXPECT_EQ(Run("a\r\nb\r\n", "x\r\ny\r\n"), c.Code) << c.Name;
    EXPECT_FALSE(PathExists(Record + "/args")) << c.Name << ": the packager must not run";
    if (c.Left) {
      std::string left = c.Left;
      EXPECT_EQ(Hex(ReadBytes(Dir + "/fr.dat")), left.empty() ? Header : Header + " " + left)
          << c.Name;
    } else {
      EXPECT_FALSE(PathExists(Dir + "/fr.dat")) << c.Name;
    }
  }
}

}  // namespace
