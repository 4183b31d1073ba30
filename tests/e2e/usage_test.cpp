// Help, version and refused arguments of both programs: answered before the
// terminal is opened, so they work without one (a pipe, a script) and leave a
// terminal they are started in untouched.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/pty.h"

extern char** environ;

namespace {

struct Detached {
  int ExitCode = -1;
  std::string Out, Err;
};

std::string ReadToEnd(int fd) {
  std::string all;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
    all.append(buf, static_cast<std::size_t>(n));
  close(fd);
  return all;
}

// Runs a program in a session of its own (so it has no controlling terminal),
// standard input /dev/null, standard output and error into pipes.
Detached RunWithoutTerminal(const std::string& path, const std::vector<std::string>& args) {
  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  Detached run;
  EXPECT_EQ(posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(out[1]);
  close(err[1]);
  run.Out = ReadToEnd(out[0]);
  run.Err = ReadToEnd(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.ExitCode = WEXITSTATUS(status);
  return run;
}

std::string Program(const char* name) { return std::string(BUILD_ROOT) + "/" + name; }

TEST(Usage, HelpAndVersionNeedNoTerminal) {
  for (const char* name : {"dioexport", "pairlists"}) {
    for (const char* option : {"--help", "-h"}) {
      Detached run = RunWithoutTerminal(Program(name), {option});
      EXPECT_EQ(run.ExitCode, 0) << name << " " << option << ": " << run.Err;
      EXPECT_EQ(run.Err, "") << name;
      EXPECT_EQ(run.Out.rfind(std::string("usage: ") + name, 0), 0u) << run.Out;
      for (const char* topic : {"Enter", "Esc", "COMSPEC", "Calcpack", ".89s", "--version"})
        EXPECT_NE(run.Out.find(topic), std::string::npos) << name << " help lacks " << topic;
    }
    Detached version = RunWithoutTerminal(Program(name), {"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_EQ(version.Out, std::string(name) + " " CALCTOOLS_VERSION "\n");
  }
  Detached help = RunWithoutTerminal(Program("dioexport"), {"--help"});
  EXPECT_EQ(help.Out.rfind("usage: dioexport HEADER-OFFSET RECORD-SIZE\n", 0), 0u);
  EXPECT_NE(help.Out.find("'$28'"), std::string::npos) << "the $ form is shown quoted";
}

TEST(Usage, BadArgumentsAreRefusedWithoutATerminal) {
  Detached run = RunWithoutTerminal(Program("dioexport"), {"abc", "40"});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(
      run.Err,
      "dioexport: the header offset (first argument) 'abc' is not a number in decimal (40) or $ "
      "hexadecimal ($28), with an optional sign, within 32 bits\n"
      "usage: dioexport HEADER-OFFSET RECORD-SIZE\n");
}

// In a terminal: nothing but the text reaches it, and its modes stay.
TEST(Usage, TerminalIsLeftUntouched) {
  struct Case {
    const char* Name;
    std::vector<std::string> Args;
    int Code;
    std::string Starts;
  } cases[] = {
      {"dioexport", {"--help"}, 0, "usage: dioexport HEADER-OFFSET RECORD-SIZE\r\n"},
      {"pairlists", {"-h"}, 0, "usage: pairlists\r\n"},
      {"dioexport", {"0"}, 2, "dioexport: needs two arguments"},
      {"dioexport", {"0", "40", "7"}, 2, "dioexport: needs two arguments"},
  };
  for (const Case& c : cases) {
    PtyOptions o;
    o.Args = c.Args;
    PtyProgram run(Program(c.Name), o);
    ASSERT_TRUE(run.WaitForExit());
    EXPECT_EQ(run.ExitCode(), c.Code) << c.Name;
    EXPECT_EQ(run.Output().rfind(c.Starts, 0), 0u) << run.Output();
    EXPECT_EQ(run.Output().find('\x1b'), std::string::npos) << "no sequence reaches the terminal";
    EXPECT_TRUE(SameModes(run.ModesAtStart(), run.ModesNow())) << DescribeModes(run.ModesNow());
  }
}

}  // namespace
