// The directory search: find first and find next (functions 4Eh and 4Fh) with
// DOS wildcards, answered from a listing of the folder: inside a
// shared-listings scope (folderread.h) all searches of a folder share one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/base/text.h"
#include "platform/dosfs/folderread.h"
#include "platform/dosfs/shortnames.h"

// The search record is the disk transfer area: after a success Name and Attr
// hold the hit. The rest is the search's place in the folder's listing, which
// the search shares and never copies.
struct SearchRec {
  Text Name;
  std::uint8_t Attr = 0;
  std::shared_ptr<const FolderListing> Listing;
  Text Mask;
  std::uint8_t AttrMask = 0;
  bool Dots = false;     // "." and ".." come first
  std::size_t Next = 0;  // the next place to look at, the dots counted
  int EndResult = 18;    // what the search answers once the listing is done
};

// Returns 0 on success or the DOS error number (18 no more files, 3 path not
// found or an invalid drive, 152 a drive folder that cannot be reached). The
// pattern is ended by a NUL (and never cut short of the 255 characters of a
// text, unlike DOS's 79); its last
// part is the mask, an empty mask finds nothing. "." and ".." (attribute 16)
// come first except at a drive's root. Normal files always match; hidden (2),
// system (4) and directory (16) entries only when their bit is in attrMask. A
// folder that exists but cannot be read, or whose read fails part way, gives
// the hits it could read and then the DOS error of the failure (5 access
// denied, 162 an I/O error, ...) in place of 18, once.
// A caller that never looks at the read-only bit (1) may leave it out
// (withReadOnly false): it is the one attribute that costs a stat of every
// file, where the entry type of the folder read gives all the others.
int FindFirst(const Text& pattern, std::uint8_t attrMask, SearchRec& rec, bool withReadOnly = true);
int FindNext(SearchRec& rec);

// DOS wildcard matching of one mask against one name: base and extension
// matched apart, case ignored (ASCII and the code page 437 letters with both
// cases), "*" takes the rest of its part, "?" one character or none at the
// end of its part, "*.*" also matches names without an extension; the mask's
// parts count 8 and 3 characters at most; an empty mask matches nothing.
bool DosWildcardMatch(const Text& mask, const Text& name);
bool DosWildcardMatch(std::string_view mask, std::string_view name);

// The listing that FindFirst with this pattern would walk, for a caller that
// answers several masks of one folder in one walk of it: 0, the listing (its
// ReadError tells a read that failed) and whether "." and ".." come first;
// or the DOS error FindFirst gives (3 path not found or an invalid drive,
// 152 a drive folder that cannot be reached, the error of a stat on the way).
// The pattern's own mask is not looked at.
int SearchListing(const Text& pattern, bool withReadOnly,
                  std::shared_ptr<const FolderListing>& listing, bool& dots);
