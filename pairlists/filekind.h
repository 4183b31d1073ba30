// What a file picked as a table is, told by its bytes and never by its name:
// a zip (an Anki package or a Mnemosyne card set, as its members say), text
// (a table in UTF-8, Windows-1252 or UTF-16), or neither.
#pragma once
#include <string_view>

enum class FileKind { Table, Package, Other };

// Text holds no 0x00 byte, unless it is UTF-16: a byte order mark first, or
// 0x00 bytes on every other byte of its start, as in UTF-16 of Latin letters.
FileKind KindOfFile(std::string_view bytes);

// Whether the start of a file named as a word list reads as a table of cards
// instead: its first line holds a tab, a comma or a semicolon, or is an
// export's header line ("#separator:tab"). A hint for a refused line only: a
// word list may hold such a line.
bool StartsLikeATable(std::string_view start);
