// The table Calcpack --show --table prints packs again into the same
// variable file: the shell line a user would type, run without a terminal,
// with our Calcpack and pairlists on PATH.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/framed.h"
#include "support/tempdir.h"

namespace {

// The words of a shell line, run in dir without a controlling terminal or
// standard input, our programs first on PATH and COMSPEC unset; its exit code.
int RunInShell(const std::string& dir, const std::string& line) {
  const std::string command =
      "cd '" + dir + "' && setsid -w env -u COMSPEC PATH='" BUILD_ROOT ":/usr/bin:/bin' sh -c '" +
      line + "' </dev/null >'" + dir + "/out.txt' 2>'" + dir + "/err.txt'";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether pairlists reads tables yet: its help names the option.
bool PairlistsReadsTables() {
  TempDir dir;
  RunInShell(dir.Path, "pairlists --help");
  return ReadBytes(dir / "out.txt").find("--table") != std::string::npos;
}

// A string object as pairlists writes its UTF-8 fields: 0x00, the text, 0x00 0x2D.
TEST(CalcpackRoundTrip, ShowTableThenPairlistsGivesTheSameFile) {
  if (!PairlistsReadsTables()) GTEST_SKIP() << "pairlists does not take --table yet";
  // Fields that need quoting in the table (a quote, a leading "#", blanks at
  // either end), separators that must stay text (a comma, a semicolon, a
  // colon in a translation), accents and the calculator's ellipsis.
  const struct {
    const char* What;
    std::string Text;
  } decks[] = {
      {"plain", "T89:Francais\\English|chat:cat|chien:dog|été:summer|garçon:boy"},
      {"fields quoted",
       "T89:Francais\\English|\"le\" chat:the \"cat\"|#1:number one| au revoir :goodbye "
       "|l'heure:time: 10:30|oui, non; peut-être:yes, no; maybe|et…:and so on"},
      {"other languages", "T89:Deutsch\\Francais|Straße:rue|Öl:huile|süß:doux"},
  };
  for (const auto& d : decks) {
    SCOPED_TRACE(d.What);
    TempDir dir;
    WriteBytes(dir / "x.dat", Framed(d.Text));
    ASSERT_EQ(RunInShell(dir.Path, "Calcpack x.dat x.89s main"), 0) << ReadBytes(dir / "err.txt");
    const std::string original = ReadBytes(dir / "x.89s");
    WriteBytes(dir / "first.89s", original);
    RemoveTree(dir / "x.89s");
    RemoveTree(dir / "x.dat");

    const int code = RunInShell(
        dir.Path, "Calcpack --show --table first.89s > x.tsv && pairlists --table x.tsv x");
    EXPECT_EQ(code, 0) << ReadBytes(dir / "err.txt") << "\ntable:\n" << ReadBytes(dir / "x.tsv");
    EXPECT_EQ(ReadBytes(dir / "x.89s"), original) << "table:\n" << ReadBytes(dir / "x.tsv");
  }
}

// What each program writes makes the round trip too: dioexport's text with
// its last "|", pairlists' from code page 437 lists; the same name, so the
// same variable; and the same for their text variables, whose table packs
// with --text into the same .89t.
TEST(CalcpackRoundTrip, BothProgramsShapes) {
  const struct {
    const char* What;
    std::string Make, File, Extension = ".89s", Again = "";
  } shapes[] = {
      {"dioexport", "dioexport 0 40 FR.DIO", "FR"},
      {"pairlists", "pairlists francais.txt english.txt animaux", "animaux"},
      {"dioexport text", "dioexport --text 0 40 FR.DIO", "FR", ".89t", "--text "},
      {"pairlists text", "pairlists --text francais.txt english.txt animaux", "animaux", ".89t",
       "--text "},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.What);
    TempDir dir;
    for (const char* example : {"FR.DIO", "francais.txt", "english.txt"})
      WriteBytes(dir / example, ReadBytes(std::string(SOURCE_ROOT "/examples/") + example));
    const std::string f = shape.File, out = f + shape.Extension;
    ASSERT_EQ(RunInShell(dir.Path, shape.Make + " && mkdir first && mv " + out + " first/"), 0)
        << ReadBytes(dir / "err.txt");
    const int code =
        RunInShell(dir.Path, "Calcpack --show --table first/" + out + " > " + f +
                                 ".tsv && pairlists --table " + shape.Again + f + ".tsv " + f);
    EXPECT_EQ(code, 0) << ReadBytes(dir / "err.txt");
    EXPECT_EQ(ReadBytes(dir / out), ReadBytes(dir / ("first/" + out)))
        << "table:\n"
        << ReadBytes(dir / (f + ".tsv"));
  }
}

// A text split in parts: the table of its group packs with --text --split
// into the same parts and the same group.
TEST(CalcpackRoundTrip, SplitTextGroupGivesTheSameParts) {
  TempDir dir;
  WriteBytes(dir / "words5000.txt", ReadBytes(SOURCE_ROOT "/examples/words5000.txt"));
  ASSERT_EQ(RunInShell(dir.Path,
                       "pairlists --table --text --split words5000.txt words && mkdir first && "
                       "mv words1.89t words2.89t words3.89t words.89g first/"),
            0)
      << ReadBytes(dir / "err.txt");
  EXPECT_EQ(RunInShell(dir.Path,
                       "Calcpack --show --table first/words.89g > words.tsv && "
                       "pairlists --table --text --split words.tsv words"),
            0)
      << ReadBytes(dir / "err.txt");
  for (const char* file : {"words1.89t", "words2.89t", "words3.89t", "words.89g"})
    EXPECT_EQ(ReadBytes(dir / file), ReadBytes(dir / (std::string("first/") + file))) << file;
}

// "-" is standard input for IN.dat and for --show FILE, and a pipe named as a
// file (/dev/stdin) is read as well; --charset=windows-1252 reads such text.
TEST(CalcpackInput, StandardInputPipesAndWindows1252) {
  TempDir dir;
  WriteBytes(dir / "x.dat", Framed("T89:Francais\\English|chat:cat|\xE9t\xE9:summer"));
  ASSERT_EQ(RunInShell(dir.Path, "Calcpack --charset=windows-1252 x.dat x.89s main"), 0)
      << ReadBytes(dir / "err.txt");
  const std::string original = ReadBytes(dir / "x.89s");
  ASSERT_EQ(RunInShell(dir.Path, "Calcpack --show x.89s"), 0);
  const std::string shown = ReadBytes(dir / "out.txt");
  EXPECT_NE(shown.find("|\u00E9t\u00E9:summer\n"), std::string::npos) << shown;

  for (const char* line : {"cat x.dat | Calcpack --charset=windows-1252 - y.89s main",
                           "cat x.dat | Calcpack --charset=windows-1252 /dev/stdin y.89s main"}) {
    SCOPED_TRACE(line);
    RemoveTree(dir / "y.89s");
    EXPECT_EQ(RunInShell(dir.Path, line), 0) << ReadBytes(dir / "err.txt");
    // The variable is named after OUT, so only its name differs.
    const std::string made = ReadBytes(dir / "y.89s");
    ASSERT_EQ(made.size(), original.size());
  }
  for (const char* line :
       {"cat x.89s | Calcpack --show -", "cat x.89s | Calcpack --show /dev/stdin"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(RunInShell(dir.Path, line), 0) << ReadBytes(dir / "err.txt");
    EXPECT_EQ(ReadBytes(dir / "out.txt"), shown);
  }
  // The copy libtifiles reads is gone afterwards, a refused one's too.
  EXPECT_EQ(RunInShell(dir.Path, "mkdir t && cat x.89s | TMPDIR=t Calcpack --show - && ls -A t"),
            0);
  EXPECT_EQ(ReadBytes(dir / "out.txt"), shown);
  EXPECT_EQ(RunInShell(dir.Path, "echo not a file | TMPDIR=t Calcpack --show -"), 1);
  EXPECT_EQ(ReadBytes(dir / "err.txt"),
            "Calcpack: standard input is not a calculator variable file (it has no TI file "
            "signature)\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir / "t"));
}

}  // namespace
