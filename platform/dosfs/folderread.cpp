#include "platform/dosfs/folderread.h"

#include <malloc.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/base/hosterrors.h"
#include "platform/base/syscalls.h"
#include "platform/dosfs/hostcalls.h"
#include "platform/dosfs/shortnames.h"

namespace {

// The most a folder's size may set aside for its read at the start: what a
// folder of a few hundred thousand entries takes.
constexpr std::size_t MostForetoldBytes = std::size_t(16) << 20;

// The attribute of an entry, or false with errno when its kind cannot be
// learned.
bool AttributeOf(int dirFd, const char* name, std::uint8_t type, bool readOnlyBit,
                 std::uint8_t& attr) {
  attr = 0;
  if (type == DT_DIR) {
    attr = 16;
  } else if (type == DT_REG && !readOnlyBit) {
    attr = 0;
  } else if (type == DT_REG || type == DT_LNK || type == DT_UNKNOWN) {
    // A regular file needs its write bits; a link is followed to what it
    // names, a broken one counts as system.
    struct stat st;
    int error = HostStatAt(dirFd, name, st, type != DT_REG);
    if (type != DT_REG && (error == ENOENT || error == ELOOP || error == ENOTDIR))
      error = HostStatAt(dirFd, name, st, false);
    if (error != 0) {
      errno = error;
      return false;
    }
    if (S_ISDIR(st.st_mode)) attr = 16;
    else if (!S_ISREG(st.st_mode)) attr = 4;
    else if (readOnlyBit && (st.st_mode & 0222) == 0) attr = 1;
  } else {
    attr = 4;  // devices, pipes, sockets: system
  }
  if (name[0] == '.') attr |= 2;
  return true;
}

// Puts the entries in the order of their DOS names, the one sort of a read,
// in place; the places of the aliased entries move with them. While the
// entries move, an aliased entry carries its rank in the host order where its
// pool offset is kept, and the offset waits in that rank's slot.
void SortByDosName(FolderListing& listing) {
  std::vector<ListedEntry>& entries = listing.Entries;
  std::vector<std::uint32_t>& byHost = listing.AliasedByHost;
  for (std::uint32_t rank = 0; rank < byHost.size(); ++rank) {
    std::uint32_t place = byHost[rank];
    byHost[rank] = entries[place].HostAt;
    entries[place].HostAt = rank;
  }
  std::sort(entries.begin(), entries.end(),
            [](const ListedEntry& a, const ListedEntry& b) { return DosNameLess(a, b); });
  for (std::uint32_t k = 0; k < entries.size(); ++k) {
    if (!entries[k].Aliased) continue;
    std::uint32_t rank = entries[k].HostAt;
    entries[k].HostAt = byHost[rank];
    byHost[rank] = k;
  }
  byHost.shrink_to_fit();
}

// The listings of the open scope: one per host folder read in it; a scope
// sees few folders (the one listed and the parents its path walks through).
struct SharedScope {
  bool Open = false;
  std::vector<std::shared_ptr<const FolderListing>> Kept;
};
SharedScope Shared;

}  // namespace

std::shared_ptr<FolderListing> ReadFolderListing(const std::string& hostFolder,
                                                 ListingDetail detail) {
  auto listing = std::make_shared<FolderListing>();
  listing->HostFolder = hostFolder;
  listing->Detail = detail;

  DIR* dir = HostOpenDir(hostFolder);
  if (dir == nullptr) {
    if (errno == ENOENT || errno == ENOTDIR) listing->Missing = true;
    else listing->ReadError = DosErrorFromErrno(errno);
    return listing;
  }

  // Each entry is named and, with attributes, typed as readdir hands it out;
  // the host name goes to the pool only where it is not the DOS name. Both
  // tables are given room for the whole folder before the first entry, as
  // its size in bytes foretells it (on the common file systems an entry takes
  // at least 12 bytes of its folder, and the names fewer than all of them):
  // room set aside and never written costs no memory, while a table that
  // grows holds its old and new copy at once. Where the size foretells too
  // little, a table grows by half.
  std::size_t folderBytes = std::min<std::size_t>(HostFolderBytes(dir), MostForetoldBytes);
  listing->Entries.reserve(folderBytes / 12);
  listing->Pool.reserve(folderBytes);
  int fd = Sys.Dirfd(dir);
  std::vector<ListedEntry>& entries = listing->Entries;
  std::string& pool = listing->Pool;
  std::string cp;
  int failedErrno = 0;
  for (;;) {
    const dirent* d = HostReadDir(dir);
    if (d == nullptr) {
      if (errno != 0) failedErrno = errno;
      break;
    }
    const char* n = d->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    ListedEntry e;
    if (detail != ListingDetail::Names &&
        !AttributeOf(fd, n, d->d_type, detail == ListingDetail::Full, e.Attr)) {
      // An entry that has gone since the read named it is no loss; any other
      // failure leaves the listing short.
      if (errno != ENOENT && failedErrno == 0) failedErrno = errno;
      continue;
    }
    std::string_view host(n);
    bool plain = PlainDosName(host, cp);
    if (plain) {
      e.NameLen = static_cast<std::uint8_t>(cp.size());
      std::memcpy(e.Name, cp.data(), cp.size());
    }
    if (!plain || cp != host) {
      e.HostAt = static_cast<std::uint32_t>(pool.size());
      e.HostLen = static_cast<std::uint16_t>(host.size());
      if (pool.size() + host.size() > pool.capacity())
        pool.reserve(pool.size() + pool.size() / 2 + host.size() + 1024);
      pool.append(host);
    }
    if (entries.size() == entries.capacity())
      entries.reserve(entries.size() + entries.size() / 2 + 64);
    entries.push_back(e);
  }
  if (failedErrno != 0) listing->ReadError = DosErrorFromErrno(failedErrno);
  HostCloseDir(dir);

  GiveAliases(listing);
  SortByDosName(*listing);
  return listing;
}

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
  KeepHostStats(true);
}

void SharedListingsEnd() {
  Shared.Kept.clear();
  Shared.Open = false;
  KeepHostStats(false);
  // The read's working memory (its growing tables, the sort's order) is free
  // now: the pages it leaves in the middle of the heap go back to the host
  // instead of staying resident while the chooser waits for a key.
  malloc_trim(0);
}
