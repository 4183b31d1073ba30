#include "platform/base/syscalls.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Lambdas where the host's function is variadic, a macro, or of another
// exact type; the table is filled before any code runs (constant
// initialization), so even static initializers may call through it.
constexpr SysCalls HostFunctions = {
    [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    ::close,
    ::read,
    ::write,
    ::lseek,
    [](const char* path, struct stat* st) { return ::stat(path, st); },
    [](const char* path, struct stat* st) { return ::lstat(path, st); },
    [](int fd, struct stat* st) { return ::fstat(fd, st); },
    [](int dirFd, const char* name, struct stat* st, int flags) {
      return ::fstatat(dirFd, name, st, flags);
    },
    [](int fd, int command, int argument) { return ::fcntl(fd, command, argument); },
    ::flock,
    ::fsync,
    ::fchmod,
    ::unlink,
    ::rename,
    [](const char* from, const char* to, unsigned flags) {
      return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
    },
    ::linkat,
    ::mkostemp,
    ::umask,
    ::opendir,
    ::readdir,
    ::closedir,
    ::dirfd,
    ::chdir,
    ::getcwd,
    [](int fd, struct winsize* size) { return ::ioctl(fd, TIOCGWINSZ, size); },
    ::tcgetattr,
    ::tcsetattr,
    ::tcflush,
    ::poll,
    ::ppoll,
    ::clock_gettime,
    ::time,
    ::getenv,
    ::geteuid,
    ::posix_spawnp,
    ::waitpid,
    ::kill,
    ::sigaction,
    ::sigprocmask,
    ::sigaltstack,
    ::raise,
    ::readlink,
    ::dlopen,
    ::dlsym,
    ::dlerror,
};

}  // namespace

constinit SysCalls Sys = HostFunctions;

const SysCalls& SysDefaults() { return HostFunctions; }
