#include "platform/codepage.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// The glyph of every code of code page 437 as a Unicode code point.
// clang-format off
constexpr char32_t Glyphs[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

// Every glyph's UTF-8 form, at most 3 bytes and a terminating zero, and the
// codes sorted by code point, both made by the compiler: a run builds no
// table and touches no page of its own for them.
struct GlyphTables {
  char Utf8[256][4] = {};
  std::pair<char32_t, std::uint8_t> ByCodePoint[256] = {};
};

// A code point's UTF-8 form into out (room for 4 bytes); its length.
constexpr std::size_t EncodeUtf8(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

constexpr bool AllInPlane0() {
  for (char32_t cp : Glyphs)
    if (cp >= 0x10000) return false;
  return true;
}
static_assert(AllInPlane0(), "a glyph's UTF-8 form takes more than 3 bytes");

constexpr GlyphTables MakeGlyphTables() {
  GlyphTables t;
  for (int c = 0; c < 256; ++c) {
    const char32_t cp = Glyphs[c];
    EncodeUtf8(cp, t.Utf8[c]);
    t.ByCodePoint[c] = {cp, static_cast<std::uint8_t>(c)};
  }
  // Code 0 draws as a blank but a typed blank is 0x20.
  t.ByCodePoint[0] = {0x20, 0x20};
  std::sort(std::begin(t.ByCodePoint), std::end(t.ByCodePoint));
  return t;
}

constexpr GlyphTables Table = MakeGlyphTables();

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  char bytes[4];
  out.append(bytes, EncodeUtf8(cp, bytes));
}

const char* Cp437Glyph(std::uint8_t code) { return Table.Utf8[code]; }

char32_t Cp437CodePoint(std::uint8_t code) { return Glyphs[code]; }

int Cp437FromCodePoint(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  const auto& v = Table.ByCodePoint;
  auto it = std::lower_bound(std::begin(v), std::end(v), std::make_pair(cp, std::uint8_t{0}));
  if (it != std::end(v) && it->first == cp) return it->second;
  return -1;
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  for (unsigned char c : cp437) {
    if (c < 0x80) out += static_cast<char>(c);
    else AppendUtf8(out, Glyphs[c]);
  }
  return out;
}

Utf8Piece ReadUtf8(std::string_view s) {
  const unsigned char lead = static_cast<unsigned char>(s[0]);
  if (lead < 0x80) return {Utf8Kind::Char, 1, lead};
  std::size_t len;
  char32_t cp, least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2, cp = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3, cp = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4, cp = lead & 0x07, least = 0x10000;
  } else {
    return {Utf8Kind::Bad, 1, 0};  // a byte that begins no sequence
  }
  for (std::size_t k = 1; k < len; ++k) {
    if (k >= s.size()) return {Utf8Kind::Short, 0, 0};
    const unsigned char c = static_cast<unsigned char>(s[k]);
    if ((c & 0xC0) != 0x80) return {Utf8Kind::Bad, k, 0};  // c may begin the next piece
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return {Utf8Kind::Bad, len, 0};
  return {Utf8Kind::Char, len, cp};
}

std::size_t DecodeUtf8(std::string_view s, char32_t& cp) {
  if (s.empty()) return 0;
  const Utf8Piece piece = ReadUtf8(s);
  if (piece.Kind != Utf8Kind::Char) return 0;
  cp = piece.CodePoint;
  return piece.Length;
}

bool Utf8ToCp437(std::string_view utf8, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp;
    std::size_t n = DecodeUtf8(utf8.substr(i), cp);
    if (n == 0) return false;
    int code = Cp437FromCodePoint(cp);
    if (code < 0) return false;
    out += static_cast<char>(code);
    i += n;
  }
  return true;
}
