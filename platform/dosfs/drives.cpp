#include "platform/dosfs/drives.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/base/hosterrors.h"
#include "platform/base/syscalls.h"
#include "platform/dosfs/hostcalls.h"

namespace {

bool IsHostDirectory(const std::string& path) {
  struct stat st;
  return HostStat(path, st) == 0 && S_ISDIR(st.st_mode);
}

// Makes a drive current (function 0Eh, confirmed by 19h): false when it is
// not mapped or does not answer.
bool SelectDrive(unsigned char letter) {
  int n = DriveIndex(letter);
  if (n < 0) return false;
  DriveState& d = DriveAt(n);
  if (d.Folder.empty()) return false;
  if (Sys.Chdir(HostPathIn(d.Folder, d.Dir).c_str()) != 0) {
    // Its directory has gone: the drive answers at its root.
    if (Sys.Chdir(d.Folder.c_str()) != 0) return false;
    d.Dir.clear();
  }
  SetCurrentDriveIndex(n);
  return true;
}

// Function 3Bh: 0 or the DOS error.
int SetDirectory(const Text& path) {
  int drive;
  std::vector<std::string> dir;
  Text last;
  if (int r = WalkDosPath(path, drive, dir, last)) return r;
  if (int r = StepInto(drive, dir, last)) return r;
  DriveState& d = DriveAt(drive);
  if (drive == CurrentDriveIndex() && Sys.Chdir(HostPathIn(d.Folder, dir).c_str()) != 0)
    return DosErrorFromErrno(errno);
  d.Dir = dir;
  return 0;
}

}  // namespace

std::vector<DosEntry> DosEntriesOf(const std::string& hostFolder) {
  std::shared_ptr<const FolderListing> listing = FolderListingOf(hostFolder, ListingDetail::Full);
  std::vector<DosEntry> entries;
  if (listing->Missing || listing->ReadError) return entries;
  entries.reserve(listing->Entries.size());
  for (const ListedEntry& e : listing->Entries)
    entries.push_back(DosEntry{listing->DosName(e), e.Attr, std::string(listing->HostName(e))});
  return entries;
}

std::int32_t DriveSpace(std::uint8_t driveNumber) {
  if (driveNumber < 1 || driveNumber > 26) return -1;
  const DriveState& d = DriveAt(driveNumber - 1);
  if (d.Folder.empty() || !IsHostDirectory(d.Folder)) return -1;
  struct statvfs vfs;
  if (statvfs(d.Folder.c_str(), &vfs) != 0) return -1;
  unsigned long long free = vfs.f_bavail;
  return static_cast<std::int32_t>(std::min<unsigned long long>(free, INT32_MAX));
}

Text CurrentDirectory() { return DosPathOfDrive(CurrentDriveIndex()); }

void ChangeDirectory(const Text& path, Place at) {
  Text p = path;
  for (std::size_t i = 0; i < p.size(); ++i)
    if (p[i] == 0) {
      p.Truncate(i);
      break;
    }
  if (p.size() >= 2 && p[1] == ':') {
    if (!SelectDrive(p[0])) RuntimeErrorOn(15, p, "", at);
    if (p.size() == 2) return;
  }
  if (p.empty()) RuntimeError(3, at);  // function 3Bh with an empty path
  if (int r = SetDirectory(p)) RuntimeErrorOn(r, FullDosPath(p), "", at);
}
