// A text too long for one calculator string, cut into parts that each are a
// whole string of their own: the same header first, then whole entries.
#pragma once
#include <string>
#include <vector>

#include "calcpack/varfile.h"

// The string objects (0x00, the header, entries, 0x00, 0x2D) of a converted
// object, in the calculator's character set. The header is the text before
// its first "|"; each entry runs from a "|" to the next. Entries go in order,
// each part as full as it goes, none longer than MaxObjectLength. Refuses
// (exit 1, naming path) an entry that with the header alone passes that
// length, naming it by its number and head, and a text that needs more than
// MaxSplitParts parts.
std::vector<Bytes> SplitObject(const Bytes& object, const std::string& path);
