#include "platform/dosfs/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "cmdline/quoting.h"
#include "platform/base/codepage.h"
#include "platform/base/hostfolder.h"
#include "platform/base/syscalls.h"
#include "platform/base/wholeinput.h"
#include "platform/dosfs/paths.h"

namespace {

// The names of every open handle, for the report of a failed call on it.
struct HandleNames {
  bool Open = false;
  Text Dos;
  std::string Host;
};
std::vector<HandleNames> Names;

// A file named by its host path alone (name null) has no DOS name.
void KeepNames(FileHandle handle, const Text* name, const std::string& host) {
  if (handle < 0) return;
  if (static_cast<std::size_t>(handle) >= Names.size()) Names.resize(handle + 1);
  Names[handle] = HandleNames{true, name ? FullDosPath(DosNameField(*name)) : Text(), host};
}

HandleNames NamesOf(FileHandle handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= Names.size()) return {};
  return Names[handle];
}

// A failed call on a handle: the report names its file when it has one.
[[noreturn]] void FailOnHandle(int dosError, const HandleNames& names, Place at) {
  if (names.Open) RuntimeErrorOn(dosError, names.Dos, names.Host, at);
  RuntimeError(dosError, at);
}

// A failed call on a named file: the report names its DOS and host names; a
// file named by its host path alone (name null) has only that.
[[noreturn]] void FailOn(int dosError, const Text* name, const std::string& host, Place at) {
  RuntimeErrorOn(dosError, name ? FullDosPath(DosNameField(*name)) : Text(), host, at);
}
[[noreturn]] void FailOn(int dosError, const Text& name, const std::string& host, Place at) {
  FailOn(dosError, &name, host, at);
}

// The host's open, tried again when a signal interrupted it.
int OpenHost(const std::string& host, int flags) {
  for (;;) {
    int fd = Sys.Open(host.c_str(), flags, 0666);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// A create never goes through a symbolic link: one planted under the name
// fails the open, which then says so.
int OpenWithoutLink(const std::string& host, int flags) {
  return OpenHost(host, flags | O_NOFOLLOW);
}

bool IsLink(const std::string& host) {
  struct stat st;
  return Sys.Lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The name as the user gave it: the DOS name in UTF-8, or the host path.
std::string GivenName(const Text* name, const std::string& host) {
  return name ? Cp437ToUtf8(DosNameField(*name).Str()) : host;
}

// A create refused because a symbolic link stands under the name: access
// denied, as for a read-only file, with words of its own; the link and what
// it points to stay as they are.
[[noreturn]] void LinkRefused(const Text* name, const std::string& host, Place at) {
  RuntimeErrorSaying(5, GivenName(name, host) + " is a symbolic link; nothing was written", at);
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
    if (slash != std::string::npos && (Sys.Stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
      hostErrno = ENOTDIR;
  }
  return DosErrorFromErrno(hostErrno);
}

// Opens a host file without blocking (a FIFO or a device may wait for ever on
// open or read) and keeps it only when it is a regular file: anything else is
// access denied, as no DOS file is anything but a file. The handle blocks
// again afterwards, as every handle of ours does.
int OpenRegular(const Text* name, const std::string& host, int flags, Place at) {
  int fd = (flags & O_CREAT) ? OpenWithoutLink(host, flags | O_NONBLOCK | O_CLOEXEC)
                             : OpenHost(host, flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    if (e == ELOOP && (flags & O_CREAT) && IsLink(host)) LinkRefused(name, host, at);
    FailOn(PathError(e, host), name, host, at);
  }
  auto fail = [&](int dosError) {
    Sys.Close(fd);
    FailOn(dosError, name, host, at);
  };
  struct stat st;
  if (RetriedOnSignal([&] { return Sys.Fstat(fd, &st); }) != 0) fail(DosErrorFromErrno(errno));
  if (!S_ISREG(st.st_mode)) fail(5);
  int status = Sys.Fcntl(fd, F_GETFL, 0);
  if (status == -1 || Sys.Fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
    fail(DosErrorFromErrno(errno));
  KeepNames(fd, name, host);
  return fd;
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

// Nothing may be made over a symbolic link, a folder, anything but a regular
// file, or a read-only file.
void CheckCreatable(const Text* name, const std::string& host, Place at) {
  struct stat st;
  if (Sys.Lstat(host.c_str(), &st) != 0) return;
  if (S_ISLNK(st.st_mode)) LinkRefused(name, host, at);
  if (!S_ISREG(st.st_mode) || IsReadOnlyFile(st)) FailOn(5, name, host, at);
}

// The host path a create makes: no wildcard in the last name, exactly the
// name given, and nothing there but a file that may be written.
std::string CreatePath(const Text& name, Place at) {
  // DOS makes no file whose name holds a wildcard.
  Text field = DosNameField(name);
  for (std::size_t i = field.size();
       i > 0 && field[i - 1] != '\\' && field[i - 1] != '/' && field[i - 1] != ':'; --i)
    if (field[i - 1] == '*' || field[i - 1] == '?') FailOn(3, name, "", at);
  // A new file gets exactly the name given, never another file's that only
  // matches it by case or alias.
  std::string host = HostName(name, 3, at, true);
  CheckCreatable(&name, host, at);
  return host;
}

// The same for a host path, made exactly as given.
std::string CreateHostPath(const std::string& path, Place at) {
  if (path.empty()) FailOn(3, nullptr, path, at);
  CheckCreatable(nullptr, path, at);
  return path;
}

// Open once the host path is known: anything but a regular file, and a
// read-only file opened for writing, are access denied; a folder says so.
FileHandle OpenOn(const Text* name, const std::string& host, FileAccess access, Place at) {
  struct stat st;
  const bool there = Sys.Stat(host.c_str(), &st) == 0;
  if (there && S_ISDIR(st.st_mode))
    RuntimeErrorSaying(5, FolderGivenAsFile(name ? Cp437ToUtf8(DosNameField(*name).Str()) : host),
                       at);
  if (there && (!S_ISREG(st.st_mode) || (access == FileAccess::ReadWrite && IsReadOnlyFile(st))))
    FailOn(5, name, host, at);
  return OpenRegular(name, host, access == FileAccess::ReadWrite ? O_RDWR : O_RDONLY, at);
}

void EraseOn(const Text* name, const std::string& host, Place at) {
  struct stat st;
  if (Sys.Lstat(host.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || IsReadOnlyFile(st)))
    FailOn(5, name, host, at);
  if (Sys.Unlink(host.c_str()) != 0) FailOn(PathError(errno, host), name, host, at);
}

// The descriptor that holds this run's lock, -1 when it holds none.
int LockHolder = -1;

// The locked file while it is being written: its handle until that is
// closed, its host path, and which file it is.
struct Unfinished {
  int Handle = -1;
  std::string Host;
  dev_t Dev = 0;
  ino_t Ino = 0;
};
Unfinished Writing;

// The host's close: a close that a signal interrupted has closed all the same
// (Linux lets the descriptor go at once), so it is never made again.
int CloseHost(int fd) {
  int r = Sys.Close(fd);
  return r != 0 && errno == EINTR ? 0 : r;
}

// An exclusive lock on the open file, taken without waiting: 0, or the host
// error (EWOULDBLOCK when another run holds it).
int LockHost(int fd) {
  int r;
  do r = Sys.Flock(fd, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  return r == 0 ? 0 : errno;
}

// Whether the open file is still the one the name leads to (the run that held
// it may have erased it between our open and our lock).
// 0 when it is, -1 when the name leads elsewhere or nowhere, or the host
// error of a stat that failed; held is then the open file's.
int StillNamed(int fd, const std::string& host, struct stat& held) {
  struct stat named;
  if (RetriedOnSignal([&] { return Sys.Fstat(fd, &held); }) != 0) return errno;
  if (Sys.Lstat(host.c_str(), &named) != 0) return errno == ENOENT ? -1 : errno;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino ? 0 : -1;
}

[[noreturn]] void InUse(const Text* name, const std::string& host, Place at) {
  RuntimeErrorSaying(32, GivenName(name, host) + " is in use by another run", at);
}

// The locked create of a host path already checked.
FileHandle CreateLockedOn(const Text* name, const std::string& host, Place at);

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

FileHandle FileCreate(const Text& name, Place at) {
  return OpenRegular(&name, CreatePath(name, at), O_RDWR | O_CREAT | O_TRUNC, at);
}

FileHandle FileCreateHost(const std::string& path, Place at) {
  return OpenRegular(nullptr, CreateHostPath(path, at), O_RDWR | O_CREAT | O_TRUNC, at);
}

FileHandle FileCreateLocked(const Text& name, Place at) {
  return CreateLockedOn(&name, CreatePath(name, at), at);
}

FileHandle FileCreateHostLocked(const std::string& path, Place at) {
  return CreateLockedOn(nullptr, CreateHostPath(path, at), at);
}

namespace {

// The folder a host path's last name is in, with its slash ("" for the
// working directory).
std::string FolderPart(const std::string& host) {
  std::size_t slash = host.rfind('/');
  return slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
}

[[noreturn]] void AlreadyThere(const Text* name, const std::string& host, Place at) {
  RuntimeErrorSaying(80,
                     QuotedName(GivenName(name, host)) +
                         " already exists; nothing was written (remove it, or choose another name)",
                     at);
}

// The answer for a name that something holds: a symbolic link, a folder,
// anything but a regular file or a read-only file are access denied as for
// any create; a file that another run holds locked is in use; any other file
// is the user's, and is never opened for writing. Returns only when the name
// has been freed meanwhile (the run that held it erased it).
void AnswerTakenName(const Text* name, const std::string& host, Place at) {
  struct stat st;
  if (Sys.Lstat(host.c_str(), &st) != 0) {
    if (errno == ENOENT) return;
    FailOn(PathError(errno, host), name, host, at);
  }
  if (S_ISLNK(st.st_mode)) LinkRefused(name, host, at);
  if (!S_ISREG(st.st_mode) || IsReadOnlyFile(st)) FailOn(5, name, host, at);
  // Read only, never followed and never waiting: the lock is all it asks.
  int fd = OpenHost(host, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return;
  if (fd < 0) AlreadyThere(name, host, at);
  const int locked = LockHost(fd);
  struct stat held;
  const int named = locked == 0 ? StillNamed(fd, host, held) : 0;
  CloseHost(fd);
  if (locked == EWOULDBLOCK) InUse(name, host, at);
  // A run erases its file before it lets the lock go: a file that is no
  // longer named was that run's, and the name is free.
  if (named < 0) return;
  AlreadyThere(name, host, at);
}

// The lock taken on a file this run made; on failure the file is closed,
// and removed when it has a name.
void LockMade(int fd, const std::string& named, const Text* name, const std::string& host,
              Place at) {
  const int e = LockHost(fd);
  if (e == 0) return;
  CloseHost(fd);
  if (!named.empty()) Sys.Unlink(named.c_str());
  if (e == ENOLCK)
    RuntimeErrorSaying(DosErrorFromErrno(e),
                       GivenName(name, host) +
                           " cannot be locked where it is (its file system has no locks); "
                           "nothing was written",
                       at);
  FailOn(DosErrorFromErrno(e), name, host, at);
}

// The locked file is this run's from now: its lock on a descriptor of its
// own, and the record of what it made.
FileHandle Hold(int fd, const Text* name, const std::string& host, Place at) {
  struct stat held;
  int holder = RetriedOnSignal([&] { return Sys.Fstat(fd, &held); }) == 0
                   ? Sys.Fcntl(fd, F_DUPFD_CLOEXEC, 0)
                   : -1;
  if (holder < 0) {
    const int e = errno;
    CloseHost(fd);
    Sys.Unlink(host.c_str());
    FailOn(DosErrorFromErrno(e), name, host, at);
  }
  LockHolder = holder;
  Writing = Unfinished{fd, host, held.st_dev, held.st_ino};
  KeepNames(fd, name, host);
  return fd;
}

// A file that could not be made: where the folder may not be written to, the
// explanation names the file, the folder and the way out.
[[noreturn]] void FailToCreate(int hostErrno, const Text* name, const std::string& host, Place at) {
  if (IsUnwritableFolderError(hostErrno))
    RuntimeErrorSaying(DosErrorFromErrno(hostErrno), CannotCreateText(host, hostErrno), at);
  FailOn(PathError(hostErrno, host), name, host, at);
}

// Where a file cannot be made without a name or linked to one (a FAT stick,
// no /proc): the name made where nothing is, then locked. Another run that
// looks in between finds it unlocked and answers that it exists.
FileHandle CreateExclusive(const Text* name, const std::string& host, Place at) {
  for (int attempt = 0;; ++attempt) {
    int fd = OpenHost(host, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      LockMade(fd, host, name, host, at);
      return Hold(fd, name, host, at);
    }
    if (errno != EEXIST) FailToCreate(errno, name, host, at);
    if (attempt == 3) InUse(name, host, at);
    AnswerTakenName(name, host, at);
  }
}

// Whether a file without a name cannot be made here, or linked to a name:
// the file system or the host lacks the means, not a fault of the folder.
bool NoNamelessFiles(int hostErrno) {
  return hostErrno == EOPNOTSUPP || hostErrno == EISDIR || hostErrno == EINVAL ||
         hostErrno == EPERM || hostErrno == ENOENT;
}

// The file is made without a name in the name's folder, locked, and only
// then linked to its name, which fails where anything has it: the file under
// the name is always this run's, complete with its lock, nothing that was
// there is ever opened for writing, and no end of the run (not even SIGKILL)
// leaves a file of its own under another name.
FileHandle CreateLockedOn(const Text* name, const std::string& host, Place at) {
  FileUnlock();
  const std::string folder = FolderPart(host).empty() ? "." : FolderPart(host);
  for (int attempt = 0;; ++attempt) {
    AnswerTakenName(name, host, at);
    int fd = OpenHost(folder, O_RDWR | O_TMPFILE | O_CLOEXEC);
    if (fd < 0 && NoNamelessFiles(errno) && errno != ENOENT) return CreateExclusive(name, host, at);
    if (fd < 0) FailToCreate(errno, name, host, at);
    LockMade(fd, "", name, host, at);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int linked = RetriedOnSignal([&] {
      return Sys.Linkat(AT_FDCWD, self.c_str(), AT_FDCWD, host.c_str(), AT_SYMLINK_FOLLOW);
    });
    if (linked == 0) return Hold(fd, name, host, at);
    const int e = errno;
    CloseHost(fd);
    if (NoNamelessFiles(e)) return CreateExclusive(name, host, at);
    if (e != EEXIST) FailToCreate(e, name, host, at);
    // Taken between the look and the link: answered at the loop's top, or
    // in use when it keeps coming back.
    if (attempt == 3) InUse(name, host, at);
  }
}

}  // namespace

void FileUnlock() {
  // Unlocked first: a handle of the same file left open by a run that ended
  // early would hold the lock on after the close.
  if (LockHolder >= 0) {
    Sys.Flock(LockHolder, LOCK_UN);
    CloseHost(LockHolder);
  }
  LockHolder = -1;
  Writing = Unfinished();
}

void FileEraseUnfinished() {
  struct stat st;
  if (Writing.Handle >= 0 && Sys.Lstat(Writing.Host.c_str(), &st) == 0 &&
      st.st_dev == Writing.Dev && st.st_ino == Writing.Ino)
    Sys.Unlink(Writing.Host.c_str());
  Writing = Unfinished();
}

void FileEraseMade() {
  struct stat st;
  if (!Writing.Host.empty() && Sys.Lstat(Writing.Host.c_str(), &st) == 0 &&
      st.st_dev == Writing.Dev && st.st_ino == Writing.Ino)
    Sys.Unlink(Writing.Host.c_str());
}

void FileHandlesEnd() {
  FileUnlock();
  for (std::size_t fd = 0; fd < Names.size(); ++fd)
    if (Names[fd].Open) CloseHost(static_cast<int>(fd));
  Names.clear();
}

bool FileIsThere(const Text& name) {
  Text field = DosNameField(name);
  std::string host;
  if (field.empty() || ResolveDosPath(field, host, true) != 0) return false;
  struct stat st;
  return Sys.Lstat(host.c_str(), &st) == 0;
}

FileHandle FileOpen(const Text& name, FileAccess access, Place at) {
  return OpenOn(&name, HostName(name, 2, at), access, at);
}

FileHandle FileOpenHost(const std::string& path, FileAccess access, Place at) {
  if (path.empty()) FailOn(2, nullptr, path, at);
  return OpenOn(nullptr, path, access, at);
}

std::uint16_t FileRead(FileHandle handle, void* buffer, std::uint16_t count, Place at) {
  ssize_t n;
  do n = Sys.Read(handle, buffer, count);
  while (n < 0 && errno == EINTR);
  if (n < 0) FailOnHandle(DosErrorFromErrno(errno), NamesOf(handle), at);
  return static_cast<std::uint16_t>(n);
}

void FileWrite(FileHandle handle, const void* bytes, std::uint16_t count, Place at) {
  ssize_t n;
  do n = Sys.Write(handle, bytes, count);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    // A handle that is open but not for writing: access denied, as on DOS.
    int e = errno;
    if (e == EBADF && Sys.Fcntl(handle, F_GETFD, 0) != -1) e = EACCES;
    FailOnHandle(DosErrorFromErrno(e), NamesOf(handle), at);
  }
  if (n < count) FailOnHandle(101, NamesOf(handle), at);
}

std::string FileReadWhole(FileHandle handle, Place at) {
  struct stat st;
  // One byte more than the file holds, so that one read finds the end.
  std::size_t room = Sys.Fstat(handle, &st) == 0 && st.st_size > 0
                         ? static_cast<std::size_t>(st.st_size) + 1
                         : std::size_t(65536);
  std::string bytes;
  for (;;) {
    const std::size_t had = bytes.size();
    bytes.resize(had + room);
    ssize_t n;
    do n = Sys.Read(handle, bytes.data() + had, room);
    while (n < 0 && errno == EINTR);
    if (n < 0) FailOnHandle(DosErrorFromErrno(errno), NamesOf(handle), at);
    bytes.resize(had + static_cast<std::size_t>(n));
    // A read of a regular file that stops short has reached its end; one that
    // fills the room finds a file grown meanwhile, read on.
    if (static_cast<std::size_t>(n) < room) return bytes;
    room = bytes.size();
  }
}

void FileWriteWhole(FileHandle handle, std::string_view bytes, Place at) {
  if (bytes.empty()) return;
  ssize_t n;
  do n = Sys.Write(handle, bytes.data(), bytes.size());
  while (n < 0 && errno == EINTR);
  if (n < 0) FailOnHandle(DosErrorFromErrno(errno), NamesOf(handle), at);
  if (static_cast<std::size_t>(n) < bytes.size()) FailOnHandle(101, NamesOf(handle), at);
}

void FileSeek(FileHandle handle, std::uint32_t position, Place at) {
  if (Sys.Lseek(handle, static_cast<off_t>(position), SEEK_SET) < 0)
    FailOnHandle(DosErrorFromErrno(errno), NamesOf(handle), at);
}

void FileClose(FileHandle handle, Place at) {
  HandleNames names = NamesOf(handle);
  if (names.Open) Names[handle] = HandleNames();
  // A close a signal interrupted has closed the handle all the same.
  int r = Sys.Close(handle);
  if (r != 0 && errno != EINTR) FailOnHandle(DosErrorFromErrno(errno), names, at);
  if (handle == Writing.Handle) Writing.Handle = -1;
}

void FileErase(const Text& name, Place at) { EraseOn(&name, HostName(name, 2, at), at); }

void FileEraseHost(const std::string& path, Place at) { EraseOn(nullptr, path, at); }

bool FileExistsHost(const std::string& path) {
  struct stat st;
  return Sys.Lstat(path.c_str(), &st) == 0;
}

bool FolderExistsHost(const std::string& path) {
  struct stat st;
  return Sys.Stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
