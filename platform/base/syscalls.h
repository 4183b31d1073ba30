// The table of host calls: every POSIX call that the host layer and Calcpack
// make goes through one entry of Sys, a plain record of function pointers
// that starts out holding the host's own functions. A test stands in for the
// host by putting a function of its own in an entry and putting the host's
// back from SysDefaults() afterwards; the product itself never changes an
// entry, and no product function holds a branch for tests.
//
// Out of the table's reach: the calls libticonv makes inside itself, the
// standard C++ streams Calcpack writes its lines to, and the process's own
// end (_exit), which nothing can stand in for.
//
// The entries are read from signal handlers too (writes, the terminal's
// modes, the signal calls), so an entry is changed only while no handler of
// ours is installed, or when the function put there is itself safe in one.
#pragma once
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>
#include <time.h>

#include <cerrno>
#include <cstddef>

struct SysCalls {
  // Files and folders.
  int (*Open)(const char* path, int flags, mode_t mode);
  int (*Close)(int fd);
  ssize_t (*Read)(int fd, void* bytes, std::size_t n);
  ssize_t (*Write)(int fd, const void* bytes, std::size_t n);
  off_t (*Lseek)(int fd, off_t offset, int whence);
  int (*Stat)(const char* path, struct stat* st);
  int (*Lstat)(const char* path, struct stat* st);
  int (*Fstat)(int fd, struct stat* st);
  int (*Fstatat)(int dirFd, const char* name, struct stat* st, int flags);
  // fcntl with an int argument (F_GETFL, F_SETFL, F_GETFD, F_DUPFD_CLOEXEC).
  int (*Fcntl)(int fd, int command, int argument);
  int (*Flock)(int fd, int operation);
  int (*Ftruncate)(int fd, off_t length);
  int (*Fsync)(int fd);
  int (*Fchmod)(int fd, mode_t mode);
  int (*Unlink)(const char* path);
  int (*Rename)(const char* from, const char* to);
  // renameat2 from and to the working directory: RENAME_EXCHANGE swaps two
  // names, RENAME_NOREPLACE fails where the new name is taken.
  int (*RenameFlags)(const char* from, const char* to, unsigned flags);
  int (*Linkat)(int fromDir, const char* from, int toDir, const char* to, int flags);
  int (*Mkostemp)(char* pattern, int flags);
  mode_t (*Umask)(mode_t mask);
  DIR* (*Opendir)(const char* path);
  struct dirent* (*Readdir)(DIR* dir);
  int (*Closedir)(DIR* dir);
  int (*Dirfd)(DIR* dir);
  int (*Chdir)(const char* path);
  char* (*Getcwd)(char* buffer, std::size_t size);
  // The terminal.
  int (*WindowSize)(int fd, struct winsize* size);  // ioctl TIOCGWINSZ
  int (*Tcgetattr)(int fd, struct termios* modes);
  int (*Tcsetattr)(int fd, int when, const struct termios* modes);
  int (*Tcflush)(int fd, int queue);
  int (*Poll)(struct pollfd* fds, nfds_t n, int timeoutMs);
  int (*Ppoll)(struct pollfd* fds, nfds_t n, const struct timespec* timeout, const sigset_t* mask);
  // The process: the clock, the environment, children and signals.
  int (*ClockGettime)(clockid_t clock, struct timespec* now);
  time_t (*Time)(time_t* now);
  char* (*Getenv)(const char* name);
  uid_t (*Geteuid)();
  int (*PosixSpawnp)(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                     const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]);
  pid_t (*Waitpid)(pid_t pid, int* status, int options);
  int (*Kill)(pid_t pid, int sig);
  int (*Sigaction)(int sig, const struct sigaction* action, struct sigaction* old);
  int (*Sigprocmask)(int how, const sigset_t* set, sigset_t* old);
  int (*Sigaltstack)(const stack_t* stack, stack_t* old);
  int (*Raise)(int sig);
  ssize_t (*Readlink)(const char* path, char* bytes, std::size_t size);
  // The parts of a program loaded when a run needs them.
  void* (*Dlopen)(const char* path, int flags);
  void* (*Dlsym)(void* library, const char* symbol);
  char* (*Dlerror)();
};

// The calls every run makes.
extern SysCalls Sys;
// The host's own functions, as Sys holds them at start.
const SysCalls& SysDefaults();

// A host call made again while a signal interrupts it (-1 with EINTR): its
// last answer. Never for close, which has closed the descriptor all the same.
template <class Call>
auto RetriedOnSignal(Call call) {
  auto r = call();
  while (r < 0 && errno == EINTR) r = call();
  return r;
}
