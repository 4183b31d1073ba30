// The characters a UTF-8 text becomes on the calculator, and so how many
// bytes it takes there: one counting, shared by the programs that refuse a
// deck too long before writing it and by Calcpack that writes it.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "calcformat/utf8.h"

// The bytes of the combining marks (characters of a nonzero combining class)
// at the start of s.
std::size_t CombiningMarksAt(std::string_view s);

// The code points of the NFC form of valid UTF-8; its own code points when
// the composing library refuses it.
std::u32string ComposedForm(std::string_view utf8);

// The NFC form of a UTF-8 name, so that two spellings of one name (a letter
// and its combining mark, or the letter made whole) compare equal: the text
// itself when no character of it is at or above U+0300 (below it every
// character is its own composed form), or when it is not valid UTF-8.
std::string ComposedName(std::string_view utf8);

// Calls take(codePoint, offset, length) for each character the calculator is
// sent for utf8, in order: a character followed by combining marks (e and
// U+0301) is composed first, and each character of the composed form comes
// with the offset and length of the bytes it was made of. Stops at the first
// byte that begins no valid UTF-8 character and gives its offset;
// utf8.size() when the whole text was read.
template <class Take>
std::size_t ForEachCalcChar(std::string_view utf8, Take&& take) {
  for (std::size_t i = 0; i < utf8.size();) {
    const auto first = static_cast<unsigned char>(utf8[i]);
    char32_t cp = first;
    const std::size_t n = first < 0x80 ? 1 : DecodeUtf8(utf8.substr(i), cp);
    if (n == 0) return i;
    const std::size_t length = n + CombiningMarksAt(utf8.substr(i + n));
    if (length == n) take(cp, i, n);
    else
      for (char32_t c : ComposedForm(utf8.substr(i, length))) take(c, i, length);
    i += length;
  }
  return utf8.size();
}

// An ASCII byte that no byte above 0x7F follows: it has no near form and no
// combining mark to compose with, so it is one byte on the calculator.
inline bool PlainAsciiAt(std::string_view s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) < 0x80 &&
         (at + 1 == s.size() || static_cast<unsigned char>(s[at + 1]) < 0x80);
}

// ForEachCalcChar for most texts: a run of plain ASCII goes whole to
// plain(offset, length), and only the pieces between go through the decoding
// and the composing, to take as ForEachCalcChar gives them. A piece ends
// before the next plain ASCII byte, which never falls inside a character and
// its marks. Stops, as ForEachCalcChar does, at the first byte that begins no
// valid UTF-8 character.
template <class Plain, class Take>
std::size_t ForEachCalcRun(std::string_view utf8, Plain&& plain, Take&& take) {
  for (std::size_t at = 0; at < utf8.size();) {
    // Plain up to the byte before the first one above ASCII, which that
    // byte may compose with, or to the end.
    std::size_t end = AsciiRunEnd(utf8, at);
    if (end < utf8.size() && end > at) --end;
    if (end > at) plain(at, end - at);
    if (end == utf8.size()) break;
    at = end;
    while (end < utf8.size() && !PlainAsciiAt(utf8, end)) ++end;
    const std::size_t read = ForEachCalcChar(
        utf8.substr(at, end - at),
        [&](char32_t cp, std::size_t offset, std::size_t n) { take(cp, at + offset, n); });
    if (read < end - at) return at + read;
    at = end;
  }
  return utf8.size();
}

// The bytes of UTF-8 text in the calculator's character set, as Calcpack
// writes it with near forms: each character it is sent is one byte (its own
// code, or "?" when it has none), a character with a near form the length of
// that form. A byte that is not UTF-8 counts as one.
std::size_t CalcTextLength(std::string_view utf8);

// The bytes of the longest start of utf8 that takes at most maxLength of the
// calculator's bytes, counted as CalcTextLength counts, never cutting a
// character or its combining marks.
std::size_t CalcTextFitting(std::string_view utf8, std::size_t maxLength);
