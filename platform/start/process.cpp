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

// The signals that, reaching this program while the child runs, are passed
// on to it; the child's pid while it runs, and the last of them that came.
constexpr int PassedOn[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t RunningChild = 0;
volatile sig_atomic_t ReachedSignal = 0;

void PassOn(int sig) {
  const int saved = errno;
  ReachedSignal = sig;
  if (RunningChild > 0) Sys.Kill(RunningChild, sig);
  errno = saved;
}

sigset_t PassedOnSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : PassedOn) sigaddset(&set, sig);
  return set;
}

// While it lives, each signal of PassedOn that this program does not ignore
// is passed on to the child (once RunningChild is set), and the handling
// there was comes back at its end. They are held off until the child's pid is
// known, so that none comes between the start and the pid.
struct PassingOn {
  struct sigaction Before[3];
  bool Installed[3] = {false, false, false};
  sigset_t OldMask;
  explicit PassingOn(bool evenIgnored) {
    sigset_t set = PassedOnSet();
    Sys.Sigprocmask(SIG_BLOCK, &set, &OldMask);
    ReachedSignal = 0;
    struct sigaction ours;
    std::memset(&ours, 0, sizeof ours);
    ours.sa_handler = PassOn;
    ours.sa_mask = set;
    for (int i = 0; i < 3; ++i) {
      if (Sys.Sigaction(PassedOn[i], nullptr, &Before[i]) != 0) continue;
      if (Before[i].sa_handler == SIG_IGN && !evenIgnored) continue;
      Installed[i] = Sys.Sigaction(PassedOn[i], &ours, nullptr) == 0;
    }
  }
  // The child runs: what comes now reaches it.
  void Started(pid_t pid) {
    RunningChild = pid;
    sigset_t set = PassedOnSet();
    Sys.Sigprocmask(SIG_UNBLOCK, &set, nullptr);
  }
  ~PassingOn() {
    sigset_t set = PassedOnSet();
    Sys.Sigprocmask(SIG_BLOCK, &set, nullptr);
    RunningChild = 0;
    for (int i = 0; i < 3; ++i)
      if (Installed[i]) Sys.Sigaction(PassedOn[i], &Before[i], nullptr);
    Sys.Sigprocmask(SIG_SETMASK, &OldMask, nullptr);
  }
};

bool IsSlashC(const std::string& word) {
  return word.size() == 2 && word[0] == '/' && (word[1] == 'C' || word[1] == 'c');
}

// Starts argv[0] (found on PATH when it holds no slash) with default signal
// handling and the program's environment, and waits for it. Exec itself
// gives the child the default action of every signal this program catches;
// only the ones it ignores while the child runs (SIGINT and SIGQUIT) would
// stay ignored, so those alone are reset. A signal this program was started
// with ignored stays so, as a shell hands it on.
// INT, TERM and HUP that reach this program meanwhile are passed on to the
// child, and the result names the last of them (evenIgnored: also those
// that this program ignores now).
ChildResult SpawnAndWait(const std::vector<std::string>& words, bool evenIgnored) {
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
  PassingOn passing(evenIgnored);
  pid_t pid;
  int err = Sys.PosixSpawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (err != 0) return result;
  passing.Started(pid);

  result.Started = true;
  int status = 0;
  pid_t waited;
  do {
    waited = Sys.Waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  result.Reached = ReachedSignal;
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
    // As system(3) does for SIGQUIT: the child alone takes it. A signal this
    // program was started with ignored is not passed on.
    struct sigaction ignore, oldQuit;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    Sys.Sigaction(SIGQUIT, &ignore, &oldQuit);
    ChildResult result = SpawnAndWait(run, false);
    Sys.Sigaction(SIGQUIT, &oldQuit, nullptr);
    return result;
  }
  VideoFlush();
  VideoParkCursor();
  TerminalRelease();
  TerminalSignalsSetAside();
  // The screen forms catch every ending signal, so each is passed on.
  ChildResult result = SpawnAndWait(run, true);
  TerminalTakeOver();
  // The child wrote at the terminal's cursor, as console output does.
  VideoConsoleMovedCursor();
  TerminalSignalsInstall();
  return result;
}

[[noreturn]] void EndAsSignalled(int sig) {
  // The screen forms' handler gives the terminal back, then ends.
  if (!RunsWithoutScreen()) Sys.Raise(sig);
  EndBySignal(sig);
}
