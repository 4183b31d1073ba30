#include "platform/start/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/base/codepage.h"
#include "platform/base/runtime.h"
#include "platform/base/syscalls.h"
#include "platform/console/terminal.h"
#include "platform/console/video.h"

extern char** environ;

namespace {

Text CommandTailText;

// Host text inside: its code page 437 form, or the bytes as they are when it
// has none.
Text FromHost(const std::string& host) {
  std::string cp437;
  if (Utf8ToCp437(host, cp437)) return Text(cp437);
  return Text(host);
}

bool IsSlashC(const std::string& word) {
  return word.size() == 2 && word[0] == '/' && (word[1] == 'C' || word[1] == 'c');
}

// Starts argv[0] (found on PATH when it holds no slash) with default signal
// handling and the program's environment, and waits for it. Exec itself
// gives the child the default action of every signal this program catches;
// only the ones it ignores while the child runs (SIGINT and SIGQUIT) would
// stay ignored, so those alone are reset. A signal this program was started
// with ignored stays so, as a shell hands it on.
ChildResult SpawnAndWait(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  ChildResult result;
  pid_t pid;
  int err = Sys.PosixSpawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (err != 0) return result;

  result.Started = true;
  int status = 0;
  pid_t waited;
  do {
    waited = Sys.Waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  // A failed wait (ECHILD when SIGCHLD is ignored and the child was reaped
  // behind our back) says nothing about how the child ended.
  if (waited != pid) return result;
  result.Ended = true;
  if (WIFEXITED(status)) result.Status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
  if (result.Signal) result.Status = 128 + result.Signal;
  return result;
}

}  // namespace

void SetCommandTail(const std::vector<std::string>& args) {
  std::string tail;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) tail += ' ';
    tail += args[i];
  }
  CommandTailText = FromHost(tail);
}

Text CommandTail() { return CommandTailText; }

Text EnvironmentValue(const char* name) {
  const char* value = Sys.Getenv(name);
  return value ? FromHost(value) : Text();
}

ChildResult RunInterpreter(const Text& program, const std::vector<Text>& commandWords) {
  std::vector<std::string> words;
  for (const Text& word : commandWords) words.push_back(Cp437ToUtf8(word.Str()));
  return RunInterpreter(program, words);
}

ChildResult RunInterpreter(const Text& program, const std::vector<std::string>& words) {
  std::vector<std::string> run;
  if (!program.empty()) {
    run.push_back(Cp437ToUtf8(program.Str()));
    run.insert(run.end(), words.begin(), words.end());
  } else if (words.size() >= 2 && IsSlashC(words[0])) {
    // Our own interpreter: "/C name words..." runs the named command.
    run.assign(words.begin() + 1, words.end());
  } else {
    return ChildResult{};
  }

  if (RunsWithoutScreen()) {
    // As system(3) does: the child alone takes a Ctrl-C meant for both; the
    // caller learns of it from the child's end.
    struct sigaction ignore, oldInt, oldQuit;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    Sys.Sigaction(SIGINT, &ignore, &oldInt);
    Sys.Sigaction(SIGQUIT, &ignore, &oldQuit);
    ChildResult result = SpawnAndWait(run);
    Sys.Sigaction(SIGINT, &oldInt, nullptr);
    Sys.Sigaction(SIGQUIT, &oldQuit, nullptr);
    return result;
  }
  VideoFlush();
  VideoParkCursor();
  TerminalRelease();
  TerminalSignalsSetAside();
  ChildResult result = SpawnAndWait(run);
  TerminalTakeOver();
  // The child wrote at the terminal's cursor, as console output does.
  VideoConsoleMovedCursor();
  TerminalSignalsInstall();
  return result;
}
