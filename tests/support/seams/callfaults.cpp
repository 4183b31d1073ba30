#include "support/seams/callfaults.h"

#include <cerrno>

#include "platform/syscalls.h"

namespace {

struct CallFaults {
  bool Active = false;
  int HostErrno = 0;
  int Skip = 0;
  const char* Fired = nullptr;
  SysCalls Next;
  bool Installed = false;
};
CallFaults Faults;

// Whether this call is the one to fail; errno is then set.
bool Failing(const char* name) {
  if (!Faults.Active) return false;
  if (Faults.Skip-- > 0) return false;
  Faults.Active = false;
  Faults.Fired = name;
  errno = Faults.HostErrno;
  return true;
}

bool Standard(int fd) { return fd >= 0 && fd <= 2; }

int Open(const char* path, int flags, mode_t mode) {
  return Failing("open") ? -1 : Faults.Next.Open(path, flags, mode);
}
ssize_t Read(int fd, void* bytes, std::size_t n) {
  return !Standard(fd) && Failing("read") ? -1 : Faults.Next.Read(fd, bytes, n);
}
ssize_t Write(int fd, const void* bytes, std::size_t n) {
  return !Standard(fd) && Failing("write") ? -1 : Faults.Next.Write(fd, bytes, n);
}
int Close(int fd) {
  const bool failing = !Standard(fd) && Failing("close");
  const int e = errno;
  const int r = Faults.Next.Close(fd);
  return failing && r == 0 ? (errno = e, -1) : r;
}
off_t Lseek(int fd, off_t offset, int whence) {
  return Failing("lseek") ? -1 : Faults.Next.Lseek(fd, offset, whence);
}
int Stat(const char* path, struct stat* st) {
  return Failing("stat") ? -1 : Faults.Next.Stat(path, st);
}
int Lstat(const char* path, struct stat* st) {
  return Failing("lstat") ? -1 : Faults.Next.Lstat(path, st);
}
int Fstat(int fd, struct stat* st) { return Failing("fstat") ? -1 : Faults.Next.Fstat(fd, st); }
int Fstatat(int dirFd, const char* name, struct stat* st, int flags) {
  return Failing("fstatat") ? -1 : Faults.Next.Fstatat(dirFd, name, st, flags);
}
int Fcntl(int fd, int command, int argument) {
  return Failing("fcntl") ? -1 : Faults.Next.Fcntl(fd, command, argument);
}
int Flock(int fd, int operation) {
  return Failing("flock") ? -1 : Faults.Next.Flock(fd, operation);
}
int Ftruncate(int fd, off_t length) {
  return Failing("ftruncate") ? -1 : Faults.Next.Ftruncate(fd, length);
}
int Fsync(int fd) { return Failing("fsync") ? -1 : Faults.Next.Fsync(fd); }
int Fchmod(int fd, mode_t mode) { return Failing("fchmod") ? -1 : Faults.Next.Fchmod(fd, mode); }
int Unlink(const char* path) { return Failing("unlink") ? -1 : Faults.Next.Unlink(path); }
int Rename(const char* from, const char* to) {
  return Failing("rename") ? -1 : Faults.Next.Rename(from, to);
}
int Mkostemp(char* pattern, int flags) {
  return Failing("mkostemp") ? -1 : Faults.Next.Mkostemp(pattern, flags);
}
DIR* Opendir(const char* path) { return Failing("opendir") ? nullptr : Faults.Next.Opendir(path); }
struct dirent* Readdir(DIR* dir) {
  return Failing("readdir") ? nullptr : Faults.Next.Readdir(dir);
}
int Closedir(DIR* dir) {
  const bool failing = Failing("closedir");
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
  Sys.Mkostemp = Mkostemp;
  Sys.Opendir = Opendir;
  Sys.Readdir = Readdir;
  Sys.Closedir = Closedir;
}

}  // namespace

void FailAnyHostCall(int hostErrno, int skip) {
  Install();
  Faults.Active = true;
  Faults.HostErrno = hostErrno;
  Faults.Skip = skip < 0 ? 0 : skip;
  Faults.Fired = nullptr;
}

const char* FailedHostCall() { return Faults.Fired; }

void ClearHostCallFailure() {
  Faults.Active = false;
  Faults.Fired = nullptr;
}
