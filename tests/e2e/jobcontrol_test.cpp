// dioexport as a job of an interactive shell (bash and dash): stopped with
// Ctrl-Z or a SIGTSTP from outside, it gives the terminal back to the shell
// and takes it again on fg, the whole screen drawn anew and keys working at
// once; started in the background it waits, stopped, until fg.
#include <signal.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/pty.h"
#include "support/tempdir.h"

namespace {

std::string Field(const std::string& word) { return word + std::string(20 - word.size(), ' '); }

const char* const Shells[] = {"/bin/bash", "/bin/dash"};

struct JobRun : ::testing::Test {
  TempDir Root;
  std::string Dir = Root / "dict";

  void SetUp() override {
    MakeDirs(Dir);
    WriteBytes(Dir + "/FR.DIO", std::string(40, 'x') + Field("summer") + Field("ete"));
  }

  PtyOptions ShellOptions(const std::string& shell) const {
    PtyOptions o;
    if (shell.find("bash") != std::string::npos) o.Args = {"--norc", "--noprofile"};
    o.Args.push_back("-i");
    o.WorkDir = Dir;
    o.Rows = 24;
    o.Env = {{"PS1", "$ "}, {"HISTFILE", "/dev/null"}};
    o.Unset = {"ENV", "PROMPT_COMMAND"};
    return o;
  }

  // The pid of the shell's one child (the job), or -1.
  static pid_t Job(const PtyProgram& shell) {
    std::ifstream children("/proc/" + std::to_string(shell.Pid()) + "/task/" +
                           std::to_string(shell.Pid()) + "/children");
    pid_t pid = -1;
    children >> pid;
    return pid;
  }

  // Waits for a state of the job, which may change without output: the
  // output is pumped in short slices.
  static bool WaitForJob(PtyProgram& run, const std::function<bool()>& cond) {
    for (int slice = 0; slice < 1000; ++slice)
      if (run.WaitUntil(cond, 10)) return true;
    return false;
  }

  // The job is stopped (state T in its stat line).
  static bool JobStopped(const PtyProgram& shell) {
    pid_t job = Job(shell);
    if (job <= 0) return false;
    std::ifstream stat("/proc/" + std::to_string(job) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
  }

  static bool ChooserShown(const PtyProgram& run) {
    return run.Cell(31, 6).CodePoint == U'╔' && run.Cell(49, 18).CodePoint == U'╝' &&
           run.RowText(8).find("FR.DIO") != std::string::npos;
  }

  // Typed at the prompt: "echo ab''cd" shows as typed (the shell's echo) and
  // gives "abcd".
  static void ExpectShellAnswers(PtyProgram& run) {
    // Typed only once the shell's prompt stands at the cursor: typed before
    // it, the terminal's echo would come out on the line of the shell's news.
    ASSERT_TRUE(run.WaitUntil([&] {
      return run.CursorColumn() == 2 && run.RowText(run.CursorRow()).rfind("$ ", 0) == 0;
    })) << run.ScreenText();
    run.Type("echo ab''cd\r");
    EXPECT_TRUE(run.WaitForScreenText("echo ab''cd")) << run.ScreenText();
    EXPECT_TRUE(run.WaitUntil([&] {
      for (int row = 0; row < run.Screen().Rows(); ++row)
        if (run.RowText(row).rfind("abcd", 0) == 0) return true;
      return false;
    })) << run.ScreenText();
  }

  // fg brings the chooser back whole, and the first Down moves its bar.
  static void ExpectBackOnFg(PtyProgram& run) {
    run.Type("fg\r");
    ASSERT_TRUE(run.WaitUntil([&] { return ChooserShown(run); })) << run.ScreenText();
    run.Type("\x1b[B");
    ASSERT_TRUE(run.WaitUntil([&] { return run.Cell(34, 8).Attribute() == 0x2F; }))
        << run.ScreenText();
  }

  static void EndShell(PtyProgram& run) {
    run.Type("\x1b");  // the chooser's Esc ends dioexport
    ASSERT_TRUE(WaitForJob(run, [&] { return Job(run) < 0; })) << run.ScreenText();
    run.Type("exit\r");
    ASSERT_TRUE(run.WaitForExit()) << run.ScreenText();
  }
};

TEST_F(JobRun, StoppedAndBroughtBack) {
  struct Stop {
    const char* Name;
    bool Typed;  // Ctrl-Z at the terminal, otherwise SIGTSTP from outside
  };
  for (const char* shell : Shells) {
    for (Stop stop : {Stop{"Ctrl-Z", true}, Stop{"SIGTSTP", false}}) {
      SCOPED_TRACE(std::string(shell) + ", " + stop.Name);
      PtyProgram run(shell, ShellOptions(shell));
      ASSERT_TRUE(run.WaitForScreenText("$ ")) << run.ScreenText();
      run.Type(BUILD_ROOT "/dioexport 0 40\r");
      ASSERT_TRUE(run.WaitUntil([&] { return ChooserShown(run); })) << run.ScreenText();
      if (stop.Typed) {
        run.Type("\x1a");
      } else {
        ASSERT_GT(Job(run), 0);
        kill(Job(run), SIGTSTP);
      }
      ASSERT_TRUE(run.WaitForScreenText("Stopped")) << run.ScreenText();
      // The shell's words come under the window, which stays as it was.
      EXPECT_EQ(run.Cell(31, 6).CodePoint, U'╔') << run.ScreenText();
      EXPECT_TRUE(run.Screen().CursorVisible());
      ExpectShellAnswers(run);
      ExpectBackOnFg(run);
      EndShell(run);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST_F(JobRun, StartedInTheBackgroundWaitsForFg) {
  for (const char* shell : Shells) {
    SCOPED_TRACE(shell);
    PtyProgram run(shell, ShellOptions(shell));
    ASSERT_TRUE(run.WaitForScreenText("$ ")) << run.ScreenText();
    run.Type(BUILD_ROOT "/dioexport 0 40 &\r");
    ASSERT_TRUE(WaitForJob(run, [&] { return JobStopped(run); })) << run.ScreenText();
    run.Type("\r");  // the shell tells of the stop at its next prompt
    ASSERT_TRUE(run.WaitForScreenText("Stopped")) << run.ScreenText();
    // Nothing of it was drawn, and the shell's terminal is as the shell set it.
    EXPECT_EQ(run.ScreenText().find("╔"), std::string::npos) << run.ScreenText();
    ExpectShellAnswers(run);
    ExpectBackOnFg(run);
    EndShell(run);
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
