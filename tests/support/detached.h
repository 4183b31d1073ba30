// A built program run as a script runs it: in a session of its own (so it has
// no controlling terminal), standard input /dev/null or a pipe fed with given
// bytes, standard output and error read back whole.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct DetachedOptions {
  std::string WorkDir;     // empty: the test's own
  std::string StdoutFile;  // empty: standard output into a pipe read back
  std::vector<std::pair<std::string, std::string>> Env;  // set on top of ours
  std::vector<std::string> Unset;
  bool PipeStdin = false;  // standard input a pipe that carries StdinBytes
  std::string StdinBytes;
};

struct Detached {
  int ExitCode = -1;  // -1 when a signal ended it
  int Signal = 0;     // the signal that ended it
  std::string Out, Err;
};

// ASAN_OPTIONS for a program run under ptrace (strace), where a sanitizer
// build's leak check cannot run: the options given, the leak check off.
std::string AsanOptionsUnderPtrace();

Detached RunWithoutTerminal(const std::string& path, const std::vector<std::string>& args,
                            const DetachedOptions& options = {});
