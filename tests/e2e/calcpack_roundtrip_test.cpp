// The table Calcpack --show --table prints packs again into the same
// variable file: the shell line a user would type, run without a terminal,
// with our Calcpack and pairlists on PATH.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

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
std::string Framed(const std::string& text) {
  return std::string(1, '\0') + text + std::string("\0-", 2);
}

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

}  // namespace
