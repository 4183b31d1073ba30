#include "support/seams/filefaults.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "platform/base/syscalls.h"

namespace {

struct PendingFailure {
  bool Active = false;
  int HostErrno = 0;
  int Skip = 0;
};

struct FileFaults {
  PendingFailure Kinds[7], Any;
  bool Fired = false;
  FileCall FiredCall = FileCall::Create;
  // A failure the next lock of a locked create meets.
  int AtLock = 0;
  // The descriptors the file services opened, with their paths: only their
  // calls are file calls.
  std::map<int, std::string> Open;
  SysCalls Next;
  bool Installed = false;
};
FileFaults Faults;

bool Take(PendingFailure& p, int& hostErrno) {
  if (!p.Active) return false;
  if (p.Skip > 0) {
    --p.Skip;
    return false;
  }
  p.Active = false;
  hostErrno = p.HostErrno;
  return true;
}

// Whether this call is the one to fail; its host error is then in hostErrno.
bool Failing(FileCall call, int& hostErrno) {
  if (!Take(Faults.Kinds[static_cast<int>(call)], hostErrno) && !Take(Faults.Any, hostErrno))
    return false;
  Faults.Fired = true;
  Faults.FiredCall = call;
  return true;
}

bool Ours(int fd) { return Faults.Open.count(fd) > 0; }

int Open(const char* path, int flags, mode_t mode) {
  // The terminal is no file of the file services.
  if (std::strcmp(path, "/dev/tty") == 0) return Faults.Next.Open(path, flags, mode);
  int e;
  const bool creates = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
  if (Failing(creates ? FileCall::Create : FileCall::Open, e)) return errno = e, -1;
  int fd = Faults.Next.Open(path, flags, mode);
  if (fd >= 0) Faults.Open[fd] = path;
  return fd;
}

ssize_t Read(int fd, void* bytes, std::size_t n) {
  int e;
  if (Ours(fd) && Failing(FileCall::Read, e)) return errno = e, -1;
  return Faults.Next.Read(fd, bytes, n);
}

ssize_t Write(int fd, const void* bytes, std::size_t n) {
  int e;
  if (Ours(fd) && Failing(FileCall::Write, e)) return e == 0 ? 0 : (errno = e, -1);
  return Faults.Next.Write(fd, bytes, n);
}

off_t Lseek(int fd, off_t offset, int whence) {
  int e;
  if (Ours(fd) && Failing(FileCall::Seek, e)) return errno = e, -1;
  return Faults.Next.Lseek(fd, offset, whence);
}

int Close(int fd) {
  int e;
  const bool failing = Ours(fd) && Failing(FileCall::Close, e);
  Faults.Open.erase(fd);
  int r = Faults.Next.Close(fd);
  if (failing && r == 0) return errno = e, -1;
  return r;
}

int Unlink(const char* path) {
  int e;
  if (Failing(FileCall::Erase, e)) return errno = e, -1;
  return Faults.Next.Unlink(path);
}

int Flock(int fd, int operation) {
  if (Faults.AtLock && (operation & LOCK_EX)) {
    const int e = Faults.AtLock;
    Faults.AtLock = 0;
    Faults.Fired = true;
    Faults.FiredCall = FileCall::Create;
    if (e == EWOULDBLOCK) return errno = e, -1;
    // Another run erases the file just before this one locks it.
    auto it = Faults.Open.find(fd);
    if (it != Faults.Open.end()) Faults.Next.Unlink(it->second.c_str());
  }
  return Faults.Next.Flock(fd, operation);
}

void Install() {
  if (Faults.Installed) return;
  Faults.Installed = true;
  Faults.Next = Sys;
  Sys.Open = Open;
  Sys.Read = Read;
  Sys.Write = Write;
  Sys.Lseek = Lseek;
  Sys.Close = Close;
  Sys.Unlink = Unlink;
  Sys.Flock = Flock;
}

}  // namespace

void FailFileCall(FileCall call, int hostErrno, int skip) {
  Install();
  if (call == FileCall::Create && (hostErrno == EWOULDBLOCK || hostErrno == ENOENT)) {
    Faults.AtLock = hostErrno;
    return;
  }
  Faults.Kinds[static_cast<int>(call)] = PendingFailure{true, hostErrno, skip < 0 ? 0 : skip};
}

void FailAnyFileCall(int hostErrno, int skip) {
  Install();
  Faults.Any = PendingFailure{true, hostErrno, skip < 0 ? 0 : skip};
}

bool InjectedFailureFired(FileCall& call) {
  call = Faults.FiredCall;
  return Faults.Fired;
}

void ClearFileFailures() {
  Install();
  for (PendingFailure& p : Faults.Kinds) p = PendingFailure();
  Faults.Any = PendingFailure();
  Faults.AtLock = 0;
  Faults.Fired = false;
}
