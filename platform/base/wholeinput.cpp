#include "platform/base/wholeinput.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/base/hosterrors.h"
#include "platform/base/syscalls.h"

namespace {

// A missing file whose folder is missing too is a missing path (3), as the
// file services count it.
[[noreturn]] void FailOnPath(int hostErrno, const std::string& path, Place at) {
  const std::size_t slash = path.rfind('/');
  struct stat st;
  if (hostErrno == ENOENT && slash != std::string::npos &&
      (Sys.Stat(slash == 0 ? "/" : path.substr(0, slash).c_str(), &st) != 0 ||
       !S_ISDIR(st.st_mode)))
    hostErrno = ENOTDIR;
  RuntimeErrorOn(DosErrorFromErrno(hostErrno), Text(), path, at);
}

}  // namespace

std::string FolderGivenAsFile(const std::string& shownName) {
  return shownName + " is a folder, not a file";
}

std::string RegularFileStart(const std::string& path, std::size_t most) {
  struct stat st;
  if (path == StandardInputName || Sys.Stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return {};
  // Not blocking: a name that became a FIFO since is not waited for.
  const int fd =
      RetriedOnSignal([&] { return Sys.Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0); });
  if (fd < 0) return {};
  std::string bytes(most, '\0');
  ssize_t n = -1;
  if (RetriedOnSignal([&] { return Sys.Fstat(fd, &st); }) == 0 && S_ISREG(st.st_mode))
    n = RetriedOnSignal([&] { return Sys.Read(fd, bytes.data(), bytes.size()); });
  Sys.Close(fd);
  bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return bytes;
}

std::string ReadWholeInput(const std::string& path, InputLimit limit, Place at) {
  const bool standardInput = path == StandardInputName;
  int fd = 0;
  if (!standardInput) {
    struct stat st;
    if (Sys.Stat(path.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) RuntimeErrorSaying(5, FolderGivenAsFile(path), at);
      if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode))
        FailOnPath(EACCES, path, at);
    }
    // Blocking: a FIFO is opened once its writer is there, and read to the
    // writer's end.
    fd = RetriedOnSignal([&] { return Sys.Open(path.c_str(), O_RDONLY | O_CLOEXEC, 0); });
    if (fd < 0) FailOnPath(errno, path, at);
    // What was opened is what is read: a name that became a folder meanwhile
    // says so as well.
    struct stat opened;
    if (RetriedOnSignal([&] { return Sys.Fstat(fd, &opened); }) != 0) {
      const int e = errno;
      Sys.Close(fd);
      FailOnPath(e, path, at);
    }
    if (S_ISDIR(opened.st_mode)) {
      Sys.Close(fd);
      RuntimeErrorSaying(5, FolderGivenAsFile(path), at);
    }
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = Sys.Read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      if (!standardInput) Sys.Close(fd);
      // A folder read through standard input says what it is, as one named.
      if (e == EISDIR) RuntimeErrorSaying(5, FolderGivenAsFile(path), at);
      FailOnPath(e, path, at);
    }
    if (n == 0) break;
    // Doubling, but at once to all the limit lets the read hold once a
    // doubling would reach it, so that the last step copies nothing twice.
    const std::size_t wanted = bytes.size() + static_cast<std::size_t>(n);
    if (limit != nullptr && wanted > bytes.capacity()) {
      const std::size_t most = limit(bytes) + sizeof buffer;
      const std::size_t next = std::max(bytes.capacity() * 2, wanted);
      bytes.reserve(next >= limit(bytes) ? most : next);
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (limit != nullptr && bytes.size() > limit(bytes)) break;
  }
  if (!standardInput) Sys.Close(fd);
  return bytes;
}
