// Drives and current directories. Drive C: is the host's root directory; tests
// map letters to folders of their own. Each drive has its own current
// directory, and the process's working directory follows the current drive's.
// Names are code page 437 inside and UTF-8 on the host; a host name that is no
// valid DOS name is reported under an alias (shortnames.h). This header brings
// the drive table, the path resolution and the directory search with it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/runtime.h"
#include "platform/base/text.h"
#include "platform/dosfs/dirsearch.h"
#include "platform/dosfs/drivetable.h"
#include "platform/dosfs/folderread.h"
#include "platform/dosfs/paths.h"
#include "platform/dosfs/shortnames.h"

// Function 36h for drive number 1 (A:) to 26 (Z:): the free clusters, or -1 for
// a drive that is not mapped or whose folder cannot be reached.
std::int32_t DriveSpace(std::uint8_t driveNumber);

// Functions 19h and 47h: "C:\DICT\OLD", or "C:\" for a root; each folder
// under its DOS name (the alias when the host name is no valid DOS name).
Text CurrentDirectory();

// Change directory with the drive rules: for a text whose second character is
// a colon the drive is selected first (error 15 when it does not become
// current), and only when characters follow the colon does the directory
// change run on the whole text. Failures end the program (3 path not found).
// "\" starts at the drive's root, "." and ".." work, ".." at the root stays
// there; '/' is a separator too. The process's working directory follows the
// current drive's. A drive whose current directory has gone answers at its
// root.
void ChangeDirectory(const Text& path, Place at = Place::Of("ChangeDirectory"));

// One directory entry under its DOS name.
struct DosEntry {
  Text Name;              // at most 12 characters, code page 437
  std::uint8_t Attr = 0;  // 16 directory, 1 read-only, 2 hidden, 4 system
  std::string HostName;   // the name on the host, UTF-8 or raw bytes
};

// The entries of a host folder under their DOS names with their attributes,
// as ReadFolderListing gives them (folderread.h); an empty list when the
// folder cannot be read.
std::vector<DosEntry> DosEntriesOf(const std::string& hostFolder);
