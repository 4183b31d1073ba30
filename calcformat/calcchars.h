// The calculator's character set: the one code the TI-89, TI-92 Plus and
// Voyage 200 share for a Unicode character, and the way back, from a table
// of the 256 codes built into the program. Calcpack writes by it, and
// pairlists reads it to say, before the hand-off, which characters of a deck
// will not arrive as they are.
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

// How a character above ASCII is written: the calculator's code for it or
// for its composed form (U+212B ANGSTROM SIGN is Å), else its near form when
// nearForms is set and it has one, else "?".
struct WrittenChar {
  int Code = NoCalcChar;
  std::string_view Near;  // empty with no code: written as "?"
};
WrittenChar WrittenFormOf(char32_t codePoint, bool nearForms);

// A blank: a tab, line or page end, or a Unicode space or line or paragraph
// separator (categories Zs, Zl and Zp). One of another width would not show
// as itself in a line that names it: it is named by its code point instead.
bool IsBlankChar(char32_t codePoint);
