// The calculator's character set: the one code the TI-89, TI-92 Plus and
// Voyage 200 share for a Unicode character, and the way back, from a table
// of the 256 codes built into the program.
#pragma once
#include <string>
#include <string_view>

// What CalcCharFor gives for a character the calculator's set lacks.
constexpr int NoCalcChar = -1;

// The calculator's byte (0x01 to 0xFF) for the character, or NoCalcChar (for
// 0, a surrogate, a value past U+10FFFF and every character the set lacks).
int CalcCharFor(char32_t codePoint);

// The calculator's text as the calculator shows it, in UTF-8; a 0x00 byte
// ends it. The barred x and y (a list's means) come out as their letter and
// U+0305 COMBINING OVERLINE.
std::string CalcTextAsUtf8(std::string_view calcText);
