// How many bytes a deck's text takes on the calculator, counted before it is
// written, so that a deck too long for one string is refused with the number
// of cards that fit, without the packager's character conversion.
#pragma once
#include <cstddef>
#include <string_view>

// The bytes of UTF-8 text in the calculator's character set: a character is
// one byte, a combining mark none (it joins the letter before it), a
// character with a near form the length of that form.
std::size_t CalcTextLength(std::string_view utf8);

// The string object's framing around the text: the opening byte, and the
// closing and type bytes; an entry adds its "|" and ":" to head and body.
constexpr std::size_t CalcFramingLength = 3;
constexpr std::size_t CalcEntryMarksLength = 2;
