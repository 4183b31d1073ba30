// The two programs with our Calcpack on PATH, in a pseudo-terminal: the words
// of the example lists and of a dictionary reach the variable file in the
// calculator's character set, read back through libtifiles and libticonv.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/base/codepage.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/tifiles_read.h"

namespace {

PtyOptions WithOurCalcpack(const std::string& dir, std::vector<std::string> args = {}) {
  PtyOptions o;
  o.Args = std::move(args);
  o.WorkDir = dir;
  o.Unset = {"COMSPEC"};
  o.Env = {{"PATH", std::string(BUILD_ROOT) + ":/usr/bin:/bin"}};
  return o;
}

// The screen's rows joined, so that a line the terminal wrapped reads whole.
std::string ScreenJoined(const PtyProgram& run) {
  std::string text = run.ScreenText();
  text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
  return text;
}

// The string of a variable file as Unicode text; "" when it cannot be read.
std::string StringReadBack(const std::string& path) {
  TiRead file = ReadWithTifiles(path);
  EXPECT_EQ(file.Result, 0) << path;
  if (file.Result != 0) return "";
  EXPECT_EQ(file.Computed, file.Stored);
  return CalcStringAsUtf8(file.Data);
}

struct ExampleLists : ::testing::TestWithParam<bool> {};

// The example lists as shipped (code page 437, as the programs' own text) and
// as a Linux editor would save them (UTF-8): the same words on the calculator.
TEST_P(ExampleLists, WordsReadBackAsTheyAreMeant) {
  const bool utf8 = GetParam();
  TempDir root;
  const std::string dir = root / "lists";
  for (const char* name : {"francais.txt", "english.txt"}) {
    std::string text = ReadBytes(std::string(SOURCE_ROOT) + "/examples/" + name);
    ASSERT_FALSE(text.empty()) << name;
    WriteBytes(dir + "/" + name, utf8 ? Cp437ToUtf8(text) : text);
  }

  PtyProgram run(BUILD_ROOT "/pairlists", WithOurCalcpack(dir));
  ASSERT_TRUE(run.WaitForText(9, "francais.txt")) << run.ScreenText();
  ASSERT_NO_FATAL_FAILURE(PickChooserRow(run, 9));
  ASSERT_TRUE(run.WaitUntil([&] { return run.Cell(34, 9).Attribute() == 0x1F; }))
      << run.ScreenText();
  ASSERT_NO_FATAL_FAILURE(PickChooserRow(run, 8));
  ASSERT_TRUE(run.WaitForText(12, "Output filename (without extension) : ")) << run.ScreenText();
  run.Type("animaux\r");
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 0) << run.ScreenText();

  EXPECT_EQ(StringReadBack(dir + "/animaux.89s"),
            "T89:Francais\\English|chat:cat|chien:dog|été:summer|maison:house|arbre:tree"
            "|fenêtre:window|garçon:boy|île:island|forêt:forest|tête:head|soleil:sun|voiture:car");
  const std::string screen = ScreenJoined(run);
  EXPECT_NE(screen.find(utf8 ? "text read as UTF-8" : "text read as code page 437"),
            std::string::npos)
      << run.ScreenText();
  EXPECT_EQ(screen.find("warning"), std::string::npos) << run.ScreenText();
}

INSTANTIATE_TEST_SUITE_P(Cp437AndUtf8, ExampleLists, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Utf8" : "Cp437"; });

std::string Field(const std::string& word) { return word + std::string(20 - word.size(), ' '); }

// dioexport folds the É of a head word to code page 437's "░", which the
// calculator lacks: the file is written with "?" and the warning names it.
TEST(DioexportHeadWordWithCapitalAccent, PackagesWithAWarning) {
  TempDir root;
  const std::string dir = root / "dict";
  // Record 0 is not read; record 1 is summer / Été.
  WriteBytes(dir + "/FR.DIO", std::string(40, 'x') + Field("summer") + Field("\x90t\x82"));

  PtyProgram run(BUILD_ROOT "/dioexport", WithOurCalcpack(dir, {"0", "40"}));
  ASSERT_TRUE(run.WaitForText(8, "FR.DIO")) << run.ScreenText();
  PickChooserRow(run, 8);
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 0) << run.ScreenText();

  EXPECT_EQ(StringReadBack(dir + "/FR.89s"), "T89:francais\\english|?te:summer|");
  EXPECT_NE(ScreenJoined(run).find("Calcpack: warning: FR.dat: U+2591 \"░\" (B0) in entry 1 at "
                                   "byte offset 22"),
            std::string::npos)
      << run.ScreenText();
}

}  // namespace
