#include "platform/drives.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/files.h"

namespace {

std::string HostWorkingDirectory() {
  std::string buf(PATH_MAX, '\0');
  if (getcwd(buf.data(), buf.size()) == nullptr) return std::string();
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

// The working directory the process started in, for a DriveReset after the
// test's folder has gone.
const std::string StartDirectory = HostWorkingDirectory();

struct DriveTable {
  DriveState Drives[26];
  int Current = 2;
  bool Ready = false;
};

DriveTable Table;

std::vector<std::string> SplitHost(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    if (j > i) parts.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

void ResetTable() {
  Table = DriveTable();
  Table.Ready = true;
  Table.Drives[2].Folder.assign(1, '/');
  std::string cwd = HostWorkingDirectory();
  if (cwd.empty() && !StartDirectory.empty() && chdir(StartDirectory.c_str()) == 0)
    cwd = StartDirectory;
  Table.Drives[2].Dir = SplitHost(cwd);
  Table.Current = 2;
}

DriveTable& Drives() {
  if (!Table.Ready) ResetTable();
  return Table;
}

bool IsHostDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes a drive current (function 0Eh, confirmed by 19h): false when it is
// not mapped or does not answer.
bool SelectDrive(unsigned char letter) {
  DriveTable& t = Drives();
  int n = DriveIndex(letter);
  if (n < 0) return false;
  DriveState& d = t.Drives[n];
  if (d.Folder.empty()) return false;
  if (chdir(HostPathIn(d.Folder, d.Dir).c_str()) != 0) {
    // Its directory has gone: the drive answers at its root.
    if (chdir(d.Folder.c_str()) != 0) return false;
    d.Dir.clear();
  }
  t.Current = n;
  return true;
}

// Function 3Bh: 0 or the DOS error.
int SetDirectory(const Text& path) {
  int drive;
  std::vector<std::string> dir;
  Text last;
  if (int r = WalkDosPath(path, drive, dir, last)) return r;
  if (int r = StepInto(drive, dir, last)) return r;
  DriveTable& t = Drives();
  DriveState& d = t.Drives[drive];
  if (drive == t.Current && chdir(HostPathIn(d.Folder, dir).c_str()) != 0)
    return DosErrorFromErrno(errno);
  d.Dir = dir;
  return 0;
}

}  // namespace

DriveState& DriveAt(int index) { return Drives().Drives[index]; }

int CurrentDriveIndex() { return Drives().Current; }

int DriveIndex(unsigned char letter) {
  unsigned char up = DosUpper(letter);
  return up >= 'A' && up <= 'Z' ? up - 'A' : -1;
}

std::vector<DosEntry> DosEntriesOf(const std::string& hostFolder) {
  std::shared_ptr<const FolderListing> listing = FolderListingOf(hostFolder, ListingDetail::Full);
  std::vector<DosEntry> entries;
  if (listing->Missing || listing->ReadError) return entries;
  entries.reserve(listing->Entries.size());
  for (const ListedEntry& e : listing->Entries)
    entries.push_back(DosEntry{listing->DosName(e), e.Attr, std::string(listing->HostName(e))});
  return entries;
}

void DriveReset() { ResetTable(); }

void DriveMap(char letter, const std::string& hostFolder) {
  DriveTable& t = Drives();
  int n = DriveIndex(static_cast<unsigned char>(letter));
  if (n < 0) return;
  DriveState& d = t.Drives[n];
  d.Dir.clear();
  d.Folder = hostFolder;
  if (!d.Folder.empty() && d.Folder[0] != '/')
    d.Folder = HostPathIn(HostWorkingDirectory(), {d.Folder});
  while (d.Folder.size() > 1 && d.Folder.back() == '/') d.Folder.pop_back();
  if (n == t.Current && !d.Folder.empty() && chdir(d.Folder.c_str()) != 0) {
    // The working directory stays where it was until the drive answers.
  }
}

std::int32_t DriveSpace(std::uint8_t driveNumber) {
  if (driveNumber < 1 || driveNumber > 26) return -1;
  const DriveState& d = Drives().Drives[driveNumber - 1];
  if (d.Folder.empty() || !IsHostDirectory(d.Folder)) return -1;
  struct statvfs vfs;
  if (statvfs(d.Folder.c_str(), &vfs) != 0) return -1;
  unsigned long long free = vfs.f_bavail;
  return static_cast<std::int32_t>(std::min<unsigned long long>(free, INT32_MAX));
}

Text CurrentDirectory() { return DosPathOfDrive(Drives().Current); }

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
