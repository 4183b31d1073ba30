#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace {

// The failure hook: one pending failure per kind of call.
struct PendingFailure {
  bool Active = false;
  int HostErrno = 0;
  int Skip = 0;
};
PendingFailure Pending[7], AnyCall;
// Whether a failure fired, and on which kind of call the last one did.
bool Fired = false;
FileCall FiredCall = FileCall::Create;

// The handles the running program has open: a process's end closes them,
// and a program run in-process must leave none behind either.
std::vector<FileHandle> OpenHandles;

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

// True when this call is the one a test chose to fail; its host error is
// then in hostErrno.
bool InjectedFailure(FileCall call, int& hostErrno) {
  if (!Take(Pending[static_cast<int>(call)], hostErrno) && !Take(AnyCall, hostErrno)) return false;
  Fired = true;
  FiredCall = call;
  return true;
}

void CheckInjected(FileCall call, Place at) {
  int e;
  if (InjectedFailure(call, e)) RuntimeError(DosErrorFromErrno(e), at);
}

// The same for a call on a name: the report names the file.
void CheckInjectedOn(FileCall call, const Text& name, Place at) {
  int e;
  if (InjectedFailure(call, e))
    RuntimeErrorOn(DosErrorFromErrno(e), FullDosPath(DosNameField(name)), "", at);
}

// A failed call on a named file: the report names its DOS and host names; a
// file named by its host path alone (name null) has only that.
[[noreturn]] void FailOn(int dosError, const Text* name, const std::string& host, Place at) {
  RuntimeErrorOn(dosError, name ? FullDosPath(DosNameField(*name)) : Text(), host, at);
}
[[noreturn]] void FailOn(int dosError, const Text& name, const std::string& host, Place at) {
  FailOn(dosError, &name, host, at);
}

// The same for an injected failure on a host path.
void CheckInjectedOnHost(FileCall call, const std::string& host, Place at) {
  int e;
  if (InjectedFailure(call, e)) RuntimeErrorOn(DosErrorFromErrno(e), Text(), host, at);
}

bool IsReadOnlyFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

// The host error of a call on a resolved path: a missing file whose folder has
// gone as well is a missing directory on the way.
int PathError(int hostErrno, const std::string& hostPath) {
  if (hostErrno == ENOENT) {
    std::size_t slash = hostPath.rfind('/');
    std::string folder = slash == 0 ? "/" : hostPath.substr(0, slash);
    struct stat st;
    if (slash != std::string::npos && (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
      hostErrno = ENOTDIR;
  }
  return DosErrorFromErrno(hostErrno);
}

// Opens a host file without blocking (a FIFO or a device may wait for ever on
// open or read) and keeps it only when it is a regular file: anything else is
// access denied, as no DOS file is anything but a file. The handle blocks
// again afterwards, as every handle of ours does.
int OpenRegular(const Text* name, const std::string& host, int flags, Place at) {
  int fd = open(host.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) FailOn(PathError(errno, host), name, host, at);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    FailOn(5, name, host, at);
  }
  int status = fcntl(fd, F_GETFL);
  if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    int e = errno;
    close(fd);
    FailOn(DosErrorFromErrno(e), name, host, at);
  }
  OpenHandles.push_back(fd);
  return fd;
}

// Create and open once the host path is known: a folder, anything but a
// regular file, and a read-only file written to are access denied.
FileHandle CreateOn(const Text* name, const std::string& host, Place at) {
  struct stat st;
  if (stat(host.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || IsReadOnlyFile(st)))
    FailOn(5, name, host, at);
  return OpenRegular(name, host, O_RDWR | O_CREAT | O_TRUNC, at);
}

FileHandle OpenOn(const Text* name, const std::string& host, FileAccess access, Place at) {
  struct stat st;
  if (stat(host.c_str(), &st) == 0 &&
      (!S_ISREG(st.st_mode) || (access == FileAccess::ReadWrite && IsReadOnlyFile(st))))
    FailOn(5, name, host, at);
  return OpenRegular(name, host, access == FileAccess::ReadWrite ? O_RDWR : O_RDONLY, at);
}

void EraseOn(const Text* name, const std::string& host, Place at) {
  struct stat st;
  if (lstat(host.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || IsReadOnlyFile(st)))
    FailOn(5, name, host, at);
  if (unlink(host.c_str()) != 0) FailOn(PathError(errno, host), name, host, at);
}

// The name field resolved to a host path; a failure ends the program.
std::string HostName(const Text& name, int emptyError, Place at, bool exactLast = false) {
  Text field = DosNameField(name);
  if (field.empty()) FailOn(emptyError, name, "", at);
  unsigned char last = field[field.size() - 1];
  if (last == '\\' || last == '/' || last == ':') FailOn(emptyError, name, "", at);
  std::string host;
  if (int r = ResolveDosPath(field, host, exactLast)) FailOn(r, name, "", at);
  return host;
}

}  // namespace

Text DosCallText(const Text& text) {
  Text field = text;
  for (std::size_t i = 0; i < field.size(); ++i)
    if (field[i] == 0) {
      field.Truncate(i);
      break;
    }
  return field;
}

Text DosNameField(const Text& name) {
  Text field = DosCallText(name);
  while (!field.empty() && field[field.size() - 1] == ' ') field.DropLast();
  return field;
}

void FailFileCall(FileCall call, int hostErrno, int skip) {
  Pending[static_cast<int>(call)] = PendingFailure{true, hostErrno, skip < 0 ? 0 : skip};
}

void FailAnyFileCall(int hostErrno, int skip) {
  AnyCall = PendingFailure{true, hostErrno, skip < 0 ? 0 : skip};
}

bool InjectedFailureFired(FileCall& call) {
  call = FiredCall;
  return Fired;
}

void FilesCloseLeftOpen() {
  for (FileHandle handle : OpenHandles) close(handle);
  OpenHandles.clear();
}

void ClearFileFailures() {
  for (auto& p : Pending) p = PendingFailure();
  AnyCall = PendingFailure();
  Fired = false;
}

FileHandle FileCreate(const Text& name, Place at) {
  CheckInjectedOn(FileCall::Create, name, at);
  // DOS makes no file whose name holds a wildcard.
  Text field = DosNameField(name);
  for (std::size_t i = field.size();
       i > 0 && field[i - 1] != '\\' && field[i - 1] != '/' && field[i - 1] != ':'; --i)
    if (field[i - 1] == '*' || field[i - 1] == '?') FailOn(3, name, "", at);
  // A new file gets exactly the name given, never another file's that only
  // matches it by case or alias.
  return CreateOn(&name, HostName(name, 3, at, true), at);
}

FileHandle FileCreateHost(const std::string& path, Place at) {
  CheckInjectedOnHost(FileCall::Create, path, at);
  if (path.empty()) FailOn(3, nullptr, path, at);
  return CreateOn(nullptr, path, at);
}

FileHandle FileOpen(const Text& name, FileAccess access, Place at) {
  CheckInjectedOn(FileCall::Open, name, at);
  return OpenOn(&name, HostName(name, 2, at), access, at);
}

FileHandle FileOpenHost(const std::string& path, FileAccess access, Place at) {
  CheckInjectedOnHost(FileCall::Open, path, at);
  if (path.empty()) FailOn(2, nullptr, path, at);
  return OpenOn(nullptr, path, access, at);
}

std::uint16_t FileRead(FileHandle handle, void* buffer, std::uint16_t count, Place at) {
  CheckInjected(FileCall::Read, at);
  ssize_t n;
  do n = read(handle, buffer, count);
  while (n < 0 && errno == EINTR);
  if (n < 0) RuntimeError(DosErrorFromErrno(errno), at);
  return static_cast<std::uint16_t>(n);
}

void FileWrite(FileHandle handle, const void* bytes, std::uint16_t count, Place at) {
  int e;
  if (InjectedFailure(FileCall::Write, e)) RuntimeError(e == 0 ? 101 : DosErrorFromErrno(e), at);
  ssize_t n;
  do n = write(handle, bytes, count);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    // A handle that is open but not for writing: access denied, as on DOS.
    int e = errno;
    if (e == EBADF && fcntl(handle, F_GETFD) != -1) e = EACCES;
    RuntimeError(DosErrorFromErrno(e), at);
  }
  if (n < count) RuntimeError(101, at);
}

void FileSeek(FileHandle handle, std::uint32_t position, Place at) {
  CheckInjected(FileCall::Seek, at);
  if (lseek(handle, static_cast<off_t>(position), SEEK_SET) < 0)
    RuntimeError(DosErrorFromErrno(errno), at);
}

void FileClose(FileHandle handle, Place at) {
  CheckInjected(FileCall::Close, at);
  std::erase(OpenHandles, handle);
  // On Linux the handle is gone after EINTR as well.
  if (close(handle) != 0 && errno != EINTR) RuntimeError(DosErrorFromErrno(errno), at);
}

void FileErase(const Text& name, Place at) {
  CheckInjectedOn(FileCall::Erase, name, at);
  EraseOn(&name, HostName(name, 2, at), at);
}

void FileEraseHost(const std::string& path, Place at) {
  CheckInjectedOnHost(FileCall::Erase, path, at);
  EraseOn(nullptr, path, at);
}

bool FileExistsHost(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}
