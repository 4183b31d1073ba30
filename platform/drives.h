// Drives, directories and names. Drive C: is the host's root directory; tests
// map letters to folders of their own. Each drive has its own current
// directory, and the process's working directory follows the current drive's.
// Names are code page 437 inside and UTF-8 on the host; a host name that is no
// valid DOS name is reported under an alias (VOCABU~1.TXT).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "platform/text.h"

// The drive table. DriveReset: C: is "/", no other letter answers, C: is
// current and its current directory is the host's working directory.
void DriveReset();
// Maps a letter (A to Z) to a host folder; an empty folder unmaps it. The
// drive's current directory becomes its root.
void DriveMap(char letter, const std::string& hostFolder);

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
void ChangeDirectory(const Text& path, Place at = Place::current());

// One directory entry under its DOS name.
struct DosEntry {
  Text Name;                 // at most 12 characters, code page 437
  std::uint8_t Attr = 0;     // 16 directory, 1 read-only, 2 hidden
  std::string HostName;      // the name on the host, UTF-8 or raw bytes
};

// The entries of a host folder under their DOS names, in the fixed order of
// the sorted host names (bytewise), without "." and "..". Aliases are
// numbered here: per stem (base and extension), in that order, skipping a
// number whose alias is another entry's DOS name (case ignored); from ~10 on
// the base is shortened so that the name keeps 8 characters. An alias once
// given in a folder stays with its host name for the rest of the run while
// that name exists and no real name takes it (as a short name stored on a DOS
// disk would), so entries that come and go later do not renumber the aliases
// of a path already handed out. Leading dots do
// not count for the alias (.profile gives PROFIL~1). Attributes: 16 folder,
// 1 a regular file with no write bit for anyone, 2 a name beginning with a
// dot, 4 anything that is neither a regular file nor a folder. An empty list
// when the folder cannot be read.
std::vector<DosEntry> DosEntriesOf(const std::string& hostFolder);

// Find first / find next (functions 4Eh and 4Fh). The search record is the
// disk transfer area: after a success Name and Attr hold the hit. Returns 0 on
// success or the DOS error number (18 no more files, 3 path not found or an
// invalid drive, 152 a drive folder that cannot be reached). The pattern is
// cut at 79 and ended by a NUL; its last part is the mask, an empty mask finds
// nothing. "." and ".." (attribute 16) come first except at a drive's root.
// Normal files always match; hidden (2), system (4) and directory (16)
// entries only when their bit is in attrMask.
struct SearchRec {
  Text Name;
  std::uint8_t Attr = 0;
  std::vector<DosEntry> Hits;  // what is left to report
  std::size_t Next = 0;
};
int FindFirst(const Text& pattern, std::uint8_t attrMask, SearchRec& rec);
int FindNext(SearchRec& rec);

// DOS wildcard matching of one mask against one name: base and extension
// matched apart, case ignored (ASCII and the code page 437 letters with both
// cases), "*" takes the rest of its part, "?" one character or none at the
// end of its part, "*.*" also matches names without an extension; the mask's
// parts count 8 and 3 characters at most; an empty mask matches nothing.
bool DosWildcardMatch(const Text& mask, const Text& name);

// Whether a name is a valid DOS 8.3 name as it stands: a base of 1 to 8
// characters, optionally one dot and 1 to 3 more; no control character, no
// blank, none of *?/\|<>:"+=,;[] (code page 437 characters from 0x80 are
// allowed).
bool IsValidDosName(const Text& name);

// Resolving a DOS path to a host path: the drive, the directories on the way
// and the last name, each found exactly, then case-insensitively, then by
// alias. A last name that does not resolve keeps its own name (converted to
// UTF-8), so a create makes it. For a create (exactLast) the last name is
// never matched: it is the host name as given, so that a create cannot land
// on another file whose name differs in case or whose alias it is. Returns 0 and the host path, or the DOS error
// (3 for a directory on the way that does not exist, 15 an invalid drive,
// 152 a drive folder that cannot be reached). An empty last part, "." or ".."
// give the folder itself.
int ResolveDosPath(const Text& dosPath, std::string& hostPath, bool exactLast = false);
