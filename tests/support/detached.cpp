#include "support/detached.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

extern char** environ;

namespace {

std::string ReadToEnd(int fd) {
  std::string all;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
    all.append(buf, static_cast<std::size_t>(n));
  close(fd);
  return all;
}

// Our environment with the options' changes.
std::vector<std::string> Environment(const DetachedOptions& options) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e), name = entry.substr(0, entry.find('='));
    bool dropped = false;
    for (const std::string& u : options.Unset) dropped = dropped || u == name;
    for (const auto& [n, v] : options.Env) dropped = dropped || n == name;
    if (!dropped) env.push_back(entry);
  }
  for (const auto& [n, v] : options.Env) env.push_back(n + "=" + v);
  return env;
}

}  // namespace

std::string AsanOptionsUnderPtrace() {
  const char* given = getenv("ASAN_OPTIONS");
  return std::string(given && *given ? std::string(given) + ":" : "") + "detect_leaks=0";
}

Detached RunWithoutTerminal(const std::string& path, const std::vector<std::string>& args,
                            const DetachedOptions& options) {
  int out[2], err[2], in[2] = {-1, -1};
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  if (options.PipeStdin) {
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    // A program that ends before it read its input must not end the test.
    signal(SIGPIPE, SIG_IGN);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.PipeStdin) posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!options.StdoutFile.empty())
    posix_spawn_file_actions_addopen(&actions, 1, options.StdoutFile.c_str(), O_WRONLY, 0);
  else posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  if (!options.WorkDir.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.WorkDir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env = Environment(options);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid;
  Detached run;
  EXPECT_EQ(posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(out[1]);
  close(err[1]);
  // Fed from a thread of its own, so that a program that writes before it
  // reads its input never waits on us.
  std::thread feeder;
  if (options.PipeStdin) {
    close(in[0]);
    feeder = std::thread([fd = in[1], bytes = options.StdinBytes] {
      for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      close(fd);
    });
  }
  run.Out = ReadToEnd(out[0]);
  run.Err = ReadToEnd(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (feeder.joinable()) feeder.join();
  if (WIFEXITED(status)) run.ExitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.Signal = WTERMSIG(status);
  return run;
}
