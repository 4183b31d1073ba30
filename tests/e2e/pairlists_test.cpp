// pairlists started in a pseudo-terminal: both choosers, the name box, and
// the hand-off to a recording command interpreter.
#include <gtest/gtest.h>

#include "support/hex.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/tifiles_read.h"

namespace {

// Drives pairlists through its full-screen dialogs by typing keys and reading screen cells, then
// checks what reaches the packager. SetUp writes two matching word lists, and ChooseBoth picks
// them in order, leaving the program at the name box. From there one test records the hand-off
// through COMSPEC, and the other lets the real Calcpack write a variable file and reads it back.
// The table test at the end builds its own folder and needs only one chooser.
struct PairlistsTerminal : ::testing::Test {
  TempDir Root;
  std::string Dir = Root / "lists", Record = Root / "record";

  void SetUp() override {
    MakeDirs(Dir);
    MakeDirs(Record);
    WriteBytes(Dir + "/francais.txt", "chat\r\nchien\r\n");
    WriteBytes(Dir + "/english.txt", "cat\r\ndog\r\n");
  }

  // Listed in the fixture folder: \.. on row 7, english.txt on 8, francais.txt
  // on 9. francais.txt in the first chooser, english.txt in the second, then
  // the name box.
  void ChooseBoth(PtyProgram& run) {
    ASSERT_TRUE(run.WaitForText(9, "francais.txt")) << run.ScreenText();
    // This leaves the highlight on row 9. Both choosers list the same names, so text cannot tell
    // them apart; row 9 going back to the plain 0x1F can.
    PickChooserRow(run, 9);
    // The second chooser starts afresh, highlight on \.. again.
    ASSERT_TRUE(run.WaitUntil([&] { return run.Cell(34, 9).Attribute() == 0x1F; }))
        << run.ScreenText();
    PickChooserRow(run, 8);
    ASSERT_TRUE(run.WaitForText(12, "Output filename (without extension) : ")) << run.ScreenText();
  }
};

TEST_F(PairlistsTerminal, ChoosersNameBoxAndHandOff) {
  PtyOptions o;
  o.WorkDir = Dir;
  o.Env = {{"COMSPEC", BUILD_ROOT "/recordinterpreter"}, {"RECORD_DIR", Record}};
  PtyProgram run(BUILD_ROOT "/pairlists", o);
  // An ASSERT inside ChooseBoth only leaves that helper, so this wrapper is needed to stop the
  // test as well.
  ASSERT_NO_FATAL_FAILURE(ChooseBoth(run));
  EXPECT_EQ(run.Cell(10, 10).CodePoint, U'╔');
  EXPECT_EQ(run.Cell(69, 14).CodePoint, U'╝');
  EXPECT_EQ(run.Cell(31, 6).CodePoint, U' ') << "the screen is cleared before the box";
  run.Type("fr");
  // The marker follows the last typed character: with "fr" in columns 52 and 53 it stands in 54,
  // so once it shows, both letters can be checked.
  ASSERT_TRUE(run.WaitForCell(54, 12, U'·')) << run.RowText(12);
  EXPECT_EQ(run.Cell(52, 12).CodePoint, U'f');
  EXPECT_EQ(run.Cell(53, 12).CodePoint, U'r');
  EXPECT_EQ(run.Cell(52, 12).Attribute(), 0x1E);
  // Blue on blue, the empty part of the field: before the text, just after the marker, and the
  // last column.
  for (int column : {51, 55, 67}) EXPECT_EQ(run.Cell(column, 12).Attribute(), 0x11) << column;
  EXPECT_EQ(run.Cell(68, 12).Attribute(), 0x77);

  run.Type("\r");
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 0);
  EXPECT_EQ(ReadBytes(Record + "/args"), "/C\nCalcpack\nfr.dat\nfr.89s\nmain\n");
  // The line ends of both lists are gone, and entries pair line by line: chat with cat, chien with
  // dog.
  EXPECT_EQ(Hex(ReadBytes(Record + "/copy.dat")),
            "00 54 38 39 3A 46 72 61 6E 63 61 69 73 5C 45 6E 67 6C 69 73 68"
            " 7C 63 68 61 74 3A 63 61 74 7C 63 68 69 65 6E 3A 64 6F 67 00 2D");
  // The text file is temporary: the interpreter could copy it, but it is gone once the program
  // ends.
  EXPECT_FALSE(PathExists(Dir + "/fr.dat"));
  EXPECT_TRUE(SameModes(run.ModesAtStart(), run.ModesNow())) << DescribeModes(run.ModesNow());
}

TEST_F(PairlistsTerminal, OurCalcpackFromPathWritesTheVariableFile) {
  PtyOptions o;
  o.WorkDir = Dir;
  // Without COMSPEC, Calcpack has to be found through PATH, where the build folder comes first.
  o.Unset = {"COMSPEC"};
  o.Env = {{"PATH", std::string(BUILD_ROOT) + ":/usr/bin:/bin"}};
  PtyProgram run(BUILD_ROOT "/pairlists", o);
  ASSERT_NO_FATAL_FAILURE(ChooseBoth(run));
  run.Type("animaux\r");
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 0) << run.ScreenText();
  EXPECT_FALSE(PathExists(Dir + "/animaux.dat"));

  TiRead file = ReadWithTifiles(Dir + "/animaux.89s");
  // The fields below mean something only if the file could be read, hence ASSERT.
  ASSERT_EQ(file.Result, 0);
  EXPECT_EQ(file.Entries, 1u);
  EXPECT_EQ(file.Folder, "main");
  EXPECT_EQ(file.Name, "animaux");
  EXPECT_EQ(file.Type, 0x0C);
  EXPECT_EQ(file.Computed, file.Stored);
  std::string object(file.Data.begin(), file.Data.end());
  // The first two bytes are the length, high byte first: 0x002A is 42, the number of bytes that
  // follow. Those 42 are the same as in the recorded hand-off above.
  EXPECT_EQ(Hex(object),
            "00 2A 00 54 38 39 3A 46 72 61 6E 63 61 69 73 5C 45 6E 67 6C 69 73 68"
            " 7C 63 68 61 74 3A 63 61 74 7C 63 68 69 65 6E 3A 64 6F 67 00 2D");
  // What the packager printed stays on the terminal.
  EXPECT_NE(run.ScreenText().find("animaux.89s"), std::string::npos) << run.ScreenText();
}

}  // namespace

namespace {

// --table at the screen: one chooser (every file shown), then the name box.
TEST(PairlistsTableTerminal, OneChooserThenTheNameBox) {
  TempDir root;
  const std::string dir = root / "lists", record = root / "record";
  MakeDirs(dir);
  MakeDirs(record);
  WriteBytes(dir + "/deck.tsv", "chat\tcat\nchien\tdog\n");
  WriteBytes(dir + "/notes.txt", "");
  PtyOptions o;
  o.Args = {"--table"};
  o.WorkDir = dir;
  o.Env = {{"COMSPEC", BUILD_ROOT "/recordinterpreter"}, {"RECORD_DIR", record}};
  PtyProgram run(BUILD_ROOT "/pairlists", o);
  // notes.txt is the last row, so the list is complete before a key is sent.
  ASSERT_TRUE(run.WaitForText(9, "notes.txt")) << run.ScreenText();
  PickChooserRow(run, 8);
  ASSERT_TRUE(run.WaitForText(12, "Output filename (without extension) : ")) << run.ScreenText();
  run.Type("fr\r");
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 0) << run.ScreenText();
  EXPECT_EQ(ReadBytes(record + "/args"), "/C\nCalcpack\nfr.dat\nfr.89s\nmain\n");
  // One table with tabs must give the same bytes as the two separate lists.
  EXPECT_EQ(Hex(ReadBytes(record + "/copy.dat")),
            "00 54 38 39 3A 46 72 61 6E 63 61 69 73 5C 45 6E 67 6C 69 73 68"
            " 7C 63 68 61 74 3A 63 61 74 7C 63 68 69 65 6E 3A 64 6F 67 00 2D");
  EXPECT_TRUE(SameModes(run.ModesAtStart(), run.ModesNow())) << DescribeModes(run.ModesNow());
}

}  // namespace
