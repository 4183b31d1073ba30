// Code page 437, the host's character set. One 256-entry table serves the
// screen's glyphs and both directions of the conversion to UTF-8 at the host
// boundary (names, words, typed keys).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "calcformat/utf8.h"

// The glyph shown for a code: the IBM PC picture of every code, including the
// pictures of 0x01 to 0x1F and 0x7F; 0x00 is a blank.
const char* Cp437Glyph(std::uint8_t code);
// The Unicode code point of a code's glyph.
char32_t Cp437CodePoint(std::uint8_t code);
// The code for a code point, or -1 when code page 437 lacks it. Plain ASCII
// maps to itself.
int Cp437FromCodePoint(char32_t cp);

// Text for the host: 0x20 to 0x7E stay as they are, everything from 0x80 up
// becomes its UTF-8 form.
std::string Cp437ToUtf8(std::string_view cp437);
// Host text inside: false when it is not valid UTF-8 or holds a character
// that code page 437 lacks (out is then unspecified).
bool Utf8ToCp437(std::string_view utf8, std::string& out);
