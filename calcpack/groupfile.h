// The group file (.89g, .9xg, .v2g): several string (or text) variables of
// one folder in one file, so that one send puts all of them on the
// calculator.
//
//   0x00  8  signature            0x3A  2  entries: the variables + 1
//   0x08  2  01 00                0x3C 16  the folder's entry, then one per
//   0x0A  8  folder, 0x00-padded           variable (see BuildGroupFile)
//   0x12 40  comment              then  4  the file's size, then A5 5A
// and then each variable's data as in a one-variable file: 00 00 00 00, the
// big-endian length word, the object, its checksum.
#pragma once
#include <string>
#include <vector>

#include "calcpack/varfile.h"

struct GroupVariable {
  std::string Name;  // 1 to CalcNameMax characters, checked by the caller
  Bytes Object;      // at most MaxObjectLength bytes
  std::uint8_t Type = StringTypeId;
};

// The whole file, every variable in folder with the attribute given, in the
// order given; the comment is the first variable's type's. The caller has checked the names and the
// objects; there are 2 to MaxSplitParts variables.
Bytes BuildGroupFile(const std::vector<GroupVariable>& variables, std::string_view folder,
                     CalcForm form, std::uint8_t attribute);
