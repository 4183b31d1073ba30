// The calculator's character set: the one code the TI-89, TI-92 Plus and
// Voyage 200 share for a Unicode character, as libticonv knows it. Everything
// Calcpack asks of that library goes through this one function.
#pragma once

// What CalcCharFor gives for a character the calculator's set lacks.
constexpr int NoCalcChar = -1;

// The calculator's byte (0x01 to 0xFF) for the character, or NoCalcChar.
int CalcCharFor(char32_t codePoint);
