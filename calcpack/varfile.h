// The bytes of a TI-89 family variable file holding one string variable (or
// one text variable, whose object textvar.h lays out).
//
// Layout (every field little-endian except the object's own length word):
//   0x00  8  signature            0x3C  4  offset of the data: 0x52
//   0x08  2  01 00                0x40  8  variable name, 0x00-padded
//   0x0A  8  folder, 0x00-padded  0x48  1  type 0x0C (string)
//   0x12 40  comment, 0x00-padded 0x49  1  attribute 0 none, 3 archived
//   0x3A  2  entries: 1           0x4A  2  00 00
//   0x4C  4  file size 0x5A + L   0x50  2  A5 5A
//   0x52  4  00 00 00 00          0x56  2  L, big-endian
//   0x58  L  the string object    0x58+L 2 checksum
// The checksum is the low 16 bits of the sum of the length word's and the
// object's bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "calcformat/calcname.h"
#include "calcformat/stringobject.h"

using Bytes = std::vector<std::uint8_t>;

// The three forms differ only in their signature.
enum class CalcForm { Ti89, Ti92Plus, Voyage200 };

// Everything in the file besides the object itself.
constexpr std::size_t VarFileOverhead = 0x5A;
constexpr std::uint8_t StringTypeId = 0x0C;
constexpr std::uint8_t TextTypeId = 0x0B;

// The attribute of a variable the calculator keeps in its flash archive.
constexpr std::uint8_t ArchivedAttribute = 3;

// Our comment: a fixed text, so that the same input always gives the same file.
constexpr std::string_view PackComment = "String variable made by Calcpack";
constexpr std::string_view TextPackComment = "Text variable made by Calcpack";

// The eight signature characters of a form.
std::string_view FormSignature(CalcForm form);

// The checksum the file stores after an object of that many bytes.
std::uint16_t ObjectChecksum(const Bytes& object);

// The whole file, its variable of the type given (StringTypeId or
// TextTypeId). The object must be at most MaxObjectLength bytes, the folder
// and the name 1 to CalcNameMax characters; the caller has checked them.
Bytes BuildVarFile(const Bytes& object, std::string_view folder, std::string_view name,
                   CalcForm form, std::uint8_t attribute = 0, std::uint8_t type = StringTypeId);

// The little-endian fields and the 0x00-padded names of the file's layout,
// for the group file too.
void PutLittle16(Bytes& out, std::uint16_t v);
void PutLittle32(Bytes& out, std::uint32_t v);
void PutPadded(Bytes& out, std::string_view s, std::size_t width);

// The file's signature, 01 00, the folder and our comment for variables of
// the type given: its first 0x3A bytes, the same for one variable and for a
// group.
void PutFileHeader(Bytes& out, std::string_view folder, CalcForm form,
                   std::uint8_t type = StringTypeId);

// A variable's data: 00 00 00 00, the big-endian length word, the object and
// its checksum.
void PutVariableData(Bytes& out, const Bytes& object);
