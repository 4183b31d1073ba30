// UTF-8 read and written: the pieces of a stream of bytes, one character's
// code point and its bytes. The calculator's texts and names are read from
// UTF-8 and the host's text is written in it. It needs nothing of ours.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Where the run of ASCII bytes from i ends: the first byte above 0x7F, or the
// end. Eight bytes are tried at a time, since most texts are mostly ASCII.
inline std::size_t AsciiRunEnd(std::string_view bytes, std::size_t i) {
  for (std::uint64_t word; i + 8 <= bytes.size(); i += 8) {
    std::memcpy(&word, bytes.data() + i, 8);
    if (word & 0x8080808080808080u) break;
  }
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  return i;
}

// What the bytes at the start of a piece of UTF-8 hold.
enum class Utf8Kind {
  Char,  // a whole, valid sequence
  Bad,   // bytes that are no character: a byte that cannot begin one, a
         // sequence cut short by a byte that does not continue it, an
         // overlong form, a surrogate or a value past U+10FFFF
  Short  // the beginning of a sequence that the bytes end inside
};
struct Utf8Piece {
  Utf8Kind Kind;
  std::size_t Length;  // of the sequence; of the bad bytes; 0 when Short
  char32_t CodePoint;  // of a Char
};
// The piece at the start of `s` (not empty). A reader of a stream waits for
// more bytes after Short and drops the Length bytes of a Bad piece.
Utf8Piece ReadUtf8(std::string_view s);

// The UTF-8 sequence at the start of `s`: its length, and its code point in
// cp; 0 when the bytes there are not a whole valid sequence.
std::size_t DecodeUtf8(std::string_view s, char32_t& cp);

// A code point's UTF-8 form into out (room for 4 bytes); its length. The
// compiler may run it to build a table.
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

// Appends a code point's UTF-8 form.
void AppendUtf8(std::string& out, char32_t cp);
