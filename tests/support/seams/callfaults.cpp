#include "support/seams/callfaults.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/base/syscalls.h"

namespace {

// The host errors a call can meet, as bits.
enum : unsigned { Eio = 1, Eacces = 2, Enospc = 4, Eintr = 8, Enolck = 16 };

unsigned Bit(int hostErrno) {
  switch (hostErrno) {
    case EIO: return Eio;
    case EACCES: return Eacces;
    case ENOSPC: return Enospc;
    case EINTR: return Eintr;
    case ENOLCK: return Enolck;
    default: return 0;
  }
}

struct CallFaults {
  bool Active = false;
  bool WhereItApplies = false;
  int HostErrno = 0;
  int Skip = 0;
  const char* Fired = nullptr;
  SysCalls Next;
  bool Installed = false;
};
CallFaults Faults;

// Whether this call, which can meet the host errors `applies`, is the one to
// fail; errno is then set.
bool Failing(const char* name, unsigned applies) {
  if (!Faults.Active) return false;
  if (Faults.WhereItApplies && !(applies & Bit(Faults.HostErrno))) return false;
  if (Faults.Skip-- > 0) return false;
  Faults.Active = false;
  Faults.Fired = name;
  errno = Faults.HostErrno;
  return true;
}

bool Standard(int fd) { return fd >= 0 && fd <= 2; }

int Open(const char* path, int flags, mode_t mode) {
  const bool creates = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
  return Failing("open", Eio | Eacces | Eintr | (creates ? unsigned(Enospc) : 0u))
             ? -1
             : Faults.Next.Open(path, flags, mode);
}
ssize_t Read(int fd, void* bytes, std::size_t n) {
  return !Standard(fd) && Failing("read", Eio | Eintr) ? -1 : Faults.Next.Read(fd, bytes, n);
}
ssize_t Write(int fd, const void* bytes, std::size_t n) {
  return !Standard(fd) && Failing("write", Eio | Enospc | Eintr) ? -1
                                                                 : Faults.Next.Write(fd, bytes, n);
}
int Close(int fd) {
  const bool failing = !Standard(fd) && Failing("close", Eio | Eintr);
  const int e = errno;
  const int r = Faults.Next.Close(fd);
  return failing && r == 0 ? (errno = e, -1) : r;
}
off_t Lseek(int fd, off_t offset, int whence) {
  return Failing("lseek", Eio) ? -1 : Faults.Next.Lseek(fd, offset, whence);
}
int Stat(const char* path, struct stat* st) {
  return Failing("stat", Eio | Eacces) ? -1 : Faults.Next.Stat(path, st);
}
int Lstat(const char* path, struct stat* st) {
  return Failing("lstat", Eio | Eacces) ? -1 : Faults.Next.Lstat(path, st);
}
int Fstat(int fd, struct stat* st) {
  return Failing("fstat", Eio | Eintr) ? -1 : Faults.Next.Fstat(fd, st);
}
int Fstatat(int dirFd, const char* name, struct stat* st, int flags) {
  return Failing("fstatat", Eio | Eacces) ? -1 : Faults.Next.Fstatat(dirFd, name, st, flags);
}
int Fcntl(int fd, int command, int argument) {
  return Failing("fcntl", 0) ? -1 : Faults.Next.Fcntl(fd, command, argument);
}
int Flock(int fd, int operation) {
  return Failing("flock", Enolck | Eintr) ? -1 : Faults.Next.Flock(fd, operation);
}
int Ftruncate(int fd, off_t length) {
  return Failing("ftruncate", Eio | Eintr) ? -1 : Faults.Next.Ftruncate(fd, length);
}
int Fsync(int fd) { return Failing("fsync", Eio | Enospc | Eintr) ? -1 : Faults.Next.Fsync(fd); }
int Fchmod(int fd, mode_t mode) {
  return Failing("fchmod", Eio | Eintr) ? -1 : Faults.Next.Fchmod(fd, mode);
}
int Unlink(const char* path) {
  return Failing("unlink", Eio | Eacces) ? -1 : Faults.Next.Unlink(path);
}
int Rename(const char* from, const char* to) {
  return Failing("rename", Eio | Eacces | Enospc) ? -1 : Faults.Next.Rename(from, to);
}
int RenameFlags(const char* from, const char* to, unsigned flags) {
  return Failing("renameat2", Eio | Eacces | Enospc) ? -1
                                                     : Faults.Next.RenameFlags(from, to, flags);
}
int Linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  return Failing("linkat", Eio | Eacces | Enospc | Eintr)
             ? -1
             : Faults.Next.Linkat(fromDir, from, toDir, to, flags);
}
int Mkostemp(char* pattern, int flags) {
  return Failing("mkostemp", Eio | Eacces | Enospc | Eintr) ? -1
                                                            : Faults.Next.Mkostemp(pattern, flags);
}
DIR* Opendir(const char* path) {
  return Failing("opendir", Eio | Eacces) ? nullptr : Faults.Next.Opendir(path);
}
struct dirent* Readdir(DIR* dir) {
  return Failing("readdir", Eio) ? nullptr : Faults.Next.Readdir(dir);
}
int Closedir(DIR* dir) {
  const bool failing = Failing("closedir", 0);
  const int e = errno;
  const int r = Faults.Next.Closedir(dir);
  return failing && r == 0 ? (errno = e, -1) : r;
}

void Install() {
  if (Faults.Installed) return;
  Faults.Installed = true;
  Faults.Next = Sys;
  Sys.Open = Open;
  Sys.Read = Read;
  Sys.Write = Write;
  Sys.Close = Close;
  Sys.Lseek = Lseek;
  Sys.Stat = Stat;
  Sys.Lstat = Lstat;
  Sys.Fstat = Fstat;
  Sys.Fstatat = Fstatat;
  Sys.Fcntl = Fcntl;
  Sys.Flock = Flock;
  Sys.Ftruncate = Ftruncate;
  Sys.Fsync = Fsync;
  Sys.Fchmod = Fchmod;
  Sys.Unlink = Unlink;
  Sys.Rename = Rename;
  Sys.RenameFlags = RenameFlags;
  Sys.Linkat = Linkat;
  Sys.Mkostemp = Mkostemp;
  Sys.Opendir = Opendir;
  Sys.Readdir = Readdir;
  Sys.Closedir = Closedir;
}

}  // namespace

void FailAnyHostCall(int hostErrno, int skip, bool whereItApplies) {
  Install();
  Faults.Active = true;
  Faults.WhereItApplies = whereItApplies;
  Faults.HostErrno = hostErrno;
  Faults.Skip = skip < 0 ? 0 : skip;
  Faults.Fired = nullptr;
}

const char* FailedHostCall() { return Faults.Fired; }

void ClearHostCallFailure() {
  Faults.Active = false;
  Faults.Fired = nullptr;
}
