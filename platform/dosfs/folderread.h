// The folder read: one opendir/readdir pass over a host folder under DOS
// names, and the scope in which the searches of one listing share that read.
#pragma once
#include <memory>
#include <string>

#include "platform/dosfs/listing.h"

// Reads a host folder in one pass; the DOS names and aliases are those of
// shortnames.h. A read that fails part way leaves out the entries that would
// need a new alias (nothing tells whether an unread entry already has that
// name) and changes no remembered alias.
//
// Attributes: 16 folder, 2 a name beginning with a dot, 4 anything that is
// neither a regular file nor a folder, and with Full detail 1 for a regular
// file with no write bit for anyone. The entry type of the read gives folders,
// links and other kinds; a stat is made only for an entry of unknown type, a
// link (followed), and with Full detail a regular file. With Names no stat is
// made and Attr is 0. An entry whose stat fails (but for one that has gone
// meanwhile) is left out and the read counts as failed: its ReadError tells.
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
// chooser answered from one read of each folder and one stat of each path,
// so that they agree with each other and the host is asked once. Begin drops
// whatever an earlier scope left (one left open when a failed check ended the
// program mid-listing) and opens a new one; End drops what the scope kept, so
// the next listing reads the folder anew and sees every change. The start-up
// of a run ends any open scope.
void SharedListingsBegin();
void SharedListingsEnd();
