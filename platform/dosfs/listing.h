// The record of one read of a host folder: its entries under their DOS names,
// shared by the folder read that fills it, the short names that give its
// aliases and the searches that walk it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/text.h"

// What a read of a folder learns besides the names: nothing; the kinds of the
// entries (folder, system, hidden), which the entry type of the read gives
// without a stat; or also the read-only bit of every regular file, which
// takes a stat of each.
enum class ListingDetail { Names = 0, Kinds = 1, Full = 2 };

// One entry of a folder listing: its DOS name and attribute, and its host name
// only where that differs from the DOS name. The name is padded with blanks
// to 12 bytes, so that comparing the 12 bytes orders entries as the chooser
// shows them.
struct ListedEntry {
  std::uint32_t HostAt = 0;   // the host name's offset in the listing's pool
  std::uint16_t HostLen = 0;  // 0: the host name is the DOS name itself
  std::uint8_t Attr = 0;      // 16 directory, 1 read-only, 2 hidden, 4 system
  std::uint8_t NameLen : 7 = 0;
  bool Aliased : 1 = false;  // the DOS name is an alias: the host name is no DOS name
  char Name[12] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
};

// Whether a comes before b in the order of their blank-padded DOS names, byte
// by byte as unsigned values: the first 8 bytes as one big-endian number,
// then the last 4.
inline bool DosNameLess(const ListedEntry& a, const ListedEntry& b) {
  std::uint64_t a8, b8;
  std::memcpy(&a8, a.Name, 8);
  std::memcpy(&b8, b.Name, 8);
  if (a8 != b8) return __builtin_bswap64(a8) < __builtin_bswap64(b8);
  std::uint32_t a4, b4;
  std::memcpy(&a4, a.Name + 8, 4);
  std::memcpy(&b4, b.Name + 8, 4);
  return __builtin_bswap32(a4) < __builtin_bswap32(b4);
}

// A host folder read once: its entries in the order of their DOS names
// (bytewise, blank-padded), without "." and "..".
struct FolderListing {
  std::string HostFolder;
  std::vector<ListedEntry> Entries;
  std::string Pool;  // the host names that differ from their DOS names
  // The places in Entries of the entries under an alias, in the order of
  // their host names (bytewise).
  std::vector<std::uint32_t> AliasedByHost;
  bool Missing = false;  // no such folder (or not a folder)
  int ReadError = 0;     // a DOS error when the read failed; Entries then
                         // hold what was read before the failure
  ListingDetail Detail = ListingDetail::Names;

  Text DosName(const ListedEntry& e) const {
    return Text(reinterpret_cast<const unsigned char*>(e.Name), e.NameLen);
  }
  std::string_view HostName(const ListedEntry& e) const {
    return e.HostLen ? std::string_view(Pool).substr(e.HostAt, e.HostLen)
                     : std::string_view(e.Name, e.NameLen);
  }
  // The entry under an alias whose host name this is, or nullptr.
  const ListedEntry* AliasedEntry(std::string_view host) const {
    auto it = std::lower_bound(
        AliasedByHost.begin(), AliasedByHost.end(), host,
        [&](std::uint32_t i, std::string_view h) { return HostName(Entries[i]) < h; });
    if (it == AliasedByHost.end() || HostName(Entries[*it]) != host) return nullptr;
    return &Entries[*it];
  }
};
