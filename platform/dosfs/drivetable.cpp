#include "platform/dosfs/drivetable.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include "platform/base/syscalls.h"

namespace {

std::string HostWorkingDirectory() {
  std::string buf(PATH_MAX, '\0');
  if (Sys.Getcwd(buf.data(), buf.size()) == nullptr) return std::string();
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
  if (cwd.empty() && !StartDirectory.empty() && Sys.Chdir(StartDirectory.c_str()) == 0)
    cwd = StartDirectory;
  Table.Drives[2].Dir = SplitHost(cwd);
  Table.Current = 2;
}

DriveTable& Drives() {
  if (!Table.Ready) ResetTable();
  return Table;
}

std::string JoinHost(const std::string& folder, const std::string& name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace

std::string HostPathIn(const std::string& driveFolder, const std::vector<std::string>& dir) {
  std::string path = driveFolder;
  for (const std::string& part : dir) path = JoinHost(path, part);
  return path;
}

DriveState& DriveAt(int index) { return Drives().Drives[index]; }

int CurrentDriveIndex() { return Drives().Current; }

void SetCurrentDriveIndex(int index) { Drives().Current = index; }

int DriveIndex(unsigned char letter) {
  unsigned char up = letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter;
  return up >= 'A' && up <= 'Z' ? up - 'A' : -1;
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
  if (n == t.Current && !d.Folder.empty() && Sys.Chdir(d.Folder.c_str()) != 0) {
    // The working directory stays where it was until the drive answers.
  }
}
