// The TEXT variable (.89t, .9xt, .v2t) that the calculator's Text Editor
// opens: its object laid out from lines of the calculator's characters, cut
// into parts that each hold whole lines, and read back into its lines.
//
// The object, after the big-endian length word that every object of the
// calculator's heap begins with and that does not count itself:
//   2      the cursor offset, big-endian: where the editor puts its cursor
//   1+n+1  each line: its command byte (0x20 a plain line; 0x0C a page
//          break, 0x43 a command line, 0x50 a PrintObj line), its n
//          characters, then 0x0D; the last line ends with 0x00 instead
//   1      the tag 0xE0
//
// What each source says of it:
// - the TI link guide's "Variable formats" page (Text variables): the
//   cursor offset, two bytes, "in characters"; each line's type byte 0Ch
//   page break, 20h normal, 43h Command, 50h PrintObj, its characters "not
//   zero-terminated", then its delimiter, 0Dh a line break or 00h the end of
//   the file; last, the byte E0h. Its values of two bytes are big-endian.
// - the TI-89 / TI-92 Plus Developer Guide, chapter 14 (Data Types): every
//   object begins with a big-endian length word that does not count itself,
//   and ends with its tag; the text form of a program keeps a two-byte
//   "cursor position for editing" as well.
// - the TI file library (libtifiles and the wrap tool beside it): type 0x0B
//   is TEXT, with the extension 89t (9xt, v2t); its writer lays a text out
//   as [length][cursor][lines][0xE0], every line typed 0x20 and ended with
//   0x0D, the last with 0x00, and reads it back the same way; the tests read
//   our files back with libtifiles.
// The sources leave the cursor's value open. We write 1, as the file
// library's writer does for "the beginning of the file": the editor opens
// the text at its top, on the header line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "calcpack/varfile.h"

// The length of the object holding these lines (each a line's characters in
// the calculator's set, holding no 0x0D and no 0x00), without building it.
std::size_t TextObjectLength(const std::vector<std::string>& lines);

// Refuses (exit 1, naming path) a text object of that length longer than
// MaxObjectLength, pointing to --split.
void CheckTextLength(std::size_t length, const std::string& path);

// The object holding the lines, every one a plain line (0x20). The caller
// has checked that it is at most MaxObjectLength bytes (TextObjectLength).
Bytes BuildTextObject(const std::vector<std::string>& lines);

// The objects of a text too long for one variable: every part begins with
// the first line (the header), then whole lines in order, each part as full
// as it goes, none longer than MaxObjectLength. Refuses (exit 1, naming
// path) a header too long for a part of its own, a line that with the header
// passes MaxObjectLength (naming its number), and a text that needs more
// than MaxSplitParts parts.
std::vector<Bytes> SplitTextLines(const std::vector<std::string>& lines, const std::string& path);

// The lines of a text object (after its length word), without their
// command bytes, in the calculator's set. An object of the cursor and the
// tag alone holds no line. Refuses (exit 1) an object that is not laid out
// as above, saying so after where ("x.89t: the text object").
std::vector<std::string> TextObjectLines(const Bytes& object, const std::string& where);
