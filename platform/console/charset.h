// The terminal's character set and colours, as the locale and NO_COLOR give
// them: what a screen cell's glyph and attribute become on the way out, and
// what typed bytes mean on the way in. UTF-8 with colours until told otherwise.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// Reads the locale's codeset (LC_CTYPE from the environment) and NO_COLOR
// (set and not empty: no colours). Called once at start.
void CharsetFromEnvironment();
// The same for a codeset as iconv names it ("UTF-8", "ISO-8859-1",
// "ANSI_X3.4-1968"); an unknown one counts as ASCII.
void CharsetSet(const char* codeset, bool colours);
bool CharsetUtf8();
bool CharsetColours();

// The style of a drawn cell: a DOS attribute (0 to 255; 0x07 is the
// terminal's own colours), or reverse video in the terminal's own colours.
constexpr int StyleReverse = 256;

// How one cell goes out to the terminal.
struct CellForm {
  const char* Bytes;  // the glyph in the terminal's codeset, NUL-terminated
  bool LineDrawing;   // Bytes are in the terminal's line-drawing set
  int Style;
};
// In UTF-8 with colours this is the code page 437 glyph in the cell's own
// attribute. Otherwise lines go out through the line-drawing set (double
// lines as single ones, the shades as its one shade), a full block as a blank
// in its foreground colour (reverse video without colours), every other glyph
// in the codeset or as '?'. Without colours the cursor bar and the input
// field are reverse video and everything else the terminal's own colours.
CellForm CellOut(std::uint8_t code, std::uint8_t attribute);

// One typed character of a codeset other than UTF-8, at the start of s (its
// first byte is 0x80 or above): returns the bytes it takes, 0 when more are
// needed and may still come (final false). code is its code page 437 code, or
// -1 when it has none (a byte the codeset does not use is dropped alone).
std::size_t DecodeCodesetChar(std::string_view s, bool final, int& code);
