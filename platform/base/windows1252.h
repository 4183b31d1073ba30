// Windows-1252, the character set spreadsheets and editors on Windows save
// in: its code points, and its text as UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The code point of a byte. Windows-1252 differs from Latin-1 only in 0x80 to
// 0x9F; its five unused codes there are taken as the C1 controls of the same
// number.
char32_t Windows1252CodePoint(std::uint8_t byte);

// The text in UTF-8: ASCII as it is, every other byte its code point's form.
std::string Windows1252ToUtf8(std::string_view bytes);
