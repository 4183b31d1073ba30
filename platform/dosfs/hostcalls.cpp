#include "platform/dosfs/hostcalls.h"

#include <fcntl.h>

#include <cerrno>
#include <vector>
#include "platform/base/syscalls.h"

namespace {

// The stat answers of the open scope: a scope walks few paths (the folders
// of one path and the drive's root), so a list is enough.
struct KeptStat {
  std::string Path;
  bool Follow = true;
  int Error = 0;
  struct stat St = {};
};
struct StatMemo {
  bool Keep = false;
  std::vector<KeptStat> Kept;
};
StatMemo Memo;

}  // namespace

int HostStat(const std::string& path, struct stat& st, bool followLinks) {
  if (Memo.Keep)
    for (const KeptStat& k : Memo.Kept)
      if (k.Follow == followLinks && k.Path == path) {
        st = k.St;
        return k.Error;
      }
  int error = 0;
  if ((followLinks ? Sys.Stat(path.c_str(), &st) : Sys.Lstat(path.c_str(), &st)) != 0)
    error = errno;
  if (Memo.Keep) Memo.Kept.push_back(KeptStat{path, followLinks, error, st});
  return error;
}

int HostStatAt(int dirFd, const char* name, struct stat& st, bool followLinks) {
  return Sys.Fstatat(dirFd, name, &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

DIR* HostOpenDir(const std::string& path) { return Sys.Opendir(path.c_str()); }

const dirent* HostReadDir(DIR* dir) {
  errno = 0;
  return Sys.Readdir(dir);
}

void HostCloseDir(DIR* dir) { Sys.Closedir(dir); }

std::size_t HostFolderBytes(DIR* dir) {
  struct stat st;
  if (Sys.Fstat(Sys.Dirfd(dir), &st) != 0 || st.st_size < 0) return 0;
  return static_cast<std::size_t>(st.st_size);
}

void KeepHostStats(bool keep) {
  Memo.Keep = keep;
  Memo.Kept.clear();
  Memo.Kept.shrink_to_fit();
}
