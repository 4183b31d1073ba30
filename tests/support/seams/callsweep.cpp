#include "support/seams/callsweep.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "platform/syscalls.h"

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

struct Sweep {
  bool Armed = false;
  int HostErrno = 0;
  int Skip = 0;
  const char* Fired = nullptr;
  SysCalls Next;
  bool Installed = false;
};
Sweep S;

// Whether this call, which can meet the errors `applies`, is the one to fail;
// errno is then set.
bool Hit(const char* entry, unsigned applies) {
  if (!S.Armed || !(applies & Bit(S.HostErrno))) return false;
  if (S.Skip-- > 0) return false;
  S.Armed = false;
  S.Fired = entry;
  errno = S.HostErrno;
  return true;
}

bool Stream(int fd) { return fd >= 0 && fd <= 2; }

int Open(const char* path, int flags, mode_t mode) {
  const unsigned applies = Eio | Eacces | Eintr | ((flags & O_CREAT) ? unsigned(Enospc) : 0u);
  if (std::strcmp(path, "/dev/tty") != 0 && Hit("open", applies)) return -1;
  return S.Next.Open(path, flags, mode);
}
ssize_t Read(int fd, void* bytes, std::size_t n) {
  if (!Stream(fd) && Hit("read", Eio | Eintr)) return -1;
  return S.Next.Read(fd, bytes, n);
}
ssize_t Write(int fd, const void* bytes, std::size_t n) {
  if (!Stream(fd) && Hit("write", Eio | Enospc | Eintr)) return -1;
  return S.Next.Write(fd, bytes, n);
}
int Stat(const char* path, struct stat* st) {
  return Hit("stat", Eio | Eacces) ? -1 : S.Next.Stat(path, st);
}
int Lstat(const char* path, struct stat* st) {
  return Hit("lstat", Eio | Eacces) ? -1 : S.Next.Lstat(path, st);
}
int Fstat(int fd, struct stat* st) {
  return !Stream(fd) && Hit("fstat", Eio | Eintr) ? -1 : S.Next.Fstat(fd, st);
}
int Fstatat(int dirFd, const char* name, struct stat* st, int flags) {
  return Hit("fstatat", Eio | Eacces) ? -1 : S.Next.Fstatat(dirFd, name, st, flags);
}
int Flock(int fd, int operation) {
  return Hit("flock", Enolck | Eintr) ? -1 : S.Next.Flock(fd, operation);
}
int Ftruncate(int fd, off_t length) {
  return Hit("ftruncate", Eio | Eintr) ? -1 : S.Next.Ftruncate(fd, length);
}
int Fsync(int fd) { return Hit("fsync", Eio | Enospc | Eintr) ? -1 : S.Next.Fsync(fd); }
int Fchmod(int fd, mode_t mode) {
  return Hit("fchmod", Eio | Eintr) ? -1 : S.Next.Fchmod(fd, mode);
}
int Unlink(const char* path) { return Hit("unlink", Eio | Eacces) ? -1 : S.Next.Unlink(path); }
int Rename(const char* from, const char* to) {
  return Hit("rename", Eio | Eacces | Enospc) ? -1 : S.Next.Rename(from, to);
}
int Mkostemp(char* pattern, int flags) {
  return Hit("mkostemp", Eio | Eacces | Enospc | Eintr) ? -1 : S.Next.Mkostemp(pattern, flags);
}
DIR* Opendir(const char* path) {
  return Hit("opendir", Eio | Eacces) ? nullptr : S.Next.Opendir(path);
}
struct dirent* Readdir(DIR* dir) {
  return Hit("readdir", Eio) ? nullptr : S.Next.Readdir(dir);
}
int Close(int fd) {
  const bool failing = !Stream(fd) && Hit("close", Eio | Eintr);
  const int e = errno;
  const int r = S.Next.Close(fd);
  if (failing && r == 0) return errno = e, -1;
  return r;
}
pid_t Waitpid(pid_t pid, int* status, int options) {
  return Hit("waitpid", Eintr) ? -1 : S.Next.Waitpid(pid, status, options);
}

void Install() {
  if (S.Installed) return;
  S.Installed = true;
  S.Next = Sys;
  Sys.Open = Open;
  Sys.Read = Read;
  Sys.Write = Write;
  Sys.Stat = Stat;
  Sys.Lstat = Lstat;
  Sys.Fstat = Fstat;
  Sys.Fstatat = Fstatat;
  Sys.Flock = Flock;
  Sys.Ftruncate = Ftruncate;
  Sys.Fsync = Fsync;
  Sys.Fchmod = Fchmod;
  Sys.Unlink = Unlink;
  Sys.Rename = Rename;
  Sys.Mkostemp = Mkostemp;
  Sys.Opendir = Opendir;
  Sys.Readdir = Readdir;
  Sys.Close = Close;
  Sys.Waitpid = Waitpid;
}

}  // namespace

void SweepFailCall(int hostErrno, int n) {
  Install();
  S.Armed = true;
  S.HostErrno = hostErrno;
  S.Skip = n;
  S.Fired = nullptr;
}

bool SweepFired(std::string& entry) {
  entry = S.Fired ? S.Fired : "";
  return S.Fired != nullptr;
}

void SweepOff() {
  S.Armed = false;
  S.Fired = nullptr;
}
