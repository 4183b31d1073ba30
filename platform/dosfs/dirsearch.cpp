#include "platform/dosfs/dirsearch.h"

#include <cstring>
#include <string_view>

#include "platform/dosfs/files.h"
#include "platform/dosfs/paths.h"

namespace {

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

std::string_view View(const Text& t) {
  return std::string_view(reinterpret_cast<const char*>(t.data()), t.size());
}

bool Match(std::string_view m, std::string_view n) {
  if (m.empty()) return false;
  if (m == "." || m == "..") return m == n;  // a mask without wildcards of its own
  // Both fields begin with "*": every name matches, the dots too.
  if (m.substr(0, 3) == "*.*") return true;
  std::string_view mb, me, nb, ne;
  SplitName(m, mb, me);
  SplitName(n, nb, ne);
  // The parts as the 8 + 3 fields of a DOS search hold them.
  return MatchPart(mb.substr(0, 8), nb) && MatchPart(me.substr(0, 3), ne);
}

// Hidden, system and directory entries only when the mask asks for them;
// volume labels never exist here.
bool Wanted(std::uint8_t attr, std::uint8_t attrMask) { return (attr & 0x16 & ~attrMask) == 0; }

}  // namespace

bool DosWildcardMatch(const Text& mask, const Text& name) { return Match(View(mask), View(name)); }

bool DosWildcardMatch(std::string_view mask, std::string_view name) { return Match(mask, name); }

int SearchListing(const Text& pattern, bool withReadOnly,
                  std::shared_ptr<const FolderListing>& listing, bool& dots) {
  std::string folder;
  Text mask;
  bool atRoot = false;
  listing.reset();
  int r = ResolveSearchFolder(DosCallText(pattern), folder, mask, atRoot);
  if (r) return r;
  listing = FolderListingOf(folder, withReadOnly ? ListingDetail::Full : ListingDetail::Kinds);
  if (listing->Missing) {
    listing.reset();
    return 3;
  }
  dots = !atRoot;
  return 0;
}

int FindFirst(const Text& pattern, std::uint8_t attrMask, SearchRec& rec, bool withReadOnly) {
  rec = SearchRec();
  std::string folder;
  bool atRoot = false;
  int r = ResolveSearchFolder(DosCallText(pattern), folder, rec.Mask, atRoot);
  if (r) return r;
  rec.Listing = FolderListingOf(folder, withReadOnly ? ListingDetail::Full : ListingDetail::Kinds);
  if (rec.Listing->Missing) {
    rec.Listing.reset();
    return 3;
  }
  // An empty mask finds nothing; a search for the volume label alone finds
  // none, since no drive has one.
  if (rec.Mask.empty() || attrMask == 8) {
    rec.Listing.reset();
    return 18;
  }
  rec.AttrMask = attrMask;
  rec.Dots = !atRoot;
  if (rec.Listing->ReadError) rec.EndResult = rec.Listing->ReadError;
  return FindNext(rec);
}

int FindNext(SearchRec& rec) {
  if (!rec.Listing) return 18;
  std::string_view mask = View(rec.Mask);
  std::size_t dots = rec.Dots ? 2 : 0;
  const std::vector<ListedEntry>& entries = rec.Listing->Entries;
  while (rec.Next < dots + entries.size()) {
    std::size_t at = rec.Next++;
    if (at < dots) {
      std::string_view name = at == 0 ? "." : "..";
      if (Wanted(16, rec.AttrMask) && Match(mask, name)) {
        rec.Name = Text(name);
        rec.Attr = 16;
        return 0;
      }
      continue;
    }
    const ListedEntry& e = entries[at - dots];
    if (Wanted(e.Attr, rec.AttrMask) && Match(mask, std::string_view(e.Name, e.NameLen))) {
      rec.Name.Len = e.NameLen;  // no text built and cleared for every hit
      std::memcpy(rec.Name.Ch, e.Name, e.NameLen);
      rec.Attr = e.Attr;
      return 0;
    }
  }
  int result = rec.EndResult;
  rec.EndResult = 18;
  return result;
}
