// A set of files (the parts of a split text and their group file) put in
// place whole or not at all: the folder holds the old set or the new one,
// never a mix, after any failure and any signal that can be caught.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "calcpack/varfile.h"

struct SetFile {
  std::string Path;
  Bytes Content;
};

// Every file is written as a temporary file in its folder and flushed to the
// disk before any rename; a failure until then removes the temporary files
// alone. Then, with INT, TERM, HUP, QUIT and TSTP held off, beforeRenames
// runs (the lines saying what was written), and the files are renamed into
// place in their order (the group file last), each old file kept under the
// temporary name until the last is in place; a failed rename puts back what
// the renames before it replaced. Only then are the old files and the paths
// of stale (parts of the old set that the new one lacks) removed; the lines
// returned name each that could not be ("PATH could not be removed: why"),
// the new set being whole all the same. Refuses (exit 1) a folder or a
// write-protected file under any of the paths.
std::vector<std::string> WriteSetInPlace(const std::vector<SetFile>& files,
                                         const std::vector<std::string>& stale,
                                         const std::function<void()>& beforeRenames);
