// dioexport started in a pseudo-terminal in a fixture folder, with a
// recording command interpreter that keeps its words and the calculator text.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <sstream>

#include "support/hex.h"
#include "support/pty.h"
#include "support/tempdir.h"

namespace {

std::string Field(const std::string& word) { return word + std::string(20 - word.size(), ' '); }

struct DioexportTerminal : ::testing::Test {
  TempDir Root;
  std::string Dir = Root / "dict", Record = Root / "record";

  void SetUp() override {
    MakeDirs(Dir);
    MakeDirs(Record);
    // The worked example: record 0 unread, then été/summer, été/been, ami/friend.
    WriteBytes(Dir + "/FR.DIO", std::string(40, 'x') + Field("summer") + Field("\x82t\x82") +
                                    Field("been") + Field("\x82t\x82") + Field("friend") +
                                    Field("ami"));
  }

  PtyOptions Options(std::vector<std::string> args) const {
    PtyOptions o;
    o.Args = std::move(args);
    o.WorkDir = Dir;
    o.Env = {{"COMSPEC", BUILD_ROOT "/recordinterpreter"}, {"RECORD_DIR", Record}};
    return o;
  }
};

TEST_F(DioexportTerminal, PickExportsAndHandsOn) {
  PtyProgram run(BUILD_ROOT "/dioexport", Options({"0", "40"}));
  ASSERT_TRUE(run.WaitForCell(31, 6, U'╔')) << run.ScreenText();
  ASSERT_TRUE(run.WaitForText(8, "FR.DIO")) << run.ScreenText();
  // The window, its list and the highlight on \.. in their colours.
  EXPECT_EQ(run.Cell(49, 18).CodePoint, U'╝');
  EXPECT_EQ(run.Cell(31, 6).FgDos, 12);
  EXPECT_EQ(run.Cell(31, 6).BgDos, 4);
  EXPECT_EQ(run.Cell(34, 7).CodePoint, U'\\');
  EXPECT_EQ(run.Cell(34, 7).Attribute(), 0x2F);
  EXPECT_EQ(run.Cell(34, 8).Attribute(), 0x1F);
  EXPECT_EQ(run.CursorColumn(), 0);
  EXPECT_EQ(run.CursorRow(), 0);

  PickChooserRow(run, 8);  // Down onto FR.DIO, Enter
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 0);
  EXPECT_EQ(ReadBytes(Record + "/args"), "/C\nCalcpack\nFR.dat\nFR.89s\nmain\n");
  EXPECT_EQ(Hex(ReadBytes(Record + "/copy.dat")),
            "00 54 38 39 3A 66 72 61 6E 63 61 69 73 5C 65 6E 67 6C 69 73 68"
            " 7C 65 74 65 3A 73 75 6D 6D 65 72 2C 62 65 65 6E"
            " 7C 61 6D 69 3A 66 72 69 65 6E 64 7C 00 2D");
  EXPECT_FALSE(PathExists(Dir + "/FR.dat"));
  EXPECT_TRUE(SameModes(run.ModesAtStart(), run.ModesNow())) << DescribeModes(run.ModesNow());
  // The window stays on the screen after the end.
  EXPECT_EQ(run.Cell(31, 6).CodePoint, U'╔');
}

TEST_F(DioexportTerminal, EscEndsWithNothingWritten) {
  PtyProgram run(BUILD_ROOT "/dioexport", Options({"0", "40"}));
  ASSERT_TRUE(run.WaitForText(8, "FR.DIO")) << run.ScreenText();
  run.Type("\x1b");
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 0);
  EXPECT_FALSE(PathExists(Dir + "/FR.dat"));
  EXPECT_FALSE(PathExists(Record + "/args"));
}

// The packager took the file away, so erasing it fails: the report line, and
// under it the line that says what failed.
TEST_F(DioexportTerminal, RuntimeErrorIsExplainedUnderItsReport) {
  PtyOptions o = Options({"0", "40"});
  o.Env.push_back({"RECORD_REMOVE", "1"});
  PtyProgram run(BUILD_ROOT "/dioexport", o);
  ASSERT_TRUE(run.WaitForText(8, "FR.DIO")) << run.ScreenText();
  PickChooserRow(run, 8);
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 2);
  int row = 0;
  while (row < 24 && run.RowText(row).rfind("Runtime error 002 at ", 0) != 0) ++row;
  ASSERT_LT(row, 24) << run.ScreenText();
  EXPECT_EQ(run.RowText(row + 1).rfind("dioexport: file not found", 0), 0u) << run.ScreenText();
}

// Started with SIGCHLD ignored, as a parent may hand it down: the packager's
// failure is still seen, and the calculator text file kept.
TEST_F(DioexportTerminal, IgnoredSigchldHandedDownStillSeesTheFailedPackager) {
  // bash ignores SIGCHLD for trap '' CHLD and hands that on through exec.
  PtyOptions o = Options({"-c", "trap '' CHLD; exec \"$0\" 0 40", BUILD_ROOT "/dioexport"});
  o.Env.push_back({"RECORD_STATUS", "3"});
  PtyProgram run("/bin/bash", o);
  ASSERT_TRUE(run.WaitForText(8, "FR.DIO")) << run.ScreenText();
  PickChooserRow(run, 8);
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 3);
  EXPECT_TRUE(PathExists(Dir + "/FR.dat"));
  EXPECT_TRUE(run.WaitForScreenText("FR.dat was kept")) << run.ScreenText();
}

// INT, TERM and HUP reaching the screen form while the packager runs are
// passed on to it: the program waits for it, erases FR.dat, gives the
// terminal back and ends by the signal (SIGINT as the DOS Ctrl-C, 255).
TEST_F(DioexportTerminal, SignalDuringThePackagingReachesThePackager) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    RemoveTree(Record + "/pid");
    PtyOptions o = Options({"0", "40"});
    o.Env.push_back({"RECORD_WAIT", "1"});
    PtyProgram run(BUILD_ROOT "/dioexport", o);
    ASSERT_TRUE(run.WaitForText(8, "FR.DIO")) << run.ScreenText();
    PickChooserRow(run, 8);
    pid_t packager = 0;
    for (int i = 0; i < 500 && packager == 0; ++i) {
      std::istringstream(ReadBytes(Record + "/pid")) >> packager;
      if (packager == 0) usleep(10000);
    }
    ASSERT_NE(packager, 0) << "the packager never started";
    run.Signal(sig);
    ASSERT_TRUE(run.WaitForExit());
    if (sig == SIGINT) EXPECT_EQ(run.ExitCode(), 255);
    else EXPECT_TRUE(run.EndedBySignal(sig));
    EXPECT_EQ(kill(packager, 0), -1) << "the packager outlived the program";
    EXPECT_FALSE(PathExists(Dir + "/FR.dat"));
    EXPECT_FALSE(PathExists(Record + "/late"));
    EXPECT_TRUE(SameModes(run.ModesAtStart(), run.ModesNow())) << DescribeModes(run.ModesNow());
  }
}

TEST_F(DioexportTerminal, WrongArgumentCountShowsNoChooser) {
  PtyProgram run(BUILD_ROOT "/dioexport", Options({"0"}));
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 2);
  EXPECT_NE(run.ScreenText().find("\nTry 'dioexport --help' for more information."),
            std::string::npos)
      << run.ScreenText();
  EXPECT_EQ(run.ScreenText().find("╔"), std::string::npos) << run.ScreenText();
  EXPECT_FALSE(PathExists(Dir + "/FR.dat"));
}

}  // namespace
