#include "platform/dosfs/paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/base/codepage.h"
#include "platform/base/hosterrors.h"
#include "platform/dosfs/drivetable.h"
#include "platform/dosfs/folderread.h"
#include "platform/dosfs/hostcalls.h"
#include "platform/dosfs/shortnames.h"

namespace {

constexpr int NotFound = -1;

bool IsSeparator(unsigned char c) { return c == '\\' || c == '/'; }

// Whether a host path is a folder: 0 it is, NotFound it is not (or there is
// nothing of that name), else the DOS error of a stat that failed.
int HostDirectory(const std::string& path) {
  struct stat st;
  int error = HostStat(path, st);
  if (error == 0) return S_ISDIR(st.st_mode) ? 0 : NotFound;
  if (error == ENOENT || error == ENOTDIR) return NotFound;
  return DosErrorFromErrno(error);
}

bool HostExists(const std::string& path) {
  struct stat st;
  return HostStat(path, st, false) == 0;
}

std::string JoinHost(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

// Finds a DOS name in a host folder: the exact host name (one lstat), then a
// case-insensitive match of the long name, then an alias, both from the
// folder's names read once. 0 and the host name, NotFound, or the DOS error
// of a read that failed; in a folder that cannot be read, an alias
// remembered from the walk still leads to its host name.
int LookupName(const std::string& folder, const Text& dosName, std::string& hostName) {
  std::string utf8 = Cp437ToUtf8(dosName.Str());
  if (HostExists(JoinHost(folder, utf8))) {
    hostName = utf8;
    return 0;
  }
  std::shared_ptr<const FolderListing> listing = FolderListingOf(folder, ListingDetail::Names);
  if (listing->Missing) return NotFound;
  if (listing->ReadError) {
    if (RememberedHostName(folder, dosName, hostName) && HostExists(JoinHost(folder, hostName)))
      return 0;
    return listing->ReadError;
  }
  std::string key = FoldDos(dosName.Str()), cp;
  for (const ListedEntry& e : listing->Entries) {
    std::string_view host = listing->HostName(e);
    if (host.size() < key.size()) continue;  // UTF-8 is never shorter than code page 437
    if (e.HostLen == 0 ? FoldDos(host) == key : Utf8ToCp437(host, cp) && FoldDos(cp) == key) {
      hostName = std::string(host);
      return 0;
    }
  }
  for (const ListedEntry& e : listing->Entries) {
    if (e.NameLen == key.size() && FoldDos(std::string_view(e.Name, e.NameLen)) == key) {
      hostName = std::string(listing->HostName(e));
      return 0;
    }
  }
  return NotFound;
}

}  // namespace

int StepInto(int drive, std::vector<std::string>& dir, const Text& part) {
  if (part.empty() || part == Text(".")) return 0;
  if (part == Text("..")) {
    if (!dir.empty()) dir.pop_back();  // ".." at the root stays there
    return 0;
  }
  std::string folder = HostPathIn(DriveAt(drive).Folder, dir), host;
  // A folder of exactly that name takes one stat; another name is looked up.
  std::string exact = Cp437ToUtf8(part.Str());
  int r = HostDirectory(JoinHost(folder, exact));
  if (r == 0) {
    dir.push_back(exact);
    return 0;
  }
  if (r > 0) return r;
  r = LookupName(folder, part, host);
  if (r > 0) return r;
  if (r == NotFound || host == exact) return 3;
  r = HostDirectory(JoinHost(folder, host));
  if (r > 0) return r;
  if (r == NotFound) return 3;
  dir.push_back(host);
  return 0;
}

int WalkDosPath(const Text& path, int& drive, std::vector<std::string>& dir, Text& last) {
  std::size_t i = 0;
  drive = CurrentDriveIndex();
  if (path.size() >= 2 && path[1] == ':') {
    drive = DriveIndex(path[0]);
    if (drive < 0) return 15;
    i = 2;
  }
  const DriveState& d = DriveAt(drive);
  if (d.Folder.empty()) return 15;
  // A drive whose folder is gone is not ready; one that cannot be reached
  // for another reason (a folder on the way denies access) says that reason.
  if (int r = HostDirectory(d.Folder)) return r == NotFound ? 152 : r;
  if (i < path.size() && IsSeparator(path[i])) dir.clear();
  else dir = d.Dir;
  Text part;
  for (; i < path.size(); ++i) {
    if (IsSeparator(path[i])) {
      if (int r = StepInto(drive, dir, part)) return r;
      part = Text();
    } else {
      part.Append(path[i]);
    }
  }
  last = part;
  return 0;
}

Text DosPathOfDrive(int drive) {
  const DriveState& d = DriveAt(drive);
  Text out;
  out.Append(static_cast<unsigned char>('A' + drive));
  out.Append(':');
  out.Append('\\');
  std::vector<std::string> up;
  std::string cp;
  for (std::size_t k = 0; k < d.Dir.size(); ++k) {
    if (k > 0) out.Append('\\');
    const std::string& host = d.Dir[k];
    if (PlainDosName(host, cp)) {
      out.Append(Text(cp));
    } else {
      // The alias the folder's listing gives it; when the parent cannot be
      // listed, one that is remembered and leads back to this folder, never
      // a guess that may name a sibling.
      std::string parent = HostPathIn(d.Folder, up), name;
      std::shared_ptr<const FolderListing> listing = FolderListingOf(parent, ListingDetail::Names);
      if (!listing->Missing && listing->ReadError == 0)
        if (const ListedEntry* e = listing->AliasedEntry(host)) name = listing->DosName(*e).Str();
      if (name.empty()) name = AliasInUnlistedFolder(parent, host);
      out.Append(Text(name));
    }
    up.push_back(host);
  }
  return out;
}

int ResolveDosPath(const Text& dosPath, std::string& hostPath, bool exactLast) {
  int drive;
  std::vector<std::string> dir;
  Text last;
  if (int r = WalkDosPath(dosPath, drive, dir, last)) return r;
  const DriveState& d = DriveAt(drive);
  if (last.empty() || last == Text(".") || last == Text("..")) {
    if (int r = StepInto(drive, dir, last)) return r;
    hostPath = HostPathIn(d.Folder, dir);
    return 0;
  }
  std::string folder = HostPathIn(d.Folder, dir), host;
  int r = exactLast ? NotFound : LookupName(folder, last, host);
  if (r > 0) return r;
  if (r == NotFound) host = Cp437ToUtf8(last.Str());
  hostPath = JoinHost(folder, host);
  return 0;
}

int ResolveSearchFolder(const Text& pattern, std::string& hostFolder, Text& mask, bool& atRoot) {
  int drive;
  std::vector<std::string> dir;
  int r = WalkDosPath(pattern, drive, dir, mask);
  if (r == 15) r = 3;  // function 4Eh knows path not found only
  if (r) return r;
  hostFolder = HostPathIn(DriveAt(drive).Folder, dir);
  atRoot = dir.empty();
  return 0;
}

Text FullDosPath(const Text& dosPath) {
  int drive = CurrentDriveIndex();
  Text rest = dosPath;
  if (dosPath.size() >= 2 && dosPath[1] == ':') {
    drive = DriveIndex(dosPath[0]);
    if (drive < 0) return dosPath;
    rest = dosPath.Sub(2);
  }
  Text full;
  if (!rest.empty() && IsSeparator(rest[0])) {
    full.Append(static_cast<unsigned char>('A' + drive));
    full.Append(':');
  } else {
    full = DosPathOfDrive(drive);
    if (full[full.size() - 1] != '\\' && !rest.empty()) full.Append('\\');
  }
  full.Append(rest);
  return full;
}
