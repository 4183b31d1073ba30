#include "support/seams/listingfaults.h"

#include <cerrno>

#include "platform/base/syscalls.h"

namespace {

struct ListingFaults {
  bool Active = false;
  int HostErrno = 0;
  int Skip = 0;
  bool Fired = false;
  // The folder whose reads fail, and the read of it now open.
  bool FolderActive = false;
  std::string Folder;
  int FolderErrno = 0;
  int AfterEntries = -1;
  DIR* Reading = nullptr;
  int Handed = 0;
  unsigned long Opened = 0;
  SysCalls Next;
  bool Installed = false;
};
ListingFaults Faults;

// Whether this call is the one to fail; errno is then set.
bool Failing() {
  if (!Faults.Active) return false;
  if (Faults.Skip-- > 0) return false;
  errno = Faults.HostErrno;
  Faults.Active = false;
  Faults.Fired = true;
  return true;
}

int Stat(const char* path, struct stat* st) { return Failing() ? -1 : Faults.Next.Stat(path, st); }
int Lstat(const char* path, struct stat* st) {
  return Failing() ? -1 : Faults.Next.Lstat(path, st);
}
int Fstatat(int dirFd, const char* name, struct stat* st, int flags) {
  return Failing() ? -1 : Faults.Next.Fstatat(dirFd, name, st, flags);
}
DIR* Opendir(const char* path) {
  ++Faults.Opened;
  if (Failing()) return nullptr;
  const bool failing = Faults.FolderActive && Faults.Folder == path;
  if (failing && Faults.AfterEntries < 0) return errno = Faults.FolderErrno, nullptr;
  DIR* dir = Faults.Next.Opendir(path);
  if (failing) {
    Faults.Reading = dir;
    Faults.Handed = 0;
  }
  return dir;
}

struct dirent* Readdir(DIR* dir) {
  if (Failing()) return nullptr;
  if (Faults.FolderActive && dir == Faults.Reading && Faults.Handed == Faults.AfterEntries)
    return errno = Faults.FolderErrno, nullptr;
  struct dirent* d = Faults.Next.Readdir(dir);
  const char* n = d ? d->d_name : "";
  if (d && dir == Faults.Reading && !(n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))))
    ++Faults.Handed;
  return d;
}

int Closedir(DIR* dir) {
  if (dir == Faults.Reading) Faults.Reading = nullptr;
  return Faults.Next.Closedir(dir);
}

void Install() {
  if (Faults.Installed) return;
  Faults.Installed = true;
  Faults.Next = Sys;
  Sys.Stat = Stat;
  Sys.Lstat = Lstat;
  Sys.Fstatat = Fstatat;
  Sys.Opendir = Opendir;
  Sys.Readdir = Readdir;
  Sys.Closedir = Closedir;
}

}  // namespace

void FailListingCall(int hostErrno, int skip) {
  Install();
  Faults.Active = true;
  Faults.HostErrno = hostErrno;
  Faults.Skip = skip < 0 ? 0 : skip;
  Faults.Fired = false;
}

bool ListingFailureFired() { return Faults.Fired; }

void ClearListingFailure() {
  Faults.Active = false;
  Faults.Fired = false;
}

void FailFolderRead(const std::string& hostFolder, int hostErrno, int afterEntries) {
  Install();
  Faults.FolderActive = true;
  Faults.Folder = hostFolder;
  Faults.FolderErrno = hostErrno;
  Faults.AfterEntries = afterEntries;
  Faults.Reading = nullptr;
}

void ClearFolderReadFailure() {
  Faults.FolderActive = false;
  Faults.Reading = nullptr;
}

unsigned long FolderReadCount() {
  Install();
  return Faults.Opened;
}
