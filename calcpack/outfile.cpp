#include "calcpack/outfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "calcpack/refusal.h"
#include "calcpack/tempfiles.h"
#include "cmdline/quoting.h"
#include "platform/base/hostfolder.h"
#include "platform/base/syscalls.h"

namespace {

[[noreturn]] void FailAndRemove(int fd, TempFileGuard& temp, const std::string& path, int err) {
  if (fd >= 0) Sys.Close(fd);
  temp.Remove();
  Refuse("cannot write " + QuotedName(path) + ": " + std::strerror(err));
}

// The permissions a newly created file gets: 0666 less the process's umask.
mode_t NewFileMode() {
  mode_t mask = Sys.Umask(0);
  Sys.Umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string OutputFolder(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void CheckReplaceable(const std::string& path) {
  // A folder under the name would fail the rename only after the run said
  // the file was written.
  struct stat st;
  if (Sys.Lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode))
    Refuse("cannot write " + QuotedName(path) + ": " + std::strerror(EISDIR));
  if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0)
    Refuse("cannot write " + QuotedName(path) + ": " + std::strerror(EACCES) +
           " (the file is write-protected)");
}

void WriteTempFile(TempFileGuard& temp, const std::string& folder, const std::string& path,
                   const Bytes& bytes) {
  int fd = temp.Create(folder, O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    Refuse(CannotCreateText(path, err));
  }
  const mode_t mode = NewFileMode();
  if (RetriedOnSignal([&] { return Sys.Fchmod(fd, mode); }) != 0)
    FailAndRemove(fd, temp, path, errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = Sys.Write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailAndRemove(fd, temp, path, errno);
    if (n == 0) FailAndRemove(fd, temp, path, ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  if (RetriedOnSignal([&] { return Sys.Fsync(fd); }) != 0) FailAndRemove(fd, temp, path, errno);
  // A close a signal interrupted has closed, and the bytes are on the disk.
  if (Sys.Close(fd) != 0 && errno != EINTR) FailAndRemove(-1, temp, path, errno);
}

void SyncFolder(const std::string& folder) {
  int dirFd = Sys.Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dirFd >= 0) {
    Sys.Fsync(dirFd);
    Sys.Close(dirFd);
  }
}

void WriteFileInPlace(const std::string& path, const Bytes& bytes,
                      const std::function<void()>& beforeRename) {
  const std::string folder = OutputFolder(path);
  CheckReplaceable(path);
  RemoveStaleTempFiles(folder);
  TempFileGuard temp;
  WriteTempFile(temp, folder, path, bytes);
  if (beforeRename) {
    try {
      beforeRename();
    } catch (const PackRefusal&) {
      const int saved = errno;
      temp.Remove();
      errno = saved;
      throw;
    }
  }
  if (temp.RenameTo(path) != 0) FailAndRemove(-1, temp, path, errno);
  // The rename itself reaches the disk with the folder.
  SyncFolder(folder);
}
