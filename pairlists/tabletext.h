// The bytes of a flash-card table or a word list as UTF-8 text, and its line
// numbers. Spreadsheets on Windows save Windows-1252 or UTF-16; everything
// after this file works on UTF-8 only, so the choice of encoding is made
// here, once for the file.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "calcformat/charsetwords.h"
#include "pairlists/tablerefusals.h"

// A file's bytes 0x80 to 0xFF are read in a CalcCharset: Auto detects them
// (the rule differs for a table and a word list), the others say. Raw
// decodes nothing: every byte is the calculator's own, and the text after
// this file is those bytes, not UTF-8.

// A file that begins with a UTF-16 byte-order mark (LE or BE), decoded to
// UTF-8 into text (true); false, text untouched, for any other. A file whose
// 0x00 bytes stand at every second place, as UTF-16 puts them, is refused
// for want of a mark, as is UTF-16 that does not decode.
bool Utf16Decoded(std::string_view bytes, std::string& text, TableRefusals& refusals);
// Whether the file is UTF-16 by either rule above: a byte-order mark, or the
// 0x00 bytes of UTF-16 without one.
bool StartsAsUtf16(std::string_view bytes);

// The table's text. A UTF-16 table is decoded first (whatever the charset
// says); a Ctrl-Z ends the table wherever it stands; a UTF-8 byte-order mark
// at the start is dropped. Under Auto, valid UTF-8 is taken as it is and
// anything else read as Windows-1252; a table holding both valid multi-byte
// sequences and bytes that are not UTF-8 is refused with the line of the
// first such byte. Utf8 refuses a byte that is not UTF-8; Cp437 and
// Windows1252 convert. Raw keeps every byte before a Ctrl-Z as it is (no
// UTF-16, no byte-order mark dropped). A 0x00 byte, which would end the
// calculator's text, is refused.
std::string TableTextUtf8(std::string_view bytes, TableRefusals& refusals,
                          CalcCharset charset = CalcCharset::Auto);

// Whether the bytes are UTF-8 holding at least one multi-byte character, as
// the packager reads a text under its own auto rule.
bool HoldsUtf8(std::string_view bytes);

// Lines end at CR LF, at LF and at CR; a CR LF is one line end.
struct LineCount {
  std::size_t Line = 1;
  bool AfterCr = false;
};
// Counts a byte that has just been passed.
void CountByte(LineCount& count, unsigned char byte);
// The line (1-based) that the byte at offset lies on.
std::size_t LineAt(std::string_view text, std::size_t offset);
