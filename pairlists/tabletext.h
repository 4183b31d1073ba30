// The bytes of a flash-card table as UTF-8 text, and its line numbers.
// Spreadsheets on Windows save Windows-1252; everything after this file works
// on UTF-8 only, so the choice of encoding is made here, once for the table.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "pairlists/tablerefusals.h"

// Valid UTF-8 is taken as it is; anything else is read as Windows-1252 and
// converted. A table holding both valid multi-byte sequences and bytes that
// are not UTF-8 is refused with the line of the first such byte, as is a
// 0x00 byte, which would end the calculator's text. A BOM at the start is
// dropped.
std::string TableTextUtf8(std::string_view bytes, TableRefusals& refusals);

// Lines end at CR LF, at LF and at CR; a CR LF is one line end.
struct LineCount {
  std::size_t Line = 1;
  bool AfterCr = false;
};
// Counts a byte that has just been passed.
void CountByte(LineCount& count, unsigned char byte);
// The line (1-based) that the byte at offset lies on.
std::size_t LineAt(std::string_view text, std::size_t offset);
