#include "platform/drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "platform/codepage.h"
#include "platform/files.h"

namespace {

// ---------------------------------------------------------------------------
// Characters and names

// Case folding of code page 437: ASCII letters and the accented letters that
// have both forms in the code page.
struct UpperTable {
  unsigned char Up[256];
  UpperTable() {
    for (int c = 0; c < 256; ++c) Up[c] = static_cast<unsigned char>(c);
    for (int c = 'a'; c <= 'z'; ++c) Up[c] = static_cast<unsigned char>(c - 'a' + 'A');
    const unsigned char pairs[][2] = {{0x87, 0x80}, {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E},
                                      {0x86, 0x8F}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};
    for (auto& p : pairs) Up[p[0]] = p[1];
  }
};
unsigned char DosUpper(unsigned char c) {
  static const UpperTable upper;
  return upper.Up[c];
}

std::string Fold(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(DosUpper(static_cast<unsigned char>(c)));
  return out;
}

// Characters DOS does not allow in a name (the blank and the dot are handled
// apart by the callers).
bool DosForbidden(unsigned char c) {
  return c < 0x20 || c == 0x7F || std::strchr("*?/\\|<>:\"+=,;[]", c) != nullptr;
}

bool IsSeparator(unsigned char c) { return c == '\\' || c == '/'; }

// The host name in code page 437, every byte sequence that is no valid UTF-8
// and every character that code page 437 lacks turned into "_".
std::string LenientCp437(const std::string& host) {
  std::string out;
  std::size_t i = 0;
  while (i < host.size()) {
    unsigned char b = static_cast<unsigned char>(host[i]);
    std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    std::string piece;
    if (n != 0 && i + n <= host.size() && Utf8ToCp437(std::string_view(host).substr(i, n), piece)) {
      out += piece;
      i += n;
    } else if (n > 1 && i + n <= host.size()) {
      // A well-formed sequence for a character the code page lacks counts as
      // one character; anything else is one bad byte.
      bool wellFormed = true;
      for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(host[i + k]) & 0xC0) != 0x80) wellFormed = false;
      out += '_';
      i += wellFormed ? n : 1;
    } else {
      out += '_';
      ++i;
    }
  }
  return out;
}

// The alias stem of a name that is no valid DOS name: base and extension.
struct AliasStem {
  std::string Base;  // up to 6 characters
  std::string Ext;   // up to 3 characters, may be empty
};

std::string CleanPart(std::string_view s, std::size_t max) {
  std::string out;
  for (unsigned char c : s) {
    if (out.size() == max) break;
    if (c == ' ' || c == '.') continue;
    out += static_cast<char>(DosForbidden(c) ? '_' : DosUpper(c));
  }
  return out;
}

AliasStem StemOf(const std::string& host) {
  std::string cp = LenientCp437(host);
  // A dot file: the leading dots are not part of the alias (.profile gives
  // PROFIL~1).
  std::size_t start = cp.find_first_not_of('.');
  cp = start == std::string::npos ? std::string() : cp.substr(start);
  std::size_t dot = cp.rfind('.');
  AliasStem stem;
  if (dot == std::string::npos) {
    stem.Base = CleanPart(cp, 6);
  } else {
    stem.Base = CleanPart(std::string_view(cp).substr(0, dot), 6);
    stem.Ext = CleanPart(std::string_view(cp).substr(dot + 1), 3);
  }
  if (stem.Base.empty()) stem.Base = "_";
  return stem;
}

std::string AliasName(const AliasStem& stem, unsigned number) {
  std::string digits = std::to_string(number);
  std::size_t keep = std::min(stem.Base.size(), 8 - 1 - std::min<std::size_t>(digits.size(), 7));
  std::string name = stem.Base.substr(0, keep) + "~" + digits;
  if (!stem.Ext.empty()) name += "." + stem.Ext;
  return name;
}

// The DOS name of a host name that needs no alias, or false.
bool PlainDosName(const std::string& host, std::string& cp) {
  return Utf8ToCp437(host, cp) && IsValidDosName(Text(cp));
}

// ---------------------------------------------------------------------------
// Reading a host folder

// The aliases given so far: host folder -> host name -> alias.
std::unordered_map<std::string, std::unordered_map<std::string, std::string>>& AliasMemory() {
  static std::unordered_map<std::string, std::unordered_map<std::string, std::string>> memory;
  return memory;
}

// Reads a folder's entries under their DOS names; false when the folder
// cannot be read.
bool ReadFolder(const std::string& folder, std::vector<DosEntry>& entries) {
  entries.clear();
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  std::vector<std::string> names;
  while (dirent* d = readdir(dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    names.emplace_back(d->d_name);
  }
  std::sort(names.begin(), names.end());

  int fd = dirfd(dir);
  entries.resize(names.size());
  std::unordered_set<std::string> used;  // folded DOS names given so far
  used.reserve(names.size() * 2);
  std::vector<std::size_t> needAlias;
  for (std::size_t i = 0; i < names.size(); ++i) {
    DosEntry& e = entries[i];
    e.HostName = names[i];
    struct stat st;
    std::uint8_t attr = 0;
    if (fstatat(fd, names[i].c_str(), &st, 0) == 0 ||
        fstatat(fd, names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISDIR(st.st_mode)) attr |= 16;
      else if (!S_ISREG(st.st_mode)) attr |= 4;  // devices, pipes, broken links: system
      else if ((st.st_mode & 0222) == 0) attr |= 1;
    }
    if (names[i][0] == '.') attr |= 2;
    e.Attr = attr;
    std::string cp;
    if (PlainDosName(names[i], cp)) {
      e.Name = Text(cp);
      used.insert(Fold(cp));
    } else {
      needAlias.push_back(i);
    }
  }
  closedir(dir);

  // An alias once given stays with its name while the name exists, as a
  // short name stored on a DOS disk does: other entries coming and going do
  // not renumber it.
  std::unordered_map<std::string, std::string>& memory = AliasMemory()[folder];
  std::vector<std::size_t> fresh;
  for (std::size_t i : needAlias) {
    auto it = memory.find(names[i]);
    if (it != memory.end() && !used.count(it->second)) {
      used.insert(it->second);
      entries[i].Name = Text(it->second);
    } else {
      fresh.push_back(i);
    }
  }
  // New aliases in the order of the sorted host names, numbered per stem,
  // never the name of another entry.
  std::unordered_map<std::string, unsigned> nextNumber;
  for (std::size_t i : fresh) {
    AliasStem stem = StemOf(names[i]);
    std::string key = stem.Base + "." + stem.Ext;
    unsigned& n = nextNumber.try_emplace(key, 1).first->second;
    std::string alias = AliasName(stem, n);
    while (used.count(alias)) alias = AliasName(stem, ++n);
    ++n;
    used.insert(alias);
    entries[i].Name = Text(alias);
  }
  // Only names that exist are remembered.
  memory.clear();
  for (std::size_t i : needAlias) memory.emplace(names[i], entries[i].Name.Str());
  return true;
}

bool IsHostDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HostExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string JoinHost(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Finds a DOS name in a host folder: the exact host name, then a
// case-insensitive match of the long name, then an alias.
bool LookupName(const std::string& folder, const Text& dosName, std::string& hostName) {
  std::string utf8 = Cp437ToUtf8(dosName.Str());
  if (HostExists(JoinHost(folder, utf8))) {
    hostName = utf8;
    return true;
  }
  std::vector<DosEntry> entries;
  if (!ReadFolder(folder, entries)) return false;
  std::string key = Fold(dosName.Str());
  for (const DosEntry& e : entries) {
    std::string cp;
    if (Utf8ToCp437(e.HostName, cp) && Fold(cp) == key) {
      hostName = e.HostName;
      return true;
    }
  }
  for (const DosEntry& e : entries) {
    if (Fold(e.Name.Str()) == key) {
      hostName = e.HostName;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// The drive table

struct Drive {
  std::string Folder;             // empty: not mapped
  std::vector<std::string> Dir;   // host names below the folder
};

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
  Drive Drives[26];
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
  Table.Drives[2].Folder = "/";
  std::string cwd = HostWorkingDirectory();
  if (cwd.empty() && !StartDirectory.empty() && chdir(StartDirectory.c_str()) == 0) cwd = StartDirectory;
  Table.Drives[2].Dir = SplitHost(cwd);
  Table.Current = 2;
}

DriveTable& Drives() {
  if (!Table.Ready) ResetTable();
  return Table;
}

std::string HostPathOf(const Drive& d, const std::vector<std::string>& dir) {
  std::string path = d.Folder;
  for (const std::string& part : dir) path = JoinHost(path, part);
  return path;
}

// A drive letter (either case) as an index 0..25, or -1.
int DriveIndex(unsigned char letter) {
  unsigned char up = DosUpper(letter);
  return up >= 'A' && up <= 'Z' ? up - 'A' : -1;
}

// One directory step inside a drive.
int Step(const Drive& d, std::vector<std::string>& dir, const Text& part) {
  if (part.empty() || part == Text(".")) return 0;
  if (part == Text("..")) {
    if (!dir.empty()) dir.pop_back();  // ".." at the root stays there
    return 0;
  }
  std::string folder = HostPathOf(d, dir), host;
  if (!LookupName(folder, part, host) || !IsHostDirectory(JoinHost(folder, host))) return 3;
  dir.push_back(host);
  return 0;
}

// Walks a DOS path: the drive, then every directory before the last
// separator. The last part is left in `last`. Returns 0 or the DOS error.
int WalkPath(const Text& path, int& drive, std::vector<std::string>& dir, Text& last) {
  DriveTable& t = Drives();
  std::size_t i = 0;
  drive = t.Current;
  if (path.size() >= 2 && path[1] == ':') {
    drive = DriveIndex(path[0]);
    if (drive < 0) return 15;
    i = 2;
  }
  const Drive& d = t.Drives[drive];
  if (d.Folder.empty()) return 15;
  if (!IsHostDirectory(d.Folder)) return 152;
  if (i < path.size() && IsSeparator(path[i])) dir.clear();
  else dir = d.Dir;
  Text part;
  for (; i < path.size(); ++i) {
    if (IsSeparator(path[i])) {
      if (int r = Step(d, dir, part)) return r;
      part = Text();
    } else {
      part.Append(path[i]);
    }
  }
  last = part;
  return 0;
}

// The DOS name of each directory of a drive's path.
Text DosPathOf(int drive) {
  const Drive& d = Drives().Drives[drive];
  Text out;
  out.Append(static_cast<unsigned char>('A' + drive));
  out.Append(':');
  out.Append('\\');
  std::vector<std::string> up;
  for (std::size_t k = 0; k < d.Dir.size(); ++k) {
    if (k > 0) out.Append('\\');
    const std::string& host = d.Dir[k];
    std::string cp;
    if (PlainDosName(host, cp)) {
      out.Append(Text(cp));
    } else {
      std::vector<DosEntry> entries;
      std::string name;
      if (ReadFolder(HostPathOf(d, up), entries))
        for (const DosEntry& e : entries)
          if (e.HostName == host) name = e.Name.Str();
      if (name.empty()) name = AliasName(StemOf(host), 1);
      out.Append(Text(name));
    }
    up.push_back(host);
  }
  return out;
}

// Makes a drive current (function 0Eh, confirmed by 19h): false when it is
// not mapped or does not answer.
bool SelectDrive(unsigned char letter) {
  DriveTable& t = Drives();
  int n = DriveIndex(letter);
  if (n < 0) return false;
  Drive& d = t.Drives[n];
  if (d.Folder.empty()) return false;
  if (chdir(HostPathOf(d, d.Dir).c_str()) != 0) {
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
  if (int r = WalkPath(path, drive, dir, last)) return r;
  DriveTable& t = Drives();
  Drive& d = t.Drives[drive];
  if (int r = Step(d, dir, last)) return r;
  if (drive == t.Current && chdir(HostPathOf(d, dir).c_str()) != 0) return DosErrorFromErrno(errno);
  d.Dir = dir;
  return 0;
}

bool MatchPart(std::string_view mask, std::string_view name) {
  for (std::size_t i = 0;; ++i) {
    if (i == mask.size()) return i >= name.size();
    unsigned char m = static_cast<unsigned char>(mask[i]);
    if (m == '*') return true;
    if (i >= name.size()) {
      if (m == '?') continue;  // "?" also matches no character at the end
      return false;
    }
    if (m == '?') continue;
    if (DosUpper(m) != DosUpper(static_cast<unsigned char>(name[i]))) return false;
  }
}

void SplitName(std::string_view s, std::string_view& base, std::string_view& ext) {
  if (s == "." || s == "..") {
    base = s;
    ext = {};
    return;
  }
  std::size_t dot = s.find('.');
  if (dot == std::string_view::npos) {
    base = s;
    ext = {};
  } else {
    base = s.substr(0, dot);
    ext = s.substr(dot + 1);
  }
}

}  // namespace

// ---------------------------------------------------------------------------

bool IsValidDosName(const Text& name) {
  std::size_t dot = name.size();
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char c = name[i];
    if (c == '.') {
      if (dot != name.size()) return false;  // only one dot
      dot = i;
    } else if (c == ' ' || DosForbidden(c)) {
      return false;
    }
  }
  std::size_t baseLen = dot, extLen = dot == name.size() ? 0 : name.size() - dot - 1;
  if (baseLen < 1 || baseLen > 8) return false;
  if (dot != name.size() && (extLen < 1 || extLen > 3)) return false;
  return true;
}

std::vector<DosEntry> DosEntriesOf(const std::string& hostFolder) {
  std::vector<DosEntry> entries;
  ReadFolder(hostFolder, entries);
  return entries;
}

bool DosWildcardMatch(const Text& mask, const Text& name) {
  if (mask.empty()) return false;
  std::string m = mask.Str(), n = name.Str();
  std::string_view mb, me, nb, ne;
  SplitName(m, mb, me);
  SplitName(n, nb, ne);
  if (m == "." || m == "..") {  // a mask without wildcards of its own
    return m == n;
  }
  // The parts as the 8 + 3 fields of a DOS search hold them.
  return MatchPart(mb.substr(0, 8), nb) && MatchPart(me.substr(0, 3), ne);
}

int ResolveDosPath(const Text& dosPath, std::string& hostPath, bool exactLast) {
  int drive;
  std::vector<std::string> dir;
  Text last;
  if (int r = WalkPath(dosPath, drive, dir, last)) return r;
  const Drive& d = Drives().Drives[drive];
  if (last.empty() || last == Text(".") || last == Text("..")) {
    if (int r = Step(d, dir, last)) return r;
    hostPath = HostPathOf(d, dir);
    return 0;
  }
  std::string folder = HostPathOf(d, dir), host;
  if (exactLast || !LookupName(folder, last, host)) host = Cp437ToUtf8(last.Str());
  hostPath = JoinHost(folder, host);
  return 0;
}

void DriveReset() { ResetTable(); }

void DriveMap(char letter, const std::string& hostFolder) {
  DriveTable& t = Drives();
  int n = DriveIndex(static_cast<unsigned char>(letter));
  if (n < 0) return;
  Drive& d = t.Drives[n];
  d.Dir.clear();
  d.Folder = hostFolder;
  if (!d.Folder.empty() && d.Folder[0] != '/') d.Folder = JoinHost(HostWorkingDirectory(), d.Folder);
  while (d.Folder.size() > 1 && d.Folder.back() == '/') d.Folder.pop_back();
  if (n == t.Current && !d.Folder.empty() && chdir(d.Folder.c_str()) != 0) {
    // The working directory stays where it was until the drive answers.
  }
}

std::int32_t DriveSpace(std::uint8_t driveNumber) {
  if (driveNumber < 1 || driveNumber > 26) return -1;
  const Drive& d = Drives().Drives[driveNumber - 1];
  if (d.Folder.empty() || !IsHostDirectory(d.Folder)) return -1;
  struct statvfs vfs;
  if (statvfs(d.Folder.c_str(), &vfs) != 0) return -1;
  unsigned long long free = vfs.f_bavail;
  return static_cast<std::int32_t>(std::min<unsigned long long>(free, INT32_MAX));
}

Text CurrentDirectory() { return DosPathOf(Drives().Current); }

void ChangeDirectory(const Text& path, Place at) {
  Text p = path;
  for (std::size_t i = 0; i < p.size(); ++i)
    if (p[i] == 0) {
      p.Truncate(i);
      break;
    }
  if (p.size() >= 2 && p[1] == ':') {
    if (!SelectDrive(p[0])) RuntimeError(15, at);
    if (p.size() == 2) return;
  }
  if (p.empty()) RuntimeError(3, at);  // function 3Bh with an empty path
  if (int r = SetDirectory(p)) RuntimeError(r, at);
}

int FindFirst(const Text& pattern, std::uint8_t attrMask, SearchRec& rec) {
  rec.Hits.clear();
  rec.Next = 0;
  Text p = DosCallText(pattern);
  int drive;
  std::vector<std::string> dir;
  Text mask;
  int r = WalkPath(p, drive, dir, mask);
  if (r == 15) r = 3;  // function 4Eh knows path not found only
  if (r) return r;
  const Drive& d = Drives().Drives[drive];
  std::vector<DosEntry> entries;
  if (!ReadFolder(HostPathOf(d, dir), entries)) return 3;
  // An empty mask finds nothing; a search for the volume label alone finds
  // none, since no drive has one.
  if (mask.empty() || attrMask == 8) return 18;
  // Hidden, system and directory entries only when the mask asks for them;
  // volume labels never exist here.
  auto wanted = [&](std::uint8_t attr) { return (attr & 0x16 & ~attrMask) == 0; };
  if (!dir.empty()) {
    for (const char* dots : {".", ".."}) {
      DosEntry e;
      e.Name = Text(dots);
      e.Attr = 16;
      e.HostName = dots;
      if (wanted(e.Attr) && DosWildcardMatch(mask, e.Name)) rec.Hits.push_back(e);
    }
  }
  for (DosEntry& e : entries)
    if (wanted(e.Attr) && DosWildcardMatch(mask, e.Name)) rec.Hits.push_back(std::move(e));
  return FindNext(rec);
}

int FindNext(SearchRec& rec) {
  if (rec.Next >= rec.Hits.size()) return 18;
  const DosEntry& e = rec.Hits[rec.Next++];
  rec.Name = e.Name;
  rec.Attr = e.Attr;
  return 0;
}
