// Drives, directories and names: short names and aliases, resolution, DOS
// wildcards, the directory search, current directories and their changes.
#include "platform/dosfs/drives.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <climits>
#include <cstdlib>
#include <map>

#include "platform/base/runtime.h"
#include "platform/console/video.h"
#include "platform/dosfs/files.h"
#include "platform/start/program.h"
#include "support/hex.h"
#include "support/seams/capture.h"
#include "support/seams/listingfaults.h"
#include "support/seams/testprogram.h"
#include "support/tempdir.h"

namespace {

std::string HostCwd() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

std::string RealPath(const std::string& p) {
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? std::string(buf) : p;
}

// Every test has D: mapped to a fresh folder and gives the process back its
// working directory and the drive table afterwards.
class Drives : public ::testing::Test {
 protected:
  TempDir Tmp;
  std::string Start = HostCwd();
  void SetUp() override {
    DriveReset();
    DriveMap('D', Tmp.Path);
  }
  void TearDown() override {
    ClearFolderReadFailure();
    ASSERT_EQ(chdir(Start.c_str()), 0);
    DriveReset();
  }
  void File(const std::string& rel, const std::string& bytes = "x") {
    WriteBytes(Tmp / rel, bytes);
  }
  void Dir(const std::string& rel) { MakeDirs(Tmp / rel); }
  // Host name -> DOS name of every entry of a folder.
  std::map<std::string, std::string> Names(const std::string& rel = "") {
    std::map<std::string, std::string> out;
    for (const DosEntry& e : DosEntriesOf(rel.empty() ? Tmp.Path : Tmp / rel))
      out[e.HostName] = e.Name.Str();
    return out;
  }
  // All hits of a search, as "NAME/attr".
  std::vector<std::string> Search(const std::string& pattern, std::uint8_t mask = 63,
                                  int* first = nullptr) {
    SearchRec rec;
    std::vector<std::string> hits;
    int r = FindFirst(Text(pattern), mask, rec);
    if (first) *first = r;
    while (r == 0) {
      hits.push_back(rec.Name.Str() + "/" + std::to_string(rec.Attr));
      r = FindNext(rec);
    }
    EXPECT_EQ(FindNext(rec), 18);
    return hits;
  }
  // Runs a body as a program; the exit code, and the report in `console`.
  int Run(const std::function<void()>& body, std::string* console = nullptr) {
    int code = RunTestProgram({}, 65536, body);
    if (console) *console = ConsoleCaptured();
    return code;
  }
};

using Strings = std::vector<std::string>;

TEST(DosNames, ValidDosNames) {
  // clang-format off
  struct Case { const char* name; bool valid; } cases[] = {
      {"A", true}, {"README.TXT", true}, {"readme.txt", true}, {"ABCDEFGH.TXT", true},
      {"Makefile", true}, {"A.B", true}, {"\x82t\x82.txt", true}, {"~1.X", true},
      {"", false}, {"ABCDEFGHI", false}, {"A.TEXT", false}, {"A.", false}, {".A", false},
      {"A.B.C", false}, {"MY FILE", false}, {"A+B", false}, {"A[1]", false}, {"A;B", false},
      {"A=B", false}, {"A,B", false}, {"A*", false}, {"A?", false}, {"A\"B", false},
      {"A|B", false}, {"A<B", false}, {"A:B", false}, {"A\\B", false}, {"A/B", false},
      {"A\x01", false}, {"A\x7f", false}, {".", false}, {"..", false},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(IsValidDosName(Text(c.name)), c.valid) << Hex(c.name);
}

TEST_F(Drives, ShortNamesAndAliases) {
  // clang-format off
  const char* hostNames[] = {
      "README.TXT", "readme.md", "Makefile", "vocabulary.txt", "My Words.text", "a+b=c.txt",
      "a[1];x.dat", "a.b.c", "ABCDEFGHI", "abc.", "\xc3\xa9t\xc3\xa9.txt" /* été.txt */,
      "na\xc3\xafve\xe2\x82\xac.txt" /* naïve€.txt */, "bad\xff.txt", "noext long name",
  };
  // clang-format on
  for (const char* n : hostNames) File(n);
  Dir(".profile");
  auto names = Names();
  std::map<std::string, std::string> expected = {
      {"README.TXT", "README.TXT"},
      {"readme.md", "readme.md"},
      {"Makefile", "Makefile"},
      {"vocabulary.txt", "VOCABU~1.TXT"},
      {"My Words.text", "MYWORD~1.TEX"},
      {"a+b=c.txt", "A_B_C~1.TXT"},
      {"a[1];x.dat", "A_1__X~1.DAT"},
      {"a.b.c", "AB~1.C"},
      {"ABCDEFGHI", "ABCDEF~1"},
      {"abc.", "ABC~1"},
      {"\xc3\xa9t\xc3\xa9.txt", "\x82t\x82.txt"},
      {"na\xc3\xafve\xe2\x82\xac.txt", "NA\x8bVE_~1.TXT"},
      {"bad\xff.txt", "BAD_~1.TXT"},
      {"noext long name", "NOEXTL~1"},
      {".profile", "PROFIL~1"},
  };
  for (auto& [host, dos] : expected) EXPECT_EQ(Hex(names[host]), Hex(dos)) << host;
  EXPECT_EQ(names.size(), expected.size());
}

TEST_F(Drives, AliasNumbersFollowSortedHostNamesAndSkipRealNames) {
  // vocabulary1/2/3 share the stem VOCABU.TXT; VOCABU~2.TXT is a real name
  // (in another case), so the second alias takes the number 3.
  for (const char* n : {"vocabulary3.txt", "vocabulary1.txt", "vocabu~2.txt", "vocabulary2.txt",
                        "vocabulary.text", "Vocabulary4.txt"})
    File(n);
  auto names = Names();
  EXPECT_EQ(names["Vocabulary4.txt"], "VOCABU~1.TXT");  // "V" sorts before "v"
  EXPECT_EQ(names["vocabulary1.txt"], "VOCABU~3.TXT");
  EXPECT_EQ(names["vocabulary2.txt"], "VOCABU~4.TXT");
  EXPECT_EQ(names["vocabulary3.txt"], "VOCABU~5.TXT");
  EXPECT_EQ(names["vocabu~2.txt"], "vocabu~2.txt");
  EXPECT_EQ(names["vocabulary.text"], "VOCABU~1.TEX");  // another stem, its own numbers

  // From 10 on the base gives way to the number: 8 characters at most.
  for (int i = 10; i <= 21; ++i) File("longname" + std::to_string(i) + ".txt");
  names = Names();
  EXPECT_EQ(names["longname10.txt"], "LONGNA~1.TXT");
  EXPECT_EQ(names["longname18.txt"], "LONGNA~9.TXT");
  EXPECT_EQ(names["longname19.txt"], "LONGN~10.TXT");
  EXPECT_EQ(names["longname21.txt"], "LONGN~12.TXT");
}

TEST_F(Drives, AnAliasStaysWithItsNameWhileOthersComeAndGo) {
  File("vocabulary b.txt");
  EXPECT_EQ(Names()["vocabulary b.txt"], "VOCABU~1.TXT");
  File("vocabulary a.txt");  // sorts first, but ~1 is taken
  auto names = Names();
  EXPECT_EQ(names["vocabulary b.txt"], "VOCABU~1.TXT");
  EXPECT_EQ(names["vocabulary a.txt"], "VOCABU~2.TXT");
  std::string host;
  ASSERT_EQ(ResolveDosPath(Text("D:\\VOCABU~1.TXT"), host), 0);
  EXPECT_EQ(host, Tmp / "vocabulary b.txt");
  // A real file taking the alias's name wins; the long name moves on.
  File("VOCABU~1.TXT");
  names = Names();
  EXPECT_EQ(names["VOCABU~1.TXT"], "VOCABU~1.TXT");
  EXPECT_EQ(names["vocabulary b.txt"], "VOCABU~3.TXT");
}

TEST_F(Drives, EntriesAreInDosNameOrderEveryTime) {
  for (const char* n : {"b.txt", "A.TXT", "c long name.txt", "a.txt"}) File(n);
  Dir("Sub");
  auto first = DosEntriesOf(Tmp.Path), again = DosEntriesOf(Tmp.Path);
  Strings order, orderAgain;
  for (auto& e : first)
    order.push_back(e.HostName + "=" + e.Name.Str() + "/" + std::to_string(e.Attr));
  for (auto& e : again)
    orderAgain.push_back(e.HostName + "=" + e.Name.Str() + "/" + std::to_string(e.Attr));
  EXPECT_EQ(order, (Strings{"A.TXT=A.TXT/0", "c long name.txt=CLONGN~1.TXT/0", "Sub=Sub/16",
                            "a.txt=a.txt/0", "b.txt=b.txt/0"}));
  EXPECT_EQ(order, orderAgain);
}

TEST_F(Drives, Resolution) {
  File("readme.txt");
  File("vocabulary.txt");
  File("A.TXT");
  File("a.txt");
  Dir("Sub");
  Dir("long folder name");
  File("long folder name/inner.dat");
  File("\xc3\xa9t\xc3\xa9.dat");
  // clang-format off
  struct Case { const char* dos; int result; std::string host; } cases[] = {
      {"D:\\readme.txt", 0, Tmp / "readme.txt"},            // exact
      {"D:\\README.TXT", 0, Tmp / "readme.txt"},            // case-insensitive
      {"D:\\VOCABULARY.TXT", 0, Tmp / "vocabulary.txt"},    // long name, any case
      {"D:\\VOCABU~1.TXT", 0, Tmp / "vocabulary.txt"},      // alias
      {"d:\\vocabu~1.txt", 0, Tmp / "vocabulary.txt"},      // alias in lower case
      {"D:\\A.TXT", 0, Tmp / "A.TXT"},                      // exact before any other
      {"D:\\a.txt", 0, Tmp / "a.txt"},
      {"D:/Sub/new.txt", 0, Tmp / "Sub/new.txt"},           // forward slashes
      {"D:\\SUB\\New.Txt", 0, Tmp / "Sub/New.Txt"},         // unresolved: the name as given
      {"D:\\LONGFO~1\\INNER.DAT", 0, Tmp / "long folder name/inner.dat"},
      {"D:\\\x90T\x90.DAT", 0, Tmp / "\xc3\xa9t\xc3\xa9.dat"},  // ÉTÉ.DAT finds été.dat
      {"D:\\\x82t\x82x.dat", 0, Tmp / "\xc3\xa9t\xc3\xa9x.dat"},  // a new name becomes UTF-8
      {"D:\\Sub\\..\\readme.txt", 0, Tmp / "readme.txt"},
      {"D:\\..\\..\\readme.txt", 0, Tmp / "readme.txt"},    // never above the drive's root
      {"D:\\.\\Sub\\.", 0, Tmp / "Sub"},
      {"D:\\", 0, Tmp.Path},
      {"D:\\NOPE\\X.TXT", 3, ""},                           // missing directory on the way
      {"D:\\readme.txt\\X.TXT", 3, ""},                     // a file is no directory
      {"Q:\\X.TXT", 15, ""},                                // drive not mapped
      {"1:\\X.TXT", 15, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string host;
    EXPECT_EQ(ResolveDosPath(Text(c.dos), host), c.result) << Hex(c.dos);
    if (c.result == 0) {
      EXPECT_EQ(host, c.host) << Hex(c.dos);
    }
  }
  // Relative names resolve in the drive's current directory.
  ChangeDirectory(Text("D:\\Sub"));
  std::string host;
  EXPECT_EQ(ResolveDosPath(Text("x.txt"), host), 0);
  EXPECT_EQ(host, Tmp / "Sub/x.txt");
  EXPECT_EQ(ResolveDosPath(Text("D:..\\README.TXT"), host), 0);
  EXPECT_EQ(host, Tmp / "readme.txt");
}

TEST_F(Drives, UnreachableDriveFolder) {
  std::string gone = MakeTempDir();
  RemoveTree(gone);
  DriveMap('E', gone);
  std::string host;
  EXPECT_EQ(ResolveDosPath(Text("E:\\X.TXT"), host), 152);
  EXPECT_EQ(DriveSpace(5), -1);
}

TEST(DosWildcards, Matching) {
  // clang-format off
  struct Case { const char* mask; const char* name; bool match; } cases[] = {
      {"*.dio", "FR.DIO", true}, {"*.dio", "fr.dio", true}, {"*.DIO", "fr.Dio", true},
      {"*.dio", "FR.DI", false}, {"*.dio", "FR.DIOX", false}, {"*.dio", "FR", false},
      {"*.dio", "DIO", false},
      {"*.*", "FR.DIO", true}, {"*.*", "README", true}, {"*.*", "A.B", true},
      {"*.*", ".", true}, {"*.*", "..", true}, {"*.dio", "..", false},
      {"*.*X", "A.B", true}, {"*.*.TXT", "README", true},  // a star starts both fields
      {"*", "README", true}, {"*", "README.TXT", false},
      {"?", "A", true}, {"?", "AB", false}, {"?", "A.TXT", false},
      {"??", "A", true},  // "?" also takes no character at the end of its part
      {"?.TXT", "A.TXT", true}, {"?.TXT", "AB.TXT", false},
      {"A?C.*", "ABC.X", true}, {"A?C.*", "AC.X", false},
      {"FR*.D?O", "FRANCE.DIO", true}, {"FR*.D?O", "FR.DAO", true}, {"FR*.D?O", "F.DIO", false},
      {"A*B.TXT", "AXXX.TXT", true},  // the star takes the rest of its part
      {"*.", "README", true}, {"*.", "README.TXT", false},
      {"README.TXT", "readme.txt", true}, {"README.TXT", "README.TX", false},
      {"\x82T\x82.*", "\x90t\x90.txt", true},  // code page 437 letters fold too
      {"", "A", false}, {"", "", false},
      {"ABCDEFGHIJ.TXT", "ABCDEFGH.TXT", true},  // a mask holds 8 + 3 characters
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(DosWildcardMatch(Text(c.mask), Text(c.name)), c.match) << c.mask << " " << c.name;
}

TEST_F(Drives, FindFirstNextOrderWithDotsBelowTheRoot) {
  Dir("DICT/NEW");
  Dir("DICT/OLD");
  for (const char* n : {"DICT/FR.DIO", "DICT/DE.DIO", "DICT/README.TXT", "DICT/.hidden.dio"})
    File(n);
  EXPECT_EQ(Search("D:\\DICT\\*.*"),
            (Strings{"./16", "../16", "DE.DIO/0", "FR.DIO/0", "HIDDEN~1.DIO/2", "NEW/16", "OLD/16",
                     "README.TXT/0"}));
  EXPECT_EQ(Search("D:\\DICT\\*.dio"), (Strings{"DE.DIO/0", "FR.DIO/0", "HIDDEN~1.DIO/2"}));
  // Without the directory and hidden bits: normal files only.
  EXPECT_EQ(Search("D:\\DICT\\*.*", 0), (Strings{"DE.DIO/0", "FR.DIO/0", "README.TXT/0"}));
  EXPECT_EQ(Search("D:\\DICT\\*.*", 16),
            (Strings{"./16", "../16", "DE.DIO/0", "FR.DIO/0", "NEW/16", "OLD/16", "README.TXT/0"}));
  // The root of a drive has no "." and "..".
  EXPECT_EQ(Search("D:\\*.*"), (Strings{"DICT/16"}));
  // Relative to the drive's current directory, and with a bare drive.
  ChangeDirectory(Text("D:\\DICT"));
  EXPECT_EQ(Search("*.dio", 0), (Strings{"DE.DIO/0", "FR.DIO/0"}));
  EXPECT_EQ(Search("D:fr.*", 0), (Strings{"FR.DIO/0"}));
  EXPECT_EQ(Search("NEW\\*.*"), (Strings{"./16", "../16"}));
  int first = -1;
  EXPECT_EQ(Search("D:\\DICT\\*.xyz", 63, &first), Strings{});
  EXPECT_EQ(first, 18);
  EXPECT_EQ(Search("D:\\DICT\\", 63, &first), Strings{});  // empty mask finds nothing
  EXPECT_EQ(first, 18);
  EXPECT_EQ(Search("D:\\NOPE\\*.*", 63, &first), Strings{});
  EXPECT_EQ(first, 3);
  EXPECT_EQ(Search("Q:\\*.*", 63, &first), Strings{});
  EXPECT_EQ(first, 3);
}

TEST_F(Drives, SearchAttributes) {
  File("rw.txt");
  File("ro.txt");
  File(".profile");
  ASSERT_EQ(chmod((Tmp / "ro.txt").c_str(), 0444), 0);
  EXPECT_EQ(Search("D:\\*.*"), (Strings{"PROFIL~1/2", "ro.txt/1", "rw.txt/0"}));
  EXPECT_EQ(Search("D:\\*.*", 2), (Strings{"PROFIL~1/2", "ro.txt/1", "rw.txt/0"}));
  EXPECT_EQ(Search("D:\\*.*", 0), (Strings{"ro.txt/1", "rw.txt/0"}));
  EXPECT_EQ(Search("D:\\*.*", 8), Strings{});  // the volume label alone: none
}

// Patterns are not cut at DOS's 79 characters: a pattern of 80 and of 255
// characters finds its file.
TEST_F(Drives, PatternIsNotCutAt79) {
  Dir("DICT");
  File("DICT/FR.DIO");
  for (std::size_t length : {79u, 80u, 255u}) {
    // "D:\DICT\FR.DIO" with ".\" steps and, for an odd count, one empty part.
    std::string steps;
    while (14 + steps.size() + 2 <= length) steps += ".\\";
    if (14 + steps.size() < length) steps += "\\";
    std::string pattern = "D:\\DICT\\" + steps + "FR.DIO";
    ASSERT_EQ(pattern.size(), length);
    EXPECT_EQ(Search(pattern), (Strings{"FR.DIO/0"})) << pattern;
  }
}

TEST_F(Drives, ManyEntriesListWhole) {
  Dir("big");
  for (int i = 0; i < 10000; ++i) {
    std::string n =
        i % 2 ? "word list number " + std::to_string(i) + ".txt" : "W" + std::to_string(i) + ".DIO";
    WriteBytes(Tmp / ("big/" + n), "");
  }
  std::size_t count = 0;
  for (int pass = 0; pass < 2; ++pass) {
    SearchRec rec;
    for (int r = FindFirst(Text("D:\\big\\*.*"), 63, rec); r == 0; r = FindNext(rec)) ++count;
    for (int r = FindFirst(Text("D:\\big\\*.dio"), 63, rec); r == 0; r = FindNext(rec)) ++count;
  }
  EXPECT_EQ(count, 2u * (10002 + 5000));
  // Every alias is unique.
  std::map<std::string, int> seen;
  for (auto& e : DosEntriesOf(Tmp / "big")) EXPECT_EQ(++seen[e.Name.Str()], 1) << e.Name.Str();
}

TEST_F(Drives, AliasesOfAlikeStemsStayApartFromTen) {
  // ABCDEF.TEX and ABCDE.TEX both come to ABCDE~10.TEX and on: one gets it.
  Dir("alike");
  for (int i = 1; i <= 12; ++i) File("alike/abcdef" + std::to_string(i) + ".text");
  for (const char* base : {"abcde", "a bcde", "ab cde", "abc de", "abcd e", "a b cde", "a bc de",
                           "a bcd e", "ab c de", "ab cd e", "abc d e", "a b c de"})
    File("alike/" + std::string(base) + ".text");
  std::map<std::string, int> seen;
  for (const auto& [host, dos] : Names("alike")) EXPECT_EQ(++seen[dos], 1) << host << " " << dos;
  EXPECT_EQ(seen.size(), 24u);
  EXPECT_EQ(seen.count("ABCDE~10.TEX"), 1u);
  EXPECT_EQ(seen.count("ABCDE~13.TEX"), 1u) << "the stem that lost ~10 goes on";
}

TEST_F(Drives, DriveTableAndSpace) {
  // DriveReset: C: is the host root and current, at the host's working directory.
  DriveReset();
  Text cwd = CurrentDirectory();
  ASSERT_GE(cwd.size(), 3u);
  EXPECT_EQ(cwd.Sub(0, 3), Text("C:\\"));
  std::string host;
  ASSERT_EQ(ResolveDosPath(cwd, host), 0);
  EXPECT_EQ(RealPath(host), RealPath(HostCwd()));
  EXPECT_EQ(DriveSpace(3) >= 0, true);
  for (int n : {0, 1, 2, 4, 25, 26, 27, 255})
    EXPECT_EQ(DriveSpace(static_cast<std::uint8_t>(n)), -1) << n;
  DriveMap('D', Tmp.Path);
  EXPECT_GE(DriveSpace(4), 0);
  DriveMap('y', Tmp.Path);
  EXPECT_GE(DriveSpace(25), 0);
  DriveMap('Y', "");
  EXPECT_EQ(DriveSpace(25), -1);
}

TEST_F(Drives, ChangeDirectoryAndCurrentDirectory) {
  Dir("DICT/OLD");
  Dir("long folder");
  ChangeDirectory(Text("D:"));
  EXPECT_EQ(CurrentDirectory(), Text("D:\\"));
  EXPECT_EQ(RealPath(HostCwd()), RealPath(Tmp.Path));
  // clang-format off
  struct Step { const char* to; const char* now; } steps[] = {
      {"DICT", "D:\\DICT"}, {"old", "D:\\DICT\\OLD"}, {"..", "D:\\DICT"}, {".", "D:\\DICT"},
      {"\\", "D:\\"}, {"..", "D:\\"},  // ".." at the root stays there
      {"D:\\DICT\\OLD", "D:\\DICT\\OLD"}, {"\\long folder", "D:\\LONGFO~1"}, {"..\\LONGFO~1", "D:\\LONGFO~1"},
      {"d:\\dict\\", "D:\\DICT"}, {"/DICT/OLD", "D:\\DICT\\OLD"},
  };
  // clang-format on
  for (const Step& s : steps) {
    ChangeDirectory(Text(s.to));
    EXPECT_EQ(CurrentDirectory().Str(), s.now) << s.to;
  }
  // The process's working directory follows.
  EXPECT_EQ(RealPath(HostCwd()), RealPath(Tmp / "DICT/OLD"));
}

TEST_F(Drives, PerDriveCurrentDirectories) {
  TempDir other;
  MakeDirs(other / "WORK");
  Dir("DICT");
  DriveMap('E', other.Path);
  ChangeDirectory(Text("D:\\DICT"));
  EXPECT_EQ(CurrentDirectory(), Text("D:\\DICT"));
  ChangeDirectory(Text("E:"));
  EXPECT_EQ(CurrentDirectory(), Text("E:\\"));  // a freshly mapped drive is at its root
  ChangeDirectory(Text("WORK"));
  EXPECT_EQ(CurrentDirectory(), Text("E:\\WORK"));
  EXPECT_EQ(RealPath(HostCwd()), RealPath(other / "WORK"));
  ChangeDirectory(Text("d:"));
  EXPECT_EQ(CurrentDirectory(), Text("D:\\DICT"));  // D: kept its own
  EXPECT_EQ(RealPath(HostCwd()), RealPath(Tmp / "DICT"));
  // Files resolve in the drive's own directory, whichever drive is current.
  std::string host;
  EXPECT_EQ(ResolveDosPath(Text("E:a.txt"), host), 0);
  EXPECT_EQ(host, other / "WORK/a.txt");
  ChangeDirectory(Text("C:"));
  EXPECT_EQ(CurrentDirectory().Sub(0, 2), Text("C:"));
}

TEST_F(Drives, ChangeDirectoryFailures) {
  Dir("DICT");
  std::string gone = MakeTempDir();
  RemoveTree(gone);
  DriveMap('F', gone);
  // clang-format off
  struct Case { const char* to; int code; const char* afterwards; } cases[] = {
      {"Q:", 15, "D:\\DICT"},            // not mapped
      {"q:\\X", 15, "D:\\DICT"},
      {"F:", 15, "D:\\DICT"},            // mapped, but its folder does not answer
      {"1:", 15, "D:\\DICT"},
      {"NOPE", 3, "D:\\DICT"},
      {"", 3, "D:\\DICT"},
      {"\\DICT\\NOPE", 3, "D:\\DICT"},
      {"C:\\no such folder 1234", 3, nullptr},  // C: has become current first
  };
  // clang-format on
  for (const Case& c : cases) {
    ChangeDirectory(Text("D:\\DICT"));
    Place here;
    std::string console;
    int code = Run(
        [&] {
          here = Place::current();
          ChangeDirectory(Text(c.to), here);
        },
        &console);
    EXPECT_EQ(code, c.code) << c.to;
    EXPECT_EQ(console, RuntimeReport(c.code, here)) << c.to;
    if (c.afterwards) EXPECT_EQ(CurrentDirectory().Str(), c.afterwards) << c.to;
    else EXPECT_EQ(CurrentDirectory().Sub(0, 2), Text("C:")) << c.to;
  }
  // The place is the caller's: two calls, two reports.
  std::string a, b;
  Run([] { ChangeDirectory(Text("NOPE")); }, &a);
  Run([] { ChangeDirectory(Text("NOPE"), Repeat(2)); }, &b);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind("Runtime error 003 at ", 0), 0u) << a;
}

// A folder whose read fails is never taken for a shorter one: a search gives
// what was read and then the error, and a name that had to be looked for in
// it is an error, not a new name.
TEST_F(Drives, AFailedFolderReadIsAnError) {
  Dir("SUB");
  File("SUB/A.TXT");
  File("SUB/B.TXT");
  File("SUB/C.TXT");
  // The files a read hands out come in the host's order, so the partial
  // read is checked by its count.
  // clang-format off
  struct Case { int hostErrno; int after; std::size_t files; int end; } cases[] = {
      {EIO, 2, 2, 162},
      {EIO, 0, 0, 162},
      {EACCES, -1, 0, 5},  // opendir refused
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostErrno);
    FailFolderRead(Tmp / "SUB", c.hostErrno, c.after);
    SearchRec rec;
    Strings hits;
    int r = FindFirst(Text("D:\\SUB\\*.*"), 63, rec);
    for (; r == 0; r = FindNext(rec))
      hits.push_back(rec.Name.Str() + "/" + std::to_string(rec.Attr));
    ASSERT_EQ(hits.size(), 2 + c.files);
    EXPECT_EQ(Strings(hits.begin(), hits.begin() + 2), (Strings{"./16", "../16"}));
    EXPECT_EQ(r, c.end);
    EXPECT_EQ(FindNext(rec), 18);  // the error is told once
    std::string host;
    EXPECT_EQ(ResolveDosPath(Text("D:\\SUB\\a.txt"), host), c.end) << host;
    EXPECT_EQ(ResolveDosPath(Text("D:\\SUB\\A.TXT"), host), 0);  // the exact name needs no read
    EXPECT_EQ(host, Tmp / "SUB/A.TXT");
  }
  ClearFolderReadFailure();
  EXPECT_EQ(Search("D:\\SUB\\*.TXT"), (Strings{"A.TXT/0", "B.TXT/0", "C.TXT/0"}));
  // A read that fails after the last entry still cannot tell whether an
  // unread entry holds an alias's name: entries that would need a new alias
  // are left out, and no alias is remembered from it.
  Dir("TWO");
  File("TWO/A.TXT");
  File("TWO/long name.txt");
  FailFolderRead(Tmp / "TWO", EIO, 2);
  int end = 0;
  SearchRec rec;
  Strings hits;
  for (end = FindFirst(Text("D:\\TWO\\*.*"), 63, rec); end == 0; end = FindNext(rec))
    hits.push_back(rec.Name.Str());
  EXPECT_EQ(hits, (Strings{".", "..", "A.TXT"}));
  EXPECT_EQ(end, 162);
  ClearFolderReadFailure();
  EXPECT_EQ(Names("TWO")["long name.txt"], "LONGNA~1.TXT");
  // A missing folder stays "path not found".
  int first = 0;
  EXPECT_EQ(Search("D:\\NOPE\\*.*", 63, &first), Strings{});
  EXPECT_EQ(first, 3);
}

// The DOS path of the current directory when its parent cannot be read: an
// alias that leads back to that folder, never to a sibling.
TEST_F(Drives, AnAliasGivenWithoutAReadLeadsBackToItsFolder) {
  Dir("long folder a");
  Dir("long folder b");
  File("long folder b/in.txt");
  ASSERT_EQ(chdir((Tmp / "long folder b").c_str()), 0);
  DriveReset();
  FailFolderRead(Tmp.Path, EIO);
  Text cwd = CurrentDirectory();
  ClearFolderReadFailure();
  std::string cwdText = cwd.Str();
  ASSERT_GE(cwdText.size(), 9u);
  EXPECT_EQ(cwdText.substr(cwdText.size() - 9), "\\LONGFO~1");
  std::string host;
  ASSERT_EQ(ResolveDosPath(cwd + Text("\\IN.TXT"), host), 0);
  EXPECT_EQ(host, Tmp / "long folder b/in.txt");
  // A later full read keeps the alias with its folder; the sibling moves on.
  auto names = Names();
  EXPECT_EQ(names["long folder b"], "LONGFO~1");
  EXPECT_EQ(names["long folder a"], "LONGFO~2");
  EXPECT_EQ(Run([&] { ChangeDirectory(cwd); }), 0);
  EXPECT_EQ(RealPath(HostCwd()), RealPath(Tmp / "long folder b"));
}

// A parent that may be passed through but not listed, as an ordinary user
// meets it: mode 0311 keeps its owner from listing it too, and root ignores
// the mode, so the check runs in a child that has given up root. The child
// reports what it saw; the first line proves that the parent really could not
// be listed.
TEST_F(Drives, AParentThatCannotBeListedDoesNotStopTheWalk) {
  ASSERT_EQ(chmod(Tmp.Path.c_str(), 0755), 0);
  Dir("anna home/Dict");
  File("anna home/Dict/FR.DIO");
  File("anna home/Dict/long list.txt");
  ASSERT_EQ(chmod((Tmp / "anna home").c_str(), 0311), 0);
  ASSERT_EQ(chmod((Tmp / "anna home/Dict").c_str(), 0755), 0);
  ASSERT_EQ(chmod((Tmp / "anna home/Dict/FR.DIO").c_str(), 0644), 0);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(out[0]);
    std::string report;
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
      report = "could not drop root\n";
    DIR* parent = opendir((Tmp / "anna home").c_str());
    report += parent == nullptr && errno == EACCES ? "parent unlisted\n" : "parent listed\n";
    if (parent) closedir(parent);
    if (chdir((Tmp / "anna home/Dict").c_str()) != 0) report += "no chdir\n";
    DriveReset();
    Text cwd = CurrentDirectory();
    std::string cwdText = cwd.Str();
    report += cwdText.substr(
                  cwdText.rfind("\\ANNAHO") == std::string::npos ? 0 : cwdText.rfind("\\ANNAHO")) +
              "\n";
    SearchRec rec;
    for (int r = FindFirst(cwd + Text("\\*.*"), 63, rec); r == 0; r = FindNext(rec))
      report += rec.Name.Str() + " ";
    report += "\n";
    std::string host;
    int r = ResolveDosPath(cwd + Text("\\FR.DIO"), host);
    report += std::to_string(r) + " " +
              (host == Tmp / "anna home/Dict/FR.DIO" ? "own file" : host) + "\n";
    report +=
        "cd " + std::to_string(RunTestProgram({}, 65536, [&] { ChangeDirectory(cwd); })) + "\n";
    if (write(out[1], report.data(), report.size()) < 0) _exit(2);
    _exit(0);
  }
  close(out[1]);
  std::string report;
  char buf[512];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
    report.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
  EXPECT_EQ(report,
            "parent unlisted\n"
            "\\ANNAHO~1\\Dict\n"
            ". .. FR.DIO LONGLI~1.TXT \n"
            "0 own file\n"
            "cd 0\n");
  ASSERT_EQ(chmod((Tmp / "anna home").c_str(), 0755), 0);
}

// Inside a shared-listings scope a folder is read once for all the searches
// and lookups of one listing; outside one, and in the next scope, every call
// reads it anew and sees any change at once, a file's mode too.
TEST_F(Drives, OneReadServesTheSearchesOfAListing) {
  Dir("SUB");
  File("SUB/A.TXT");
  File("SUB/vocabulary.txt");
  File("SUB/FR.DIO");
  std::string host;
  SharedListingsBegin();
  unsigned long before = FolderReadCount();
  EXPECT_EQ(Search("D:\\SUB\\*.*"),
            (Strings{"./16", "../16", "A.TXT/0", "FR.DIO/0", "VOCABU~1.TXT/0"}));
  EXPECT_EQ(Search("D:\\SUB\\*.DIO"), (Strings{"FR.DIO/0"}));
  // A change within the scope is not seen: its searches agree.
  File("SUB/B.TXT");
  EXPECT_EQ(Search("D:\\SUB\\*.TXT"), (Strings{"A.TXT/0", "VOCABU~1.TXT/0"}));
  EXPECT_EQ(ResolveDosPath(Text("D:\\SUB\\fr.dio"), host), 0);  // case ignored
  EXPECT_EQ(host, Tmp / "SUB/FR.DIO");
  EXPECT_EQ(ResolveDosPath(Text("D:\\SUB\\VOCABU~1.TXT"), host), 0);  // the alias
  EXPECT_EQ(host, Tmp / "SUB/vocabulary.txt");
  EXPECT_EQ(FolderReadCount() - before, 1u);
  // A new scope, opened over one left open, starts afresh; a listing with
  // less detail than asked for is read again, once.
  SharedListingsBegin();
  SearchRec rec;
  ASSERT_EQ(FindFirst(Text("D:\\SUB\\B.TXT"), 63, rec, false), 0);
  EXPECT_EQ(FolderReadCount() - before, 2u);
  EXPECT_EQ(Search("D:\\SUB\\*.TXT"), (Strings{"A.TXT/0", "B.TXT/0", "VOCABU~1.TXT/0"}));
  EXPECT_EQ(ResolveDosPath(Text("D:\\SUB\\b.txt"), host), 0);
  EXPECT_EQ(FolderReadCount() - before, 3u);
  SharedListingsEnd();

  // Outside a scope every search reads the folder; the exact host name needs
  // no read at all.
  before = FolderReadCount();
  EXPECT_EQ(ResolveDosPath(Text("D:\\SUB\\A.TXT"), host), 0);
  EXPECT_EQ(FolderReadCount(), before);
  EXPECT_EQ(Search("D:\\SUB\\*.DIO"), (Strings{"FR.DIO/0"}));
  EXPECT_EQ(Search("D:\\SUB\\*.DIO"), (Strings{"FR.DIO/0"}));
  EXPECT_EQ(FolderReadCount() - before, 2u);
  // A search that reports the read-only bit reads the files' modes, at once
  // after a change; the chooser's kind of search leaves it out.
  ASSERT_EQ(chmod((Tmp / "SUB/A.TXT").c_str(), 0444), 0);
  EXPECT_EQ(Search("D:\\SUB\\A.TXT"), (Strings{"A.TXT/1"}));
  ASSERT_EQ(FindFirst(Text("D:\\SUB\\A.TXT"), 63, rec, false), 0);
  EXPECT_EQ(rec.Attr, 0);
  // A remembered alias still leads to its host name with no listing kept.
  EXPECT_EQ(ResolveDosPath(Text("D:\\SUB\\VOCABU~1.TXT"), host), 0);
  EXPECT_EQ(host, Tmp / "SUB/vocabulary.txt");
}

// A read that fails inside a scope is shared as a failure, never as a whole
// listing; the next scope reads again. A run's start-up ends a scope left open.
TEST_F(Drives, AFailedReadStaysAFailureForItsScope) {
  Dir("SUB");
  File("SUB/A.TXT");
  File("SUB/B.TXT");
  SharedListingsBegin();
  FailFolderRead(Tmp / "SUB", EIO, 1);
  EXPECT_EQ(Search("D:\\SUB\\*.TXT"), (Strings{"A.TXT/0"}));
  ClearFolderReadFailure();
  unsigned long before = FolderReadCount();
  EXPECT_EQ(Search("D:\\SUB\\*.TXT"), (Strings{"A.TXT/0"}));
  EXPECT_EQ(FolderReadCount(), before);
  SearchRec rec;
  ASSERT_EQ(FindFirst(Text("D:\\SUB\\*.TXT"), 63, rec), 0);
  EXPECT_EQ(FindNext(rec), 162);  // the failure again, not the end of a whole folder
  // Left open, as a failed check ending a run mid-listing leaves it: the
  // next run reads the folder whole.
  Run([] {});
  EXPECT_EQ(Search("D:\\SUB\\*.TXT"), (Strings{"A.TXT/0", "B.TXT/0"}));
  EXPECT_EQ(FolderReadCount() - before, 1u);
  // Outside a scope, still: one search, one read.
  EXPECT_EQ(Search("D:\\SUB\\*.TXT"), (Strings{"A.TXT/0", "B.TXT/0"}));
  EXPECT_EQ(FolderReadCount() - before, 2u);
}

}  // namespace
