// The programs' screen under the terminal's locale and NO_COLOR, and a burst
// of keys, in a pseudo-terminal: the chooser (choosertest) and the name box
// (lineinputtest). A latin-1 locale is built for the test with localedef in a
// folder of its own (LOCPATH), so no system locale needs to be there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/hex.h"
#include "support/pty.h"
#include "support/tempdir.h"

namespace {

constexpr int ListTop = 7;
constexpr int FieldRow = 12;

struct LocaleRun : ::testing::Test {
  TempDir Root;
  std::string Dict = Root / "DICT";
  void SetUp() override {
    MakeDirs(Dict + "/NEW");
    for (const char* f : {"FR.DIO", "DE.DIO", "ES.DIO", "IT.DIO"}) WriteBytes(Dict + "/" + f, "x");
  }
  PtyOptions In(std::vector<std::pair<std::string, std::string>> env) const {
    PtyOptions o;
    o.WorkDir = Dict;
    o.Env = std::move(env);
    return o;
  }
  static bool ChooserUp(PtyProgram& run) {
    return run.WaitForText(ListTop + 2, "DE.DIO") && run.WaitForText(ListTop + 5, "IT.DIO");
  }
};

TEST_F(LocaleRun, CLocaleDrawsAsciiAndSingleLines) {
  PtyProgram run(BUILD_ROOT "/choosertest", In({{"LC_ALL", "C"}}));
  ASSERT_TRUE(ChooserUp(run)) << run.ScreenText();
  EXPECT_EQ(run.Cell(31, 6).CodePoint, U'┌');
  EXPECT_EQ(run.Cell(49, 6).CodePoint, U'┐');
  EXPECT_EQ(run.Cell(40, 18).CodePoint, U'─');
  EXPECT_EQ(run.Cell(31, 12).CodePoint, U'│');
  EXPECT_EQ(run.Cell(32, 12).BgDos, 4);  // the fill: blanks on red
  for (unsigned char b : run.Output()) ASSERT_LT(b, 0x80) << Hex(run.Output());
  run.Type("\x1b");
  ASSERT_TRUE(run.WaitForExit());
  // Given back in the ASCII set.
  EXPECT_EQ(run.Output().rfind("\x1b(0") < run.Output().rfind("\x1b(B"), true);
}

TEST_F(LocaleRun, Utf8LocaleDrawsAsBefore) {
  PtyProgram run(BUILD_ROOT "/choosertest", In({{"LC_ALL", "C.UTF-8"}}));
  ASSERT_TRUE(ChooserUp(run)) << run.ScreenText();
  EXPECT_EQ(run.Cell(31, 6).CodePoint, U'╔');
  EXPECT_EQ(run.Cell(32, 12).CodePoint, U'█');
  EXPECT_EQ(run.Output().find("\x1b(0"), std::string::npos);
}

// A latin-1 terminal: lines inside ESC ( 0 ... ESC ( B, é typed and shown as 0xE9.
TEST_F(LocaleRun, Latin1FrameAndTypedLetter) {
  const std::string locales = Root / "locales";
  MakeDirs(locales);
  const std::string make =
      "localedef -i fr_FR -f ISO-8859-1 '" + locales + "/fr_FR.ISO-8859-1' >/dev/null 2>&1";
  int rc = std::system(make.c_str());
  // localedef says 1 for warnings while it still writes the locale.
  ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) <= 1) << make;
  ASSERT_TRUE(PathExists(locales + "/fr_FR.ISO-8859-1/LC_CTYPE")) << make;

  PtyProgram p(BUILD_ROOT "/lineinputtest",
               In({{"LOCPATH", locales}, {"LC_ALL", "fr_FR.ISO-8859-1"}}));
  // The box's top frame, columns 10 to 69: a corner, 58 lines, a corner.
  const std::string top = "\x1b(0l" + std::string(58, 'q') + "k";
  ASSERT_TRUE(p.WaitForOutput(top)) << Hex(p.Output());
  ASSERT_TRUE(p.WaitForOutput("\x1b(B", p.Output().find(top)));
  const std::size_t before = p.Output().size();
  p.Type("\xE9");
  ASSERT_TRUE(p.WaitForOutput("\xE9", before)) << Hex(p.Output().substr(before));
  p.Type("\r");
  ASSERT_TRUE(p.WaitForExit());
  EXPECT_NE(p.Output().find("[RESULT]82[END]"), std::string::npos) << p.Output();
}

// Any SGR that sets a colour: 30-49 or 90-107 among its parameters.
bool HasColourSequence(const std::string& bytes) {
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || bytes[end] != 'm') continue;
    std::string params = bytes.substr(at + 2, end - at - 2) + ";";
    for (std::size_t from = 0, to; (to = params.find(';', from)) != std::string::npos;
         from = to + 1) {
      int n = to > from ? std::atoi(params.substr(from, to - from).c_str()) : 0;
      if ((n >= 30 && n <= 49) || (n >= 90 && n <= 107)) return true;
    }
  }
  return false;
}

TEST_F(LocaleRun, NoColourChooserIsPlainWithAReverseBar) {
  PtyProgram plain(BUILD_ROOT "/choosertest", In({}));
  ASSERT_TRUE(ChooserUp(plain));
  EXPECT_TRUE(HasColourSequence(plain.Output()));

  PtyProgram run(BUILD_ROOT "/choosertest", In({{"NO_COLOR", "1"}}));
  ASSERT_TRUE(ChooserUp(run)) << run.ScreenText();
  EXPECT_FALSE(HasColourSequence(run.Output())) << Hex(run.Output());
  for (int c = 33; c <= 47; ++c) {
    EXPECT_TRUE(run.Cell(c, ListTop).Reverse) << c;
    EXPECT_FALSE(run.Cell(c, ListTop + 1).Reverse) << c;
    EXPECT_EQ(run.Cell(c, ListTop + 1).Attribute(), 0x07) << c;
  }
  EXPECT_EQ(run.Cell(31, 6).Attribute(), 0x07);
  EXPECT_EQ(run.Cell(32, 12).CodePoint, U'█');
  run.Type("\x1b[B");
  ASSERT_TRUE(run.WaitUntil([&] { return run.Cell(40, ListTop + 1).Reverse; }));
  EXPECT_FALSE(run.Cell(40, ListTop).Reverse);
}

TEST_F(LocaleRun, NoColourNameBoxFieldIsReverse) {
  PtyProgram p(BUILD_ROOT "/lineinputtest", In({{"NO_COLOR", "yes"}}));
  ASSERT_TRUE(p.WaitForText(FieldRow, "Output filename"));
  // The field, columns 51 to 67: blanks in reverse video.
  ASSERT_TRUE(p.WaitUntil([&] { return p.Cell(67, FieldRow).Reverse; }));
  for (int c = 51; c <= 67; ++c) {
    EXPECT_EQ(p.Cell(c, FieldRow).CodePoint, U' ') << c;
    EXPECT_TRUE(p.Cell(c, FieldRow).Reverse) << c;
  }
  // The rest of the box plain, with its full-block fill.
  EXPECT_FALSE(p.Cell(50, FieldRow).Reverse);
  EXPECT_EQ(p.Cell(50, FieldRow).CodePoint, U'█');
  EXPECT_EQ(p.Cell(10, 10).Attribute(), 0x07);
  EXPECT_FALSE(p.Cell(12, FieldRow).Reverse);
  p.Type("ab");
  ASSERT_TRUE(p.WaitUntil([&] { return p.Cell(53, FieldRow).CodePoint == U'b'; }));
  EXPECT_TRUE(p.Cell(52, FieldRow).Reverse);
  EXPECT_TRUE(p.Cell(53, FieldRow).Reverse);
  p.Type("\r");
  ASSERT_TRUE(p.WaitForExit());
  EXPECT_FALSE(HasColourSequence(p.Output())) << Hex(p.Output());
}

// Keys that arrive together are drawn as their end state: forty steps that
// come back where they began, then one Down, cost about what the Down alone
// costs, not forty frames.
TEST_F(LocaleRun, BurstOfKeysSendsItsEndState) {
  PtyProgram run(BUILD_ROOT "/choosertest", In({}));
  ASSERT_TRUE(ChooserUp(run));
  ASSERT_TRUE(run.WaitUntil([&] { return run.Cell(40, ListTop).Attribute() == 0x2F; }));
  std::size_t before = run.Output().size();
  run.Type("\x1b[B");
  ASSERT_TRUE(run.WaitUntil([&] { return run.Cell(40, ListTop + 1).Attribute() == 0x2F; }));
  run.Type("\x1b[A");
  ASSERT_TRUE(run.WaitUntil([&] { return run.Cell(40, ListTop).Attribute() == 0x2F; }));
  const std::size_t oneStep = run.Output().size() - before;

  std::string burst;
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 5; ++k) burst += "\x1b[B";
    for (int k = 0; k < 5; ++k) burst += "\x1b[A";
  }
  burst += "\x1b[B";
  before = run.Output().size();
  run.Type(burst);
  ASSERT_TRUE(run.WaitUntil([&] { return run.Cell(40, ListTop + 1).Attribute() == 0x2F; }));
  run.Type("\x1b");
  ASSERT_TRUE(run.WaitForExit());
  const std::size_t sent = run.Output().find("[RESULT]") - before;
  EXPECT_LE(sent, 2 * oneStep) << "one step sends " << oneStep << " bytes";
}

}  // namespace
