// The table of host calls: every POSIX call that the host layer and Calcpack
// make goes through one entry of Sys, a plain record of function pointers
// that starts out holding the host's own functions. A test stands in for the
// host by putting a function of its own in an entry and putting the host's
// back from SysDefaults() afterwards; the product itself never changes an
// entry, and no product function holds a branch for tests.
//
// Out of the table's reach, made directly:
// - the locale and the terminal's codeset: setlocale, nl_langinfo, and
//   iconv_open, iconv and iconv_close (charset.cpp);
// - what only fills in memory of our own: the signal sets (sigemptyset,
//   sigaddset, sigfillset) and the packager's spawn attributes
//   (posix_spawnattr_*), and environ, handed to it as it stands;
// - malloc_trim after a large folder read gives its pages back;
// - the C and C++ streams: the flush at the end (std::fflush) and the
//   std::ostream that Calcpack writes its lines to;
// - the process's own end (_exit), which nothing can stand in for;
// - whatever the libraries a run loads make inside themselves (glib,
//   SQLite, zlib, zstd, expat).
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
#include <type_traits>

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

// The table walked entry by entry, in its order, each by the name of the
// host function it stands for (ioctl is its TIOCGWINSZ, renameat2 its
// rename between two names of the working folder): f(entry, name, slot),
// where entry is SysEntry<N> for the N-th, so that whoever walks it may
// make something of each entry's own type, and slot the entry itself, to
// read or to replace. A test that stands in for host calls finds them here
// by name instead of naming the fields one by one.
template <int N>
using SysEntry = std::integral_constant<int, N>;
constexpr int SysEntryCount = 46;
template <class F>
void ForEachSysCall(SysCalls& calls, F&& f) {
  f(SysEntry<0>{}, "open", calls.Open);
  f(SysEntry<1>{}, "close", calls.Close);
  f(SysEntry<2>{}, "read", calls.Read);
  f(SysEntry<3>{}, "write", calls.Write);
  f(SysEntry<4>{}, "lseek", calls.Lseek);
  f(SysEntry<5>{}, "stat", calls.Stat);
  f(SysEntry<6>{}, "lstat", calls.Lstat);
  f(SysEntry<7>{}, "fstat", calls.Fstat);
  f(SysEntry<8>{}, "fstatat", calls.Fstatat);
  f(SysEntry<9>{}, "fcntl", calls.Fcntl);
  f(SysEntry<10>{}, "flock", calls.Flock);
  f(SysEntry<11>{}, "fsync", calls.Fsync);
  f(SysEntry<12>{}, "fchmod", calls.Fchmod);
  f(SysEntry<13>{}, "unlink", calls.Unlink);
  f(SysEntry<14>{}, "rename", calls.Rename);
  f(SysEntry<15>{}, "renameat2", calls.RenameFlags);
  f(SysEntry<16>{}, "linkat", calls.Linkat);
  f(SysEntry<17>{}, "mkostemp", calls.Mkostemp);
  f(SysEntry<18>{}, "umask", calls.Umask);
  f(SysEntry<19>{}, "opendir", calls.Opendir);
  f(SysEntry<20>{}, "readdir", calls.Readdir);
  f(SysEntry<21>{}, "closedir", calls.Closedir);
  f(SysEntry<22>{}, "dirfd", calls.Dirfd);
  f(SysEntry<23>{}, "chdir", calls.Chdir);
  f(SysEntry<24>{}, "getcwd", calls.Getcwd);
  f(SysEntry<25>{}, "ioctl", calls.WindowSize);
  f(SysEntry<26>{}, "tcgetattr", calls.Tcgetattr);
  f(SysEntry<27>{}, "tcsetattr", calls.Tcsetattr);
  f(SysEntry<28>{}, "tcflush", calls.Tcflush);
  f(SysEntry<29>{}, "poll", calls.Poll);
  f(SysEntry<30>{}, "ppoll", calls.Ppoll);
  f(SysEntry<31>{}, "clock_gettime", calls.ClockGettime);
  f(SysEntry<32>{}, "time", calls.Time);
  f(SysEntry<33>{}, "getenv", calls.Getenv);
  f(SysEntry<34>{}, "geteuid", calls.Geteuid);
  f(SysEntry<35>{}, "posix_spawnp", calls.PosixSpawnp);
  f(SysEntry<36>{}, "waitpid", calls.Waitpid);
  f(SysEntry<37>{}, "kill", calls.Kill);
  f(SysEntry<38>{}, "sigaction", calls.Sigaction);
  f(SysEntry<39>{}, "sigprocmask", calls.Sigprocmask);
  f(SysEntry<40>{}, "sigaltstack", calls.Sigaltstack);
  f(SysEntry<41>{}, "raise", calls.Raise);
  f(SysEntry<42>{}, "readlink", calls.Readlink);
  f(SysEntry<43>{}, "dlopen", calls.Dlopen);
  f(SysEntry<44>{}, "dlsym", calls.Dlsym);
  f(SysEntry<45>{}, "dlerror", calls.Dlerror);
}
static_assert(sizeof(SysCalls) == SysEntryCount * sizeof(void (*)()),
              "every entry of the table is walked by ForEachSysCall");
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
