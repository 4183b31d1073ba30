#include "platform/dosfs/shortnames.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/dosfs/hostcalls.h"

namespace {

// ---------------------------------------------------------------------------
// Characters and names

struct CharTables {
  unsigned char Up[256];
  bool Forbidden[256];
};

constexpr CharTables MakeCharTables() {
  CharTables t{};
  for (int c = 0; c < 256; ++c) {
    t.Up[c] = static_cast<unsigned char>(c);
    t.Forbidden[c] = c < 0x20 || c == 0x7F;
  }
  for (int c = 'a'; c <= 'z'; ++c) t.Up[c] = static_cast<unsigned char>(c - 'a' + 'A');
  const unsigned char pairs[][2] = {{0x87, 0x80}, {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E},
                                    {0x86, 0x8F}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};
  for (auto& p : pairs) t.Up[p[0]] = p[1];
  for (const char* s = "*?/\\|<>:\"+=,;[]"; *s; ++s)
    t.Forbidden[static_cast<unsigned char>(*s)] = true;
  return t;
}

// Built by the compiler: a lookup costs no guard of a first use.
constexpr CharTables Tables = MakeCharTables();

// Characters DOS does not allow in a name (the blank and the dot are handled
// apart by the callers).
bool DosForbidden(unsigned char c) { return Tables.Forbidden[c]; }

// The next character of a host name in code page 437 at host[i], advancing
// i: a character that code page 437 lacks gives "_" for its whole sequence,
// a byte that starts no valid UTF-8 sequence "_" for itself.
unsigned char NextLenient(std::string_view host, std::size_t& i) {
  unsigned char first = static_cast<unsigned char>(host[i]);
  if (first < 0x80) {  // ASCII: the character is its own byte in code page 437
    ++i;
    return first;
  }
  char32_t cp;
  std::size_t n = DecodeUtf8(host.substr(i), cp);
  if (n == 0) {
    ++i;
    return '_';
  }
  i += n;
  int code = Cp437FromCodePoint(cp);
  return code < 0 ? '_' : static_cast<unsigned char>(code);
}

// The alias stem of a name that is no valid DOS name: base and extension,
// upper case, blanks and dots left out, forbidden characters as "_".
struct AliasStem {
  char Base[6];
  char Ext[3];
  std::uint8_t BaseLen = 0, ExtLen = 0;
};

std::uint8_t CleanPart(std::string_view s, char* out, std::uint8_t max) {
  std::uint8_t n = 0;
  for (std::size_t i = 0; i < s.size() && n < max;) {
    unsigned char c = NextLenient(s, i);
    if (c == ' ' || c == '.') continue;
    out[n++] = static_cast<char>(DosForbidden(c) ? '_' : DosUpper(c));
  }
  return n;
}

AliasStem StemOf(std::string_view host) {
  // A dot file: the leading dots are not part of the alias (.profile gives
  // PROFIL~1). A dot is never part of a longer UTF-8 sequence, so the host
  // bytes tell where the parts are.
  std::size_t start = host.find_first_not_of('.');
  host = start == std::string_view::npos ? std::string_view() : host.substr(start);
  std::size_t dot = host.rfind('.');
  AliasStem stem;
  if (dot == std::string_view::npos) {
    stem.BaseLen = CleanPart(host, stem.Base, 6);
  } else {
    stem.BaseLen = CleanPart(host.substr(0, dot), stem.Base, 6);
    stem.ExtLen = CleanPart(host.substr(dot + 1), stem.Ext, 3);
  }
  if (stem.BaseLen == 0) {
    stem.Base[0] = '_';
    stem.BaseLen = 1;
  }
  return stem;
}

// A folded DOS name as a fixed key; all zeros is no name.
using NameKey = std::array<char, 12>;

NameKey KeyOf(std::string_view dosName) {
  NameKey k{};
  for (std::size_t i = 0; i < dosName.size() && i < k.size(); ++i)
    k[i] = static_cast<char>(DosUpper(static_cast<unsigned char>(dosName[i])));
  return k;
}

NameKey KeyOf(const AliasStem& stem) {
  NameKey k{};
  std::memcpy(k.data(), stem.Base, stem.BaseLen);
  std::memcpy(k.data() + 6, stem.Ext, stem.ExtLen);
  if (stem.ExtLen == 0) k[6] = '.';  // tells "AB" from "AB" with an extension
  return k;
}

// The alias of a stem with a number: the base cut so that the name keeps 8
// characters, "~", the digits, the extension. Returns its length.
std::uint8_t AliasName(const AliasStem& stem, unsigned number, char (&out)[12]) {
  char digits[10];
  std::size_t nd = 0;
  do {
    digits[nd++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0 && nd < 7);
  std::size_t keep = std::min<std::size_t>(stem.BaseLen, 8 - 1 - nd);
  std::size_t n = 0;
  std::memcpy(out, stem.Base, keep);
  n = keep;
  out[n++] = '~';
  while (nd > 0) out[n++] = digits[--nd];
  if (stem.ExtLen) {
    out[n++] = '.';
    std::memcpy(out + n, stem.Ext, stem.ExtLen);
    n += stem.ExtLen;
  }
  return static_cast<std::uint8_t>(n);
}

// A set of names, or a map from stem to number, in one flat table (open
// addressing, at most half full, doubled as it fills): no allocation per
// name.
template <typename Value>
struct FlatTable {
  std::vector<std::pair<NameKey, Value>> Slots = std::vector<std::pair<NameKey, Value>>(16);
  std::size_t Used = 0;

  static std::size_t HashOf(const NameKey& k) {
    // The key as two words, each spread over the whole word by a multiply
    // and a shift, so that names alike in their first bytes still part.
    std::uint64_t a;
    std::uint32_t b;
    std::memcpy(&a, k.data(), 8);
    std::memcpy(&b, k.data() + 8, 4);
    std::uint64_t h = a * 0x9E3779B97F4A7C15ull ^ b * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    return static_cast<std::size_t>(h ^ h >> 32);
  }
  // The slot of a key: its own, or the empty one where it would go.
  std::pair<NameKey, Value>& Slot(const NameKey& k) {
    static const NameKey empty{};
    std::size_t mask = Slots.size() - 1;
    for (std::size_t i = HashOf(k) & mask;; i = (i + 1) & mask)
      if (Slots[i].first == k || Slots[i].first == empty) return Slots[i];
  }
  Value* Find(const NameKey& k) {
    auto& s = Slot(k);
    return s.first == k ? &s.second : nullptr;
  }
  bool Has(const NameKey& k) { return Find(k) != nullptr; }
  // Sets the value of a key, adding the key when it is new.
  Value& Put(const NameKey& k, Value v) {
    if (Value* old = Find(k)) return *old = v;
    if (2 * (Used + 1) > Slots.size()) {
      std::vector<std::pair<NameKey, Value>> old(2 * Slots.size());
      old.swap(Slots);
      for (auto& s : old)
        if (s.first != NameKey{}) Slot(s.first) = s;
    }
    ++Used;
    auto& s = Slot(k);
    s = {k, v};
    return s.second;
  }
};

void SetName(ListedEntry& e, std::string_view dos) {
  e.NameLen = static_cast<std::uint8_t>(std::min(dos.size(), sizeof e.Name));
  std::memset(e.Name, ' ', sizeof e.Name);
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

struct FolderAliases {
  std::shared_ptr<const FolderListing> Whole;  // only when it holds aliases
  AliasList Unlisted;

  // The alias remembered for a host name, or an empty view.
  std::string_view Find(std::string_view host) const {
    if (!Unlisted.Items.empty())
      if (const RememberedAlias* r = Unlisted.Find(host)) return AliasList::Alias(*r);
    if (!Whole) return {};
    const ListedEntry* e = Whole->AliasedEntry(host);
    return e ? std::string_view(e->Name, e->NameLen) : std::string_view();
  }
  // Calls take(alias, host) for every remembered alias.
  template <typename Take>
  void ForEach(Take take) const {
    for (const RememberedAlias& r : Unlisted.Items) take(AliasList::Alias(r), Unlisted.Host(r));
    if (Whole)
      for (const ListedEntry& e : Whole->Entries)
        if (e.Aliased) take(std::string_view(e.Name, e.NameLen), Whole->HostName(e));
  }
};

// The folders whose aliases are remembered. A run lists few folders, so
// the list is searched in turn; each folder's record stays where it is made
// while others come and go.
struct RememberedFolder {
  std::string HostFolder;
  FolderAliases Aliases;
};
std::vector<std::unique_ptr<RememberedFolder>> AliasMemory;

// The aliases remembered for a folder, or nullptr.
FolderAliases* RememberedIn(const std::string& hostFolder) {
  for (const auto& f : AliasMemory)
    if (f->HostFolder == hostFolder) return &f->Aliases;
  return nullptr;
}

// The aliases remembered for a folder, made empty when there are none yet.
FolderAliases& RememberIn(const std::string& hostFolder) {
  if (FolderAliases* known = RememberedIn(hostFolder)) return *known;
  AliasMemory.push_back(std::make_unique<RememberedFolder>());
  AliasMemory.back()->HostFolder = hostFolder;
  return AliasMemory.back()->Aliases;
}

void Forget(const std::string& hostFolder) {
  std::erase_if(AliasMemory, [&](const auto& f) { return f->HostFolder == hostFolder; });
}

// Whether an alias carries a number of two digits or more.
bool NumberedFromTen(std::string_view alias) {
  std::size_t tilde = alias.rfind('~');
  return tilde != std::string_view::npos && tilde + 2 < alias.size() && alias[tilde + 2] >= '0' &&
         alias[tilde + 2] <= '9';
}

// Sorts places of entries by their host names. The names of one folder often
// begin alike ("word list 1.txt", "word list 2.txt"): the beginning all share
// is skipped, and the next 4 bytes, as one big-endian number (a name that
// ends first gives zeros, and no host name holds a zero byte), decide most
// comparisons without looking at the names again. The entries sorted have no
// DOS name yet: each keeps its number in the first bytes of its blank name
// field while the sort runs, so that the sort needs no table of its own.
void SortByHostName(FolderListing& listing, std::vector<std::uint32_t>& places) {
  if (places.size() < 2) return;
  std::vector<ListedEntry>& entries = listing.Entries;
  auto host = [&](std::uint32_t place) { return listing.HostName(entries[place]); };
  std::string_view first = host(places[0]);
  std::size_t common = first.size();
  for (std::uint32_t place : places) {
    std::string_view h = host(place);
    std::size_t n = 0, limit = std::min(common, h.size());
    while (n < limit && h[n] == first[n]) ++n;
    common = n;
  }
  for (std::uint32_t place : places) {
    std::string_view rest = host(place).substr(common);
    std::uint32_t key = 0;
    for (std::size_t j = 0; j < 4 && j < rest.size(); ++j)
      key |= std::uint32_t(static_cast<unsigned char>(rest[j])) << (24 - 8 * j);
    std::memcpy(entries[place].Name, &key, sizeof key);
  }
  auto keyOf = [&](std::uint32_t place) {
    std::uint32_t key;
    std::memcpy(&key, entries[place].Name, sizeof key);
    return key;
  };
  std::sort(places.begin(), places.end(), [&](std::uint32_t a, std::uint32_t b) {
    std::uint32_t ka = keyOf(a), kb = keyOf(b);
    return ka != kb ? ka < kb : host(a) < host(b);
  });
  for (std::uint32_t place : places) std::memset(entries[place].Name, ' ', sizeof(std::uint32_t));
}

// The names an alias must not take, folded: true for an alias given, false
// for a real name. Every alias holds a "~", so a real name without one never
// stands in the way.
using TakenNames = FlatTable<bool>;

// Pass 1: the places of the entries that need an alias (no DOS name yet), in
// the order of their host names, the order in which aliases are numbered and
// looked up; kept in the listing's AliasedByHost.
std::vector<std::uint32_t>& EntriesNeedingAliases(FolderListing& listing) {
  std::vector<std::uint32_t>& needed = listing.AliasedByHost;
  needed.clear();
  needed.reserve(std::count_if(listing.Entries.begin(), listing.Entries.end(),
                               [](const ListedEntry& e) { return e.NameLen == 0; }));
  for (std::uint32_t i = 0; i < listing.Entries.size(); ++i)
    if (listing.Entries[i].NameLen == 0) needed.push_back(i);
  SortByHostName(listing, needed);
  return needed;
}

// Pass 2: the real DOS names of the folder that look like aliases, which no
// alias may take.
TakenNames RealNamesWithTilde(const FolderListing& listing) {
  TakenNames taken;
  for (const ListedEntry& e : listing.Entries) {
    if (e.NameLen == 0 || !std::memchr(e.Name, '~', e.NameLen)) continue;
    taken.Put(KeyOf(std::string_view(e.Name, e.NameLen)), false);
  }
  return taken;
}

// Pass 3: an alias once given stays with its name while the name exists and
// no real name has taken it, as a short name stored on a DOS disk does. The
// entries given one here keep it; the others stay without a name.
void KeepRememberedAliases(FolderListing& listing, const std::vector<std::uint32_t>& needed,
                           const FolderAliases& memory, TakenNames& taken) {
  for (std::uint32_t i : needed) {
    ListedEntry& e = listing.Entries[i];
    std::string_view remembered = memory.Find(listing.HostName(e));
    if (remembered.empty()) continue;
    NameKey k = KeyOf(remembered);
    bool* alias = taken.Find(k);
    if (alias && !*alias) continue;  // a real name has it now
    SetName(e, remembered);
    e.Aliased = true;
    taken.Put(k, true);
  }
}

// The numbering of new aliases, stem by stem. An alias numbered below 10
// keeps its whole stem, so no other new alias can be the same (a stem gives
// each number once, and from 10 on the "~" is followed by two digits or
// more): it need not be kept among the taken names. From 10 on the base is
// cut, and two stems can give the same alias, but only with the same
// extension and the same first character: until a second stem so alike turns
// up (StemsAlike), no new alias is kept; when one does, those from ~10 on
// given so far are added.
struct AliasNumbering {
  FlatTable<unsigned> NextNumber;  // per stem, the number its next alias tries
  FlatTable<bool> KindsSeen;       // the first character and extension of every stem
  bool StemsAlike;
};

// The next number of a stem; for a stem not seen before also whether its kind
// makes the stems alike, and then the aliases from ~10 on given so far (to
// needed[upTo]) are taken.
unsigned& NumberOfStem(AliasNumbering& numbering, const AliasStem& stem,
                       const FolderListing& listing, const std::vector<std::uint32_t>& needed,
                       std::size_t upTo, TakenNames& taken) {
  NameKey stemKey = KeyOf(stem);
  if (unsigned* counter = numbering.NextNumber.Find(stemKey)) return *counter;
  AliasStem kind = stem;
  kind.BaseLen = 1;
  if (!numbering.StemsAlike && !numbering.KindsSeen.Has(KeyOf(kind))) {
    numbering.KindsSeen.Put(KeyOf(kind), true);
  } else if (!numbering.StemsAlike) {
    numbering.StemsAlike = true;
    for (std::size_t g = 0; g < upTo; ++g) {
      const ListedEntry& given = listing.Entries[needed[g]];
      std::string_view name(given.Name, given.NameLen);
      if (NumberedFromTen(name)) taken.Put(KeyOf(name), true);
    }
  }
  return numbering.NextNumber.Put(stemKey, 1);
}

// Pass 4: new aliases for the entries still without a name, in the order of
// the sorted host names, each the first of its stem from the stem's next
// number on that no taken name holds.
void NumberNewAliases(FolderListing& listing, const std::vector<std::uint32_t>& needed,
                      TakenNames& taken) {
  // A number of seven digits leaves no base at all: every stem of the
  // extension is then alike.
  AliasNumbering numbering{{}, {}, 2 * listing.Entries.size() >= 1000000};
  for (std::size_t j = 0; j < needed.size(); ++j) {
    ListedEntry& e = listing.Entries[needed[j]];
    if (e.NameLen) continue;  // it keeps the alias it was given before
    AliasStem stem = StemOf(listing.HostName(e));
    unsigned& n = NumberOfStem(numbering, stem, listing, needed, j, taken);
    char alias[12];
    std::uint8_t len = AliasName(stem, n, alias);
    NameKey k = KeyOf(std::string_view(alias, len));
    while (taken.Has(k)) {
      len = AliasName(stem, ++n, alias);
      k = KeyOf(std::string_view(alias, len));
    }
    if (n >= 10 && numbering.StemsAlike) taken.Put(k, true);
    ++n;
    SetName(e, std::string_view(alias, len));
    e.Aliased = true;
  }
}

// After a failed read, in place of pass 4: the entries left without a name
// go; the others move up to close the gaps, and their places in the host
// order move with them.
void DropEntriesWithoutName(FolderListing& listing, std::vector<std::uint32_t>& needed) {
  std::erase_if(needed, [&](std::uint32_t i) { return listing.Entries[i].NameLen == 0; });
  std::vector<std::uint32_t> moved(listing.Entries.size());
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < listing.Entries.size(); ++i) {
    moved[i] = kept;
    if (listing.Entries[i].NameLen) listing.Entries[kept++] = listing.Entries[i];
  }
  listing.Entries.resize(kept);
  for (std::uint32_t& i : needed) i = moved[i];
}

}  // namespace

void GiveAliases(const std::shared_ptr<FolderListing>& read) {
  FolderListing& listing = *read;
  const bool whole = listing.ReadError == 0;
  std::vector<std::uint32_t>& needed = EntriesNeedingAliases(listing);
  if (needed.empty()) {
    // Nothing to remember: the folder's earlier aliases are of names gone.
    if (whole) Forget(listing.HostFolder);
    return;
  }
  FolderAliases& memory = RememberIn(listing.HostFolder);
  TakenNames taken = RealNamesWithTilde(listing);
  KeepRememberedAliases(listing, needed, memory, taken);
  if (!whole) {
    DropEntriesWithoutName(listing, needed);
    return;
  }
  NumberNewAliases(listing, needed, taken);
  // Only names that exist are remembered: those of this listing.
  memory = FolderAliases();
  memory.Whole = read;
}

unsigned char DosUpper(unsigned char c) { return Tables.Up[c]; }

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

std::string AliasInUnlistedFolder(const std::string& hostFolder, const std::string& hostName) {
  FolderAliases& memory = RememberIn(hostFolder);
  std::string_view remembered = memory.Find(hostName);
  if (!remembered.empty()) return std::string(remembered);
  AliasStem stem = StemOf(hostName);
  char buf[12];
  std::string alias;
  for (unsigned n = 1;; ++n) {
    alias.assign(buf, AliasName(stem, n, buf));
    bool taken = false;
    memory.ForEach([&](std::string_view a, std::string_view) { taken = taken || a == alias; });
    struct stat st;
    if (!taken && HostStat(hostFolder + "/" + Cp437ToUtf8(alias), st, false) != 0) break;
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
  const FolderAliases* memory = RememberedIn(hostFolder);
  if (!memory) return false;
  std::string key = FoldDos(alias.Str());
  bool found = false;
  memory->ForEach([&](std::string_view a, std::string_view host) {
    if (!found && a == key) {
      hostName = std::string(host);
      found = true;
    }
  });
  return found;
}
