#include "calctext/calcchars.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "calcformat/nearforms.h"
#include "calcformat/utf8.h"
#include "calctext/calclength.h"

namespace {

// The barred x and y, the means of a list's values, have no code point of
// their own: each is its letter followed by U+0305 COMBINING OVERLINE. In
// the table below such a code holds its letter with Barred set.
constexpr char32_t Overline = 0x0305;
constexpr char32_t Barred = 0x80000000;

// The character each calculator code stands for. 0x00 ends a text; the
// controls the calculator draws as pictures stand for those pictures, the
// others for themselves.
// clang-format off
constexpr char32_t Chars[256] = {
    0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007,
    0x0008, 0x0009, 0x000A, 0x2934, 0x000C, 0x000D, 0x2693, 0x2713,
    0x25FE, 0x25C2, 0x25B8, 0x25B4, 0x25BE, 0x2190, 0x2192, 0x2191,
    0x2193, 0x25C0, 0x25B6, 0x2B06, 0x222A, 0x2229, 0x2282, 0x2208,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x25C6,
    // Greek letters
    0x03B1, 0x03B2, 0x0393, 0x03B3, 0x0394, 0x03B4, 0x03B5, 0x03B6,
    0x03B8, 0x03BB, 0x03BE, 0x03A0, 0x03C0, 0x03C1, 0x03A3, 0x03C3,
    0x03C4, 0x03C6, 0x03C8, 0x03A9, 0x03C9,
    // Signs of mathematics: the exponent E (U+1D5A4, a sans-serif E), e,
    // i (U+1D48A, a bold italic i), the radian sign, the transpose, the
    // barred x and y, the comparisons and the angle.
    0x1D5A4, 0x212F, 0x1D48A, 0x02B3, 0x22BA, Barred | U'x', Barred | U'y',
    0x2264, 0x2260, 0x2265, 0x2220,
    // Latin-1, but for the signs the calculator puts in its place
    0x2026, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x221A, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x2212, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x207A, 0x00B9, 0x00BA, 0x00BB, 0x2202, 0x222B, 0x221E, 0x00BF,
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};
// clang-format on

// Every code's UTF-8 form (at most 4 bytes: a letter and the overline take
// 3) and the codes by code point, made by the compiler.
struct CharTables {
  char Utf8[256][4] = {};
  std::uint8_t Utf8Length[256] = {};
  std::pair<char32_t, std::uint8_t> ByCodePoint[256] = {};
  std::size_t Count = 0;
};

constexpr CharTables MakeCharTables() {
  CharTables t;
  // A character that two codes stand for is found at the code that is the
  // character's own value (below 0x100), else at the lower code: ranked so,
  // the one found comes first among equal code points.
  std::pair<std::pair<char32_t, int>, std::uint8_t> ranked[256] = {};
  std::size_t n = 0;
  for (int c = 0; c < 256; ++c) {
    const char32_t ch = Chars[c];
    if (ch & Barred) {
      const std::size_t len = EncodeUtf8(ch & ~Barred, t.Utf8[c]);
      t.Utf8Length[c] = static_cast<std::uint8_t>(len + EncodeUtf8(Overline, t.Utf8[c] + len));
      continue;  // no single character stands for it
    }
    t.Utf8Length[c] = static_cast<std::uint8_t>(EncodeUtf8(ch, t.Utf8[c]));
    if (c == 0) continue;  // ends a text, stands for nothing
    ranked[n++] = {{ch, ch == static_cast<char32_t>(c) ? -1 : c}, static_cast<std::uint8_t>(c)};
  }
  std::sort(ranked, ranked + n);
  for (std::size_t k = 0; k < n; ++k)
    if (t.Count == 0 || t.ByCodePoint[t.Count - 1].first != ranked[k].first.first)
      t.ByCodePoint[t.Count++] = {ranked[k].first.first, ranked[k].second};
  return t;
}

constexpr CharTables Table = MakeCharTables();

}  // namespace

int CalcCharFor(char32_t codePoint) {
  const auto* begin = Table.ByCodePoint;
  const auto* end = begin + Table.Count;
  const auto* it = std::lower_bound(begin, end, std::make_pair(codePoint, std::uint8_t{0}));
  if (it != end && it->first == codePoint) return it->second;
  return NoCalcChar;
}

std::string CalcTextAsUtf8(std::string_view calcText) {
  std::string out;
  out.reserve(calcText.size());
  for (unsigned char c : calcText) {
    if (c == 0) break;  // the end of a calculator's text
    out.append(Table.Utf8[c], Table.Utf8Length[c]);
  }
  return out;
}

WrittenChar WrittenFormOf(char32_t cp, bool nearForms) {
  WrittenChar w;
  w.Code = CalcCharFor(cp);
  if (w.Code == NoCalcChar) {
    std::string utf8;
    AppendUtf8(utf8, cp);
    const std::u32string composed = ComposedForm(utf8);
    if (composed.size() == 1 && composed[0] != cp) w.Code = CalcCharFor(composed[0]);
  }
  if (w.Code == NoCalcChar && nearForms) w.Near = NearFormOf(cp);
  return w;
}

bool IsBlankChar(char32_t cp) {
  constexpr char32_t Blanks[] = {'\t',   '\n',   '\f',   '\r',   0x20,   0xA0,
                                 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  return (cp >= 0x2000 && cp <= 0x200A) ||
         std::find(std::begin(Blanks), std::end(Blanks), cp) != std::end(Blanks);
}
