#include "platform/shortnames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "platform/codepage.h"
#include "platform/files.h"

namespace {

// ---------------------------------------------------------------------------
// Characters and names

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

// Characters DOS does not allow in a name (the blank and the dot are handled
// apart by the callers).
bool DosForbidden(unsigned char c) {
  return c < 0x20 || c == 0x7F || std::strchr("*?/\\|<>:\"+=,;[]", c) != nullptr;
}

// The host name in code page 437, every byte sequence that is no valid UTF-8
// and every character that code page 437 lacks turned into "_".
std::string LenientCp437(std::string_view host) {
  std::string out;
  std::size_t i = 0;
  while (i < host.size()) {
    unsigned char b = static_cast<unsigned char>(host[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    std::size_t n = b < 0x80             ? 1
                    : (b & 0xE0) == 0xC0 ? 2
                    : (b & 0xF0) == 0xE0 ? 3
                    : (b & 0xF8) == 0xF0 ? 4
                                         : 0;
    std::string piece;
    if (n != 0 && i + n <= host.size() && Utf8ToCp437(host.substr(i, n), piece)) {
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

AliasStem StemOf(std::string_view host) {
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
  if (stem.Base.empty()) stem.Base.assign(1, '_');
  return stem;
}

std::string AliasName(const AliasStem& stem, unsigned number) {
  std::string digits = std::to_string(number);
  std::size_t keep = std::min(stem.Base.size(), 8 - 1 - std::min<std::size_t>(digits.size(), 7));
  std::string name = stem.Base.substr(0, keep) + "~" + digits;
  if (!stem.Ext.empty()) name += "." + stem.Ext;
  return name;
}

// A folded DOS name as a fixed key, for the set of names taken in a folder.
using NameKey = std::array<char, 12>;
struct NameKeyHash {
  std::size_t operator()(const NameKey& k) const {
    return std::hash<std::string_view>()(std::string_view(k.data(), k.size()));
  }
};
NameKey KeyOf(std::string_view dosName) {
  NameKey k{};
  for (std::size_t i = 0; i < dosName.size() && i < k.size(); ++i)
    k[i] = static_cast<char>(DosUpper(static_cast<unsigned char>(dosName[i])));
  return k;
}

void SetName(ListedEntry& e, std::string_view dos) {
  e.NameLen = static_cast<std::uint8_t>(std::min(dos.size(), sizeof e.Name));
  std::memcpy(e.Name, dos.data(), e.NameLen);
}

bool ValidDosBytes(std::string_view name) {
  std::size_t dot = name.size();
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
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

// ---------------------------------------------------------------------------
// The aliases given so far, per host folder: those of the folder's last whole
// listing (shared with it, not copied), and those given while the folder
// could not be listed.

struct RememberedAlias {
  std::uint32_t HostAt = 0;
  std::uint16_t HostLen = 0;
  std::uint8_t AliasLen = 0;
  char Alias[12] = {};
};

// Aliases of a folder that could not be listed, in the order of their host
// names.
struct AliasList {
  std::string Pool;
  std::vector<RememberedAlias> Items;

  std::string_view Host(const RememberedAlias& r) const {
    return std::string_view(Pool).substr(r.HostAt, r.HostLen);
  }
  static std::string_view Alias(const RememberedAlias& r) {
    return std::string_view(r.Alias, r.AliasLen);
  }
  const RememberedAlias* Find(std::string_view host) const {
    auto it =
        std::lower_bound(Items.begin(), Items.end(), host,
                         [&](const RememberedAlias& r, std::string_view h) { return Host(r) < h; });
    return it != Items.end() && Host(*it) == host ? &*it : nullptr;
  }
  // Items must come in the order of their host names.
  void Add(std::string_view host, std::string_view alias) {
    RememberedAlias r;
    r.HostAt = static_cast<std::uint32_t>(Pool.size());
    r.HostLen = static_cast<std::uint16_t>(host.size());
    r.AliasLen = static_cast<std::uint8_t>(std::min(alias.size(), sizeof r.Alias));
    std::memcpy(r.Alias, alias.data(), r.AliasLen);
    Pool.append(host);
    Items.push_back(r);
  }
};

// Whether a listed entry's DOS name is an alias (its host name is no valid
// DOS name).
bool IsAlias(const FolderListing& listing, const ListedEntry& e) {
  std::string cp;
  return e.HostLen != 0 && !PlainDosName(listing.HostName(e), cp);
}

struct FolderAliases {
  std::shared_ptr<const FolderListing> Whole;  // only when it holds aliases
  AliasList Unlisted;

  // The alias remembered for a host name, or an empty view.
  std::string_view Find(std::string_view host) const {
    if (const RememberedAlias* r = Unlisted.Find(host)) return AliasList::Alias(*r);
    if (!Whole) return {};
    const FolderListing& l = *Whole;
    auto it = std::lower_bound(
        l.Entries.begin(), l.Entries.end(), host,
        [&](const ListedEntry& e, std::string_view h) { return l.HostName(e) < h; });
    if (it == l.Entries.end() || l.HostName(*it) != host || !IsAlias(l, *it)) return {};
    return std::string_view(it->Name, it->NameLen);
  }
  // Calls take(alias, host) for every remembered alias.
  template <typename Take>
  void ForEach(Take take) const {
    for (const RememberedAlias& r : Unlisted.Items) take(AliasList::Alias(r), Unlisted.Host(r));
    if (Whole)
      for (const ListedEntry& e : Whole->Entries)
        if (IsAlias(*Whole, e)) take(std::string_view(e.Name, e.NameLen), Whole->HostName(e));
  }
};

std::unordered_map<std::string, FolderAliases>& AliasMemory() {
  static std::unordered_map<std::string, FolderAliases> memory;
  return memory;
}

// ---------------------------------------------------------------------------
// Reading a folder

struct PendingFolderFailure {
  bool Active = false;
  std::string HostFolder;
  int HostErrno = 0;
  int AfterEntries = -1;
};
PendingFolderFailure PendingRead;
unsigned long FolderReads = 0;

std::uint8_t AttributeOf(int dirFd, const char* name, std::uint8_t type, bool readOnlyBit) {
  std::uint8_t attr = 0;
  if (type == DT_DIR) {
    attr = 16;
  } else if (type == DT_REG && !readOnlyBit) {
    attr = 0;
  } else if (type == DT_REG || type == DT_LNK || type == DT_UNKNOWN) {
    // A regular file needs its write bits; a link is followed to what it
    // names, a broken one counts as system.
    struct stat st;
    if (fstatat(dirFd, name, &st, type == DT_REG ? AT_SYMLINK_NOFOLLOW : 0) == 0 ||
        fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISDIR(st.st_mode)) attr = 16;
      else if (!S_ISREG(st.st_mode)) attr = 4;
      else if (readOnlyBit && (st.st_mode & 0222) == 0) attr = 1;
    }
  } else {
    attr = 4;  // devices, pipes, sockets: system
  }
  if (name[0] == '.') attr |= 2;
  return attr;
}

// Gives the aliases of the entries that need one (NameLen 0), in listing
// order. A listing read whole renews the folder's remembered aliases; one cut
// short by a failure keeps them and drops the entries with no alias yet.
void GiveAliases(const std::shared_ptr<FolderListing>& read,
                 const std::vector<std::size_t>& needAlias) {
  FolderListing& listing = *read;
  bool whole = listing.ReadError == 0;
  FolderAliases& memory = AliasMemory()[listing.HostFolder];
  if (needAlias.empty()) {
    if (whole) memory = FolderAliases();
    return;
  }
  std::vector<NameKey> plain;  // the real DOS names of the folder, folded
  plain.reserve(listing.Entries.size() - needAlias.size());
  for (const ListedEntry& e : listing.Entries)
    if (e.NameLen) plain.push_back(KeyOf(std::string_view(e.Name, e.NameLen)));
  std::sort(plain.begin(), plain.end());
  auto isPlain = [&](std::string_view alias) {
    return std::binary_search(plain.begin(), plain.end(), KeyOf(alias));
  };

  // An alias once given stays with its name while the name exists, as a
  // short name stored on a DOS disk does.
  std::unordered_set<NameKey, NameKeyHash> given;
  given.reserve(needAlias.size());
  std::vector<std::size_t> fresh;
  for (std::size_t i : needAlias) {
    ListedEntry& e = listing.Entries[i];
    std::string_view remembered = memory.Find(listing.HostName(e));
    if (!remembered.empty() && !isPlain(remembered)) {
      SetName(e, remembered);
      given.insert(KeyOf(remembered));
    } else if (whole) {
      fresh.push_back(i);
    }
  }
  // New aliases in the order of the sorted host names, numbered per stem,
  // never the name of another entry.
  std::unordered_map<std::string, unsigned> nextNumber;
  for (std::size_t i : fresh) {
    ListedEntry& e = listing.Entries[i];
    AliasStem stem = StemOf(listing.HostName(e));
    unsigned& n = nextNumber.try_emplace(stem.Base + "." + stem.Ext, 1).first->second;
    std::string alias = AliasName(stem, n);
    while (isPlain(alias) || given.count(KeyOf(alias))) alias = AliasName(stem, ++n);
    ++n;
    SetName(e, alias);
    given.insert(KeyOf(alias));
  }
  if (!whole) {
    std::erase_if(listing.Entries, [](const ListedEntry& e) { return e.NameLen == 0; });
    return;
  }
  // Only names that exist are remembered: those of this listing.
  memory = FolderAliases();
  memory.Whole = read;
}

// ---------------------------------------------------------------------------
// The listings of the open scope

// One listing per host folder read in the scope; a scope sees few folders
// (the one listed and the parents its path walks through).
struct SharedScope {
  bool Open = false;
  std::vector<std::shared_ptr<const FolderListing>> Kept;
};
SharedScope Shared;

}  // namespace

std::shared_ptr<const FolderListing> FolderListingOf(const std::string& hostFolder,
                                                     ListingDetail detail) {
  if (!Shared.Open) return ReadFolderListing(hostFolder, detail);
  for (std::shared_ptr<const FolderListing>& kept : Shared.Kept) {
    if (kept->HostFolder != hostFolder) continue;
    if (kept->Detail < detail) kept = ReadFolderListing(hostFolder, detail);
    return kept;
  }
  Shared.Kept.push_back(ReadFolderListing(hostFolder, detail));
  return Shared.Kept.back();
}

void SharedListingsBegin() {
  Shared.Kept.clear();
  Shared.Open = true;
}

void SharedListingsEnd() {
  Shared.Kept.clear();
  Shared.Open = false;
}

unsigned char DosUpper(unsigned char c) {
  static const UpperTable upper;
  return upper.Up[c];
}

std::string FoldDos(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(DosUpper(static_cast<unsigned char>(c)));
  return out;
}

bool IsValidDosName(const Text& name) {
  return ValidDosBytes(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
}

bool PlainDosName(std::string_view host, std::string& cp) {
  bool ascii = std::all_of(host.begin(), host.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    if (host.size() > 12 || !ValidDosBytes(host)) return false;
    cp.assign(host);
    return true;
  }
  return host.size() <= 12 * 4 && Utf8ToCp437(host, cp) && cp.size() <= 12 && ValidDosBytes(cp);
}

std::shared_ptr<FolderListing> ReadFolderListing(const std::string& hostFolder,
                                                 ListingDetail detail) {
  ++FolderReads;
  auto listing = std::make_shared<FolderListing>();
  listing->HostFolder = hostFolder;
  listing->Detail = detail;

  const PendingFolderFailure& failure = PendingRead;
  bool injected = failure.Active && failure.HostFolder == hostFolder;
  DIR* dir = nullptr;
  if (injected && failure.AfterEntries < 0) errno = failure.HostErrno;
  else dir = opendir(hostFolder.c_str());
  if (dir == nullptr) {
    if (errno == ENOENT || errno == ENOTDIR) listing->Missing = true;
    else listing->ReadError = DosErrorFromErrno(errno);
    return listing;
  }

  // Each entry is named and, with attributes, typed as readdir hands it out;
  // the host name goes to the pool only where it is not the DOS name.
  int fd = dirfd(dir);
  std::vector<ListedEntry>& entries = listing->Entries;
  std::string& pool = listing->Pool;
  std::string cp;
  int readErrno = 0;
  for (;;) {
    if (injected && entries.size() == static_cast<std::size_t>(failure.AfterEntries)) {
      readErrno = failure.HostErrno;
      break;
    }
    // A null from readdir is the end only when errno stays 0.
    errno = 0;
    const dirent* d = readdir(dir);
    if (d == nullptr) {
      readErrno = errno;
      break;
    }
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    std::string_view host(d->d_name);
    ListedEntry e;
    if (detail != ListingDetail::Names)
      e.Attr = AttributeOf(fd, d->d_name, d->d_type, detail == ListingDetail::Full);
    bool plain = PlainDosName(host, cp);
    if (plain) SetName(e, cp);
    if (!plain || cp != host) {
      e.HostAt = static_cast<std::uint32_t>(pool.size());
      e.HostLen = static_cast<std::uint16_t>(host.size());
      pool.append(host);
    }
    entries.push_back(e);
  }
  if (readErrno != 0) listing->ReadError = DosErrorFromErrno(readErrno);
  closedir(dir);

  entries.shrink_to_fit();
  pool.shrink_to_fit();
  const FolderListing& l = *listing;
  std::sort(entries.begin(), entries.end(), [&](const ListedEntry& a, const ListedEntry& b) {
    return l.HostName(a) < l.HostName(b);
  });
  std::vector<std::size_t> needAlias;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].NameLen == 0) needAlias.push_back(i);
  GiveAliases(listing, needAlias);
  return listing;
}

std::string AliasInUnlistedFolder(const std::string& hostFolder, const std::string& hostName) {
  FolderAliases& memory = AliasMemory()[hostFolder];
  std::string_view remembered = memory.Find(hostName);
  if (!remembered.empty()) return std::string(remembered);
  AliasStem stem = StemOf(hostName);
  std::string alias;
  for (unsigned n = 1;; ++n) {
    alias = AliasName(stem, n);
    bool taken = false;
    memory.ForEach([&](std::string_view a, std::string_view) { taken = taken || a == alias; });
    struct stat st;
    if (!taken && lstat((hostFolder + "/" + Cp437ToUtf8(alias)).c_str(), &st) != 0) break;
  }
  // Kept in the order of the host names.
  AliasList renewed;
  bool added = false;
  for (const RememberedAlias& r : memory.Unlisted.Items) {
    if (!added && hostName < memory.Unlisted.Host(r)) {
      renewed.Add(hostName, alias);
      added = true;
    }
    renewed.Add(memory.Unlisted.Host(r), AliasList::Alias(r));
  }
  if (!added) renewed.Add(hostName, alias);
  memory.Unlisted = std::move(renewed);
  return alias;
}

bool RememberedHostName(const std::string& hostFolder, const Text& alias, std::string& hostName) {
  auto it = AliasMemory().find(hostFolder);
  if (it == AliasMemory().end()) return false;
  std::string key = FoldDos(alias.Str());
  bool found = false;
  it->second.ForEach([&](std::string_view a, std::string_view host) {
    if (!found && a == key) {
      hostName = std::string(host);
      found = true;
    }
  });
  return found;
}

void FailFolderRead(const std::string& hostFolder, int hostErrno, int afterEntries) {
  PendingRead = PendingFolderFailure{true, hostFolder, hostErrno, afterEntries};
}

void ClearFolderReadFailure() { PendingRead = PendingFolderFailure(); }

unsigned long FolderReadCount() { return FolderReads; }
