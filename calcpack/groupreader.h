// A group file read back for --show: our own reading of the layout
// groupfile.h writes, each variable checked as a one-variable file is.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "calcpack/varreader.h"

// Whether the path names a group file: .89g, .9xg or .v2g, in either case.
bool IsGroupPath(std::string_view path);

// The string and text variables of the group file at path, in the file's
// order. Refuses (exit 1, naming path) a file that is not a group file of
// the TI-89 family, one that is cut short or whose table points outside it,
// a variable that is neither, and an object not laid out as its type's. A
// wrong checksum is not refused here.
std::vector<ReadVariable> ReadGroupFile(const std::string& path);
