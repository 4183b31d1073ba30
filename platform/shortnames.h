// Short names: the DOS name of every host name, and one read of a host folder
// under those names. A host name that is a valid DOS name stands as itself;
// any other gets an alias (VOCABU~1.TXT) that stays with it for the run.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

// Case folding of code page 437: ASCII letters and the accented letters that
// have both cases in the code page.
unsigned char DosUpper(unsigned char c);
std::string FoldDos(std::string_view s);

// Whether a name is a valid DOS 8.3 name as it stands: a base of 1 to 8
// characters, optionally one dot and 1 to 3 more; no control character, no
// blank, none of *?/\|<>:"+=,;[] (code page 437 characters from 0x80 are
// allowed).
bool IsValidDosName(const Text& name);

// The DOS name of a host name that needs no alias (its code page 437 form),
// or false.
bool PlainDosName(std::string_view host, std::string& cp);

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
  std::uint8_t NameLen = 0;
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

// Reads a host folder in one opendir/readdir pass. Aliases are numbered per
// stem (base and extension) in the order of the sorted host names, skipping a
// number whose alias is another entry's DOS name (case ignored); from ~10 on
// the base is shortened so that the name keeps 8 characters. Leading dots do
// not count for the alias (.profile gives PROFIL~1). An alias once given in a
// folder stays with its host name for the rest of the run while that name
// exists and no real name takes it, so entries that come and go do not
// renumber the aliases of a path already handed out. A read that fails part
// way leaves out the entries that would need a new alias (nothing tells
// whether an unread entry already has that name) and changes no remembered
// alias.
//
// Attributes: 16 folder, 2 a name beginning with a dot, 4 anything that is
// neither a regular file nor a folder, and with Full detail 1 for a regular
// file with no write bit for anyone. The entry type of the read gives folders,
// links and other kinds; a stat is made only for an entry of unknown type, a
// link (followed), and with Full detail a regular file. With Names no stat is
// made and Attr is 0.
std::shared_ptr<FolderListing> ReadFolderListing(const std::string& hostFolder,
                                                 ListingDetail detail);

// The listing of a host folder with at least the detail asked for. Inside a
// shared-listings scope, the one already read in it for that folder when its
// detail is enough, else a new read that the scope keeps in its place; a read
// that failed is kept as well, so every search of the scope sees the same
// failure (its ReadError or Missing tells it from a whole one). Outside a
// scope, always a new read.
std::shared_ptr<const FolderListing> FolderListingOf(const std::string& hostFolder,
                                                     ListingDetail detail);

// A shared-listings scope: the searches and lookups of one listing of the
// chooser (its directory pass and one pass per mask element) answered from
// one read of each folder, so that they agree with each other and the folder
// is read once. Begin drops whatever an earlier scope left (one left open
// when a failed check ended the program mid-listing) and opens a new one; End
// drops what the scope kept, so the next listing reads the folder anew and
// sees every change. The start-up of a run ends any open scope.
void SharedListingsBegin();
void SharedListingsEnd();

// The alias a folder on a path gets when its parent cannot be listed: the one
// remembered for it, or the first of its stem that no remembered alias and no
// host entry of exactly that name holds; it is remembered, so that it
// resolves back to its own host name.
std::string AliasInUnlistedFolder(const std::string& hostFolder, const std::string& hostName);
// The host name a remembered alias of that folder stands for (case ignored),
// or false.
bool RememberedHostName(const std::string& hostFolder, const Text& alias, std::string& hostName);

// Tests: every read of that host folder fails with the host error, at
// opendir when afterEntries is negative, else readdir fails after handing out
// that many entries, until cleared. A new call replaces the pending failure.
void FailFolderRead(const std::string& hostFolder, int hostErrno, int afterEntries = -1);
void ClearFolderReadFailure();
// Tests: how many times a host folder has been read so far.
unsigned long FolderReadCount();
