// The calculator's character set: the one code the TI-89, TI-92 Plus and
// Voyage 200 share for a Unicode character, as libticonv knows it, and the
// way back. Everything Calcpack asks of that library goes through here.
#pragma once
#include <string>
#include <string_view>

// What CalcCharFor gives for a character the calculator's set lacks.
constexpr int NoCalcChar = -1;

// The calculator's byte (0x01 to 0xFF) for the character, or NoCalcChar.
int CalcCharFor(char32_t codePoint);

// The calculator's text (no 0x00 byte in it) as the calculator shows it, in
// UTF-8.
std::string CalcTextAsUtf8(std::string_view calcText);
