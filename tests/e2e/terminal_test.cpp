// The programs on terminals of 80 x 24 and larger, where the cursor is left
// (and so where the shell's prompt comes) after each kind of end, and giving
// the terminal back when setting its modes is interrupted or fails.
#include <signal.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/runtime.h"
#include "platform/console/keyboard.h"
#include "platform/console/terminal.h"
#include "platform/console/video.h"
#include "platform/start/program.h"
#include "support/pty.h"
#include "support/seams/terminalfaults.h"
#include "support/tempdir.h"

namespace {

std::string Field(const std::string& word) { return word + std::string(20 - word.size(), ' '); }

// Nothing above the window's top row: the screen did not scroll.
void ExpectBlankAbove(const PtyProgram& run, int top) {
  for (int row = 0; row < top; ++row)
    EXPECT_EQ(run.RowText(row), std::string(run.Screen().Columns(), ' ')) << "row " << row;
}

struct TerminalRun : ::testing::Test {
  TempDir Root;
  std::string Dir = Root / "dict", Lists = Root / "lists", Record = Root / "record";

  void SetUp() override {
    MakeDirs(Dir);
    MakeDirs(Lists);
    MakeDirs(Record);
    WriteBytes(Dir + "/FR.DIO", std::string(40, 'x') + Field("summer") + Field("ete"));
    WriteBytes(Lists + "/francais.txt", "chat\r\nchien\r\n");
    WriteBytes(Lists + "/english.txt", "cat\r\ndog\r\n");
  }

  PtyOptions Options(int columns, int rows, std::vector<std::string> args = {}) const {
    PtyOptions o;
    o.Args = std::move(args);
    o.WorkDir = o.Args.empty() ? Lists : Dir;
    o.Columns = columns;
    o.Rows = rows;
    o.Env = {{"COMSPEC", BUILD_ROOT "/recordinterpreter"}, {"RECORD_DIR", Record}};
    return o;
  }

  // dioexport's chooser, whole, in its place (31, 6) to (49, 18), FR.DIO listed.
  static void ExpectChooser(PtyProgram& run) {
    ASSERT_TRUE(run.WaitForScreenText("FR.DIO")) << run.ScreenText();
    EXPECT_EQ(run.Cell(31, 6).CodePoint, U'╔');
    EXPECT_EQ(run.Cell(49, 18).CodePoint, U'╝');
    ExpectBlankAbove(run, 6);
    for (int row = 19; row < run.Screen().Rows(); ++row)
      EXPECT_EQ(run.RowText(row), std::string(run.Screen().Columns(), ' ')) << "row " << row;
  }

  // In a pairlists chooser of the lists folder (\.. on row 7, english.txt on
  // 8, francais.txt on 9), from the bar on \..: Down to `row`, then `enter`.
  static void PickRow(PtyProgram& run, int row, const char* enter) {
    ASSERT_TRUE(run.WaitForText(9, "francais.txt")) << run.ScreenText();
    PickChooserRow(run, row, enter);
  }

  static void ExpectCursorAt(const PtyProgram& run, int row) {
    EXPECT_EQ(run.CursorColumn(), 0) << run.ScreenText();
    EXPECT_EQ(run.CursorRow(), row) << run.ScreenText();
  }
};

TEST_F(TerminalRun, ChooserAndNameBoxFitEightyByTwentyFourAndLarger) {
  for (auto [columns, rows] : {std::pair{80, 24}, {120, 40}}) {
    SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
    {
      PtyProgram run(BUILD_ROOT "/dioexport", Options(columns, rows, {"0", "40"}));
      ExpectChooser(run);
      run.Type("\x1b");
      ASSERT_TRUE(run.WaitForExit());
      EXPECT_EQ(run.ExitCode(), 0);
      ExpectCursorAt(run, 19);
    }
    {
      // pairlists: \.. on row 7, english.txt on 8, francais.txt on 9.
      PtyProgram run(BUILD_ROOT "/pairlists", Options(columns, rows));
      PickRow(run, 9, "\r");
      // The second chooser starts afresh.
      ASSERT_TRUE(run.WaitUntil([&] { return run.Cell(34, 9).Attribute() == 0x1F; }))
          << run.ScreenText();
      PickRow(run, 8, "\r");
      ASSERT_TRUE(run.WaitForText(12, "Output filename (without extension) : "))
          << run.ScreenText();
      EXPECT_EQ(run.Cell(10, 10).CodePoint, U'╔');
      EXPECT_EQ(run.Cell(69, 14).CodePoint, U'╝');
      ExpectBlankAbove(run, 10);
      run.Type("out\r");
      ASSERT_TRUE(run.WaitForExit());
      EXPECT_EQ(run.ExitCode(), 0);
      EXPECT_EQ(ReadBytes(Record + "/args"), "/C\nCalcpack\nout.dat\nout.89s\nmain\n");
      ExpectCursorAt(run, 15);  // under the name box
    }
  }
}

// Started in a terminal smaller than 80 x 24: refused, with the way to run
// without one.
TEST_F(TerminalRun, TooSmallAtTheStartNamesTheScriptForm) {
  for (const char* name : {"dioexport", "pairlists"}) {
    const std::string program = name;
    PtyProgram run(BUILD_ROOT "/" + program,
                   Options(79, 24,
                           program == "dioexport" ? std::vector<std::string>{"0", "40"}
                                                  : std::vector<std::string>{}));
    ASSERT_TRUE(run.WaitForExit());
    EXPECT_EQ(run.ExitCode(), 1);
    EXPECT_EQ(run.Output(), program +
                                ": needs a terminal of 80 x 24 or more; this one is 79 x 24.\r\n" +
                                program +
                                ": name the files on the command line to run without a terminal "
                                "(see '" +
                                program + " --help')\r\n");
  }
}

// Smaller than 80 x 24 while the chooser is up: one line says so and nothing
// of the window is left; big enough again, the whole window is back, with
// the step of the bar taken meanwhile.
TEST_F(TerminalRun, ResizeRoundTripRedrawsTheChooser) {
  PtyProgram run(BUILD_ROOT "/dioexport", Options(80, 24, {"0", "40"}));
  ExpectChooser(run);
  for (auto [columns, rows] : {std::pair{79, 24}, {80, 23}}) {
    run.Resize(columns, rows);
    ASSERT_TRUE(run.WaitForText(0, "Make the terminal at least 80 x 24")) << run.ScreenText();
    EXPECT_EQ(run.ScreenText().find("╔"), std::string::npos) << run.ScreenText();
    run.Resize(80, 24);
    ASSERT_TRUE(run.WaitForCell(31, 6, U'╔')) << run.ScreenText();
  }
  run.Resize(60, 20);
  ASSERT_TRUE(run.WaitForText(0, "Make the terminal at least 80 x 24")) << run.ScreenText();
  run.Type("\x1b[B");
  run.Resize(100, 30);
  ASSERT_TRUE(run.WaitUntil([&] { return run.Cell(34, 8).Attribute() == 0x2F; }))
      << run.ScreenText();
  ExpectChooser(run);
  EXPECT_EQ(run.RowText(0), std::string(100, ' '));
  run.Type("\x1b");
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 0);
  ExpectCursorAt(run, 19);
}

// LF (Ctrl-J) is no Enter in the choosers and the name box, and a pasted
// CR LF is one Enter: were either an Enter, a chooser would open \.. and
// list the parent folder.
TEST_F(TerminalRun, LineFeedIsNotEnter) {
  PtyProgram run(BUILD_ROOT "/pairlists", Options(80, 25));
  ASSERT_TRUE(run.WaitForText(9, "francais.txt")) << run.ScreenText();
  run.Type("\n");
  PickRow(run, 9, "\r\n");
  ASSERT_TRUE(run.WaitUntil([&] { return run.Cell(34, 9).Attribute() == 0x1F; }))
      << run.ScreenText();
  PickRow(run, 8, "\n\r\n");
  ASSERT_TRUE(run.WaitForText(12, "Output filename (without extension) : ")) << run.ScreenText();
  run.Type("o\nut\r\n");
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 0);
  EXPECT_EQ(ReadBytes(Record + "/args"), "/C\nCalcpack\nout.dat\nout.89s\nmain\n");
  EXPECT_NE(ReadBytes(Record + "/copy.dat").find("|chat:cat|chien:dog"), std::string::npos);
}

// Each kind of end of dioexport on an 80 x 24 terminal, its chooser on rows 6
// to 18: the cursor ends at column 1 of row 19 or under what was written
// there, never over the window.
struct EndCase {
  const char* Name;
  std::function<void(TerminalRun&, PtyOptions&)> Prepare;
  std::function<void(PtyProgram&)> End;  // with the chooser up
  int ExitCode;                          // 128 + n for signal n
  int TextRow;                           // where Text is, -1 none
  const char* Text;
  int CursorRow;
};

TEST_F(TerminalRun, WhereThePromptLandsAfterEachEnd) {
  const auto none = [](TerminalRun&, PtyOptions&) {};
  const auto enterOnFr = [](PtyProgram& run) {
    int row = 8;
    while (row < 17 && run.RowText(row).find("FR.DIO") == std::string::npos) ++row;
    PickChooserRow(run, row);
  };
  // clang-format off
  const EndCase cases[] = {
      {"Esc", none, [](PtyProgram& run) { run.Type("\x1b"); }, 0, -1, "", 19},
      // A packager that prints a line: the line under the window, the cursor under it.
      {"packager", [](TerminalRun&, PtyOptions& o) { o.Env[0].second = "/bin/echo"; }, enterOnFr, 0, 19,
       "/C Calcpack FR.dat FR.89s main", 20},
      // FR.dat cannot be created where a folder of that name is.
      {"runtime error", [](TerminalRun& t, PtyOptions&) { MakeDirs(t.Dir + "/FR.dat"); }, enterOnFr, 5, 19,
       "Runtime error 005 at ", 20},
      // "^C" where the cursor stood (the top-left corner), then under the window.
      {"Ctrl-Break", none, [](PtyProgram& run) { run.Type("\x03"); }, 255, 0, "^C", 19},
      {"SIGTERM", none, [](PtyProgram& run) { run.Signal(SIGTERM); }, 128 + SIGTERM, -1, "", 19},
      {"SIGHUP", none, [](PtyProgram& run) { run.Signal(SIGHUP); }, 128 + SIGHUP, -1, "", 19},
      {"SIGINT, the DOS Ctrl-C", none, [](PtyProgram& run) { run.Signal(SIGINT); }, 255, -1, "", 19},
  };
  // clang-format on
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.Name);
    PtyOptions o = Options(80, 24, {"0", "40"});
    c.Prepare(*this, o);
    PtyProgram run(BUILD_ROOT "/dioexport", o);
    ExpectChooser(run);
    c.End(run);
    ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
    EXPECT_EQ(run.ExitCode(), c.ExitCode);
    EXPECT_EQ(run.Cell(31, 6).CodePoint, U'╔') << run.ScreenText();  // the window stays
    if (c.TextRow >= 0) {
      EXPECT_EQ(run.RowText(c.TextRow).find(c.Text), 0u) << run.ScreenText();
    }
    // Lines written after the report (an explanation) may push the cursor lower.
    EXPECT_EQ(run.CursorColumn(), 0) << run.ScreenText();
    if (c.TextRow > 0) {
      EXPECT_GE(run.CursorRow(), c.CursorRow) << run.ScreenText();
    } else {
      EXPECT_EQ(run.CursorRow(), c.CursorRow) << run.ScreenText();
    }
    EXPECT_TRUE(SameModes(run.ModesNow(), run.ModesAtStart())) << DescribeModes(run.ModesNow());
    if (::testing::Test::HasFailure()) break;
  }
}

// A program body run in the pseudo-terminal through the runtime, with the
// next restores of the terminal's modes made to fail.
int RunWithFailingRestores(int error, int count, void (*body)()) {
  TerminalFailModeRestores(error, count);
  char name[] = "terminaltest";
  char* argv[] = {name, nullptr};
  return RunProgram(1, argv, 65536, body);
}

void DrawAndEnd() {
  ClearScreen();
  VideoMemory[0] = 'x';
  VideoFlush();
  EndProgram(0);
}

TEST(GivingTheTerminalBack, RetriedWhileInterrupted) {
  PtyProgram run([] { return RunWithFailingRestores(EINTR, 3, DrawAndEnd); });
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 0);
  EXPECT_TRUE(SameModes(run.ModesNow(), run.ModesAtStart())) << DescribeModes(run.ModesNow());
  EXPECT_EQ(run.Output().find("could not restore"), std::string::npos) << run.ScreenText();
}

TEST(GivingTheTerminalBack, FailureIsSaidAndEndsNonZero) {
  struct Case {
    void (*Body)();
    int ExitCode;
  };
  for (Case c : {Case{DrawAndEnd, 1},
                 // An end that failed already keeps its own code.
                 Case{[] {
                        ClearScreen();
                        RuntimeError(2, Place::current());
                      },
                      2}}) {
    PtyProgram run([c] { return RunWithFailingRestores(EIO, 1, c.Body); });
    ASSERT_TRUE(run.WaitForExit());
    EXPECT_EQ(run.ExitCode(), c.ExitCode);
    EXPECT_NE(run.ScreenText().find("could not restore the terminal's modes (error " +
                                    std::to_string(EIO) + ")"),
              std::string::npos)
        << run.ScreenText();
  }
}

// A read or a write of the terminal that fails ends the program with exit
// code 1 and a line that says so, the terminal given back; not silently as a
// hang-up.
TEST(TerminalFailure, EndsWithALineSayingSo) {
  struct Case {
    bool Reads;
    const char* Line;
  };
  for (Case c : {Case{false, ": could not write to the terminal (error 5: "},
                 Case{true, ": could not read the terminal (error 5: "}}) {
    SCOPED_TRACE(c.Reads ? "read" : "write");
    PtyProgram run([c] {
      char name[] = "terminaltest";
      char* argv[] = {name, nullptr};
      void (*body)() = +[] {
        ClearScreen();
        VideoMemory[2 * 80 * 2] = 'x';
        VideoFlush();
        TerminalFailNext(false, EIO);
        VideoMemory[2 * 80 * 2 + 2] = 'y';
        VideoFlush();
      };
      if (c.Reads)
        body = +[] {
          ClearScreen();
          VideoMemory[2 * 80 * 2] = 'x';
          TerminalFailNext(true, EIO);
          ReadKey();
        };
      return RunProgram(1, argv, 65536, body);
    });
    ASSERT_TRUE(run.WaitForText(2, "x")) << run.ScreenText();
    if (c.Reads) run.Type("a");
    ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
    EXPECT_EQ(run.ExitCode(), 1);
    EXPECT_NE(run.ScreenText().find(c.Line), std::string::npos) << run.ScreenText();
    EXPECT_EQ(run.RowText(2).substr(0, 2), "x ");  // nothing drawn after the failure
    EXPECT_TRUE(SameModes(run.ModesNow(), run.ModesAtStart())) << DescribeModes(run.ModesNow());
  }
}

}  // namespace
