// The record of one read of a host folder: its entries under their DOS names,
// shared by the folder read that fills it, the short names that give its
// aliases and the searches that walk it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

// What a read of a folder learns besides the names: nothing; the kinds of the
// entries (folder, system, hidden), which the entry type of the read gives
// without a stat; or also the read-only bit of every regular file, which
// takes a stat of each.
enum class ListingDetail { Names = 0, Kinds = 1, Full = 2 };

// One entry of a folder listing: its DOS name and attribute, and its host name
// only where that differs from the DOS name.
struct ListedEntry {
  std::uint32_t HostAt = 0;   // the host name's offset in the listing's pool
  std::uint16_t HostLen = 0;  // 0: the host name is the DOS name itself
  std::uint8_t Attr = 0;      // 16 directory, 1 read-only, 2 hidden, 4 system
  std::uint8_t NameLen : 7 = 0;
  bool Aliased : 1 = false;  // the DOS name is an alias: the host name is no DOS name
  char Name[12] = {};
};

// A host folder read once: its entries in the order of the sorted host names
// (bytewise), without "." and "..".
struct FolderListing {
  std::string HostFolder;
  std::vector<ListedEntry> Entries;
  std::string Pool;      // the host names that differ from their DOS names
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
};
