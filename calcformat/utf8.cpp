#include "calcformat/utf8.h"

void AppendUtf8(std::string& out, char32_t cp) {
  char bytes[4];
  out.append(bytes, EncodeUtf8(cp, bytes));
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
