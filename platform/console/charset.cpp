#include "platform/console/charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <strings.h>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/syscalls.h"

namespace {

constexpr std::uint8_t DefaultAttribute = 0x07;
constexpr std::uint8_t FullBlock = 0xDB;

// The line-drawing set's letter for code page 437's shades and box drawing,
// 0xB0 to 0xDA: the set has one shade ('a') and single lines only, so double
// and mixed lines take the single line of the same shape.
constexpr char LineLetters[] = "aaaxuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
constexpr std::uint8_t FirstLine = 0xB0;
constexpr std::uint8_t LastLine = 0xDA;

// Without colours these stand out in reverse video: the chooser's cursor bar
// (white on green), the name box's field (blue on blue) and the text typed in
// it (yellow on blue). Every other attribute is drawn in the terminal's own
// colours.
constexpr std::uint8_t ReversedWithoutColour[] = {0x2F, 0x11, 0x1E};

bool Utf8 = true;
bool Colours = true;
// The glyph of every code in a codeset other than UTF-8, and whether it goes
// out through the line-drawing set; UTF-8 takes the code page's own table.
std::array<std::string, 256> Glyph;
std::array<bool, 256> InLineSet;
// The codeset to UTF-32LE for typed bytes; (iconv_t)-1 when there is none.
iconv_t TypedIn = reinterpret_cast<iconv_t>(-1);

bool Reversed(std::uint8_t attribute) {
  for (std::uint8_t a : ReversedWithoutColour)
    if (a == attribute) return true;
  return false;
}

bool NamesUtf8(const char* codeset) {
  return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
}

// A code point in the codeset through iconv, or "?" where the codeset lacks it.
std::string InCodeset(iconv_t out, char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return std::string(1, static_cast<char>(cp));
  if (out == reinterpret_cast<iconv_t>(-1)) return "?";
  unsigned char in[4] = {static_cast<unsigned char>(cp), static_cast<unsigned char>(cp >> 8),
                         static_cast<unsigned char>(cp >> 16),
                         static_cast<unsigned char>(cp >> 24)};
  char bytes[16];
  char* inPtr = reinterpret_cast<char*>(in);
  char* outPtr = bytes;
  std::size_t inLeft = sizeof in, outLeft = sizeof bytes;
  iconv(out, nullptr, nullptr, nullptr, nullptr);
  if (iconv(out, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return "?";
  // A stateful codeset ends in its initial shift state.
  if (iconv(out, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return "?";
  return std::string(bytes, static_cast<std::size_t>(outPtr - bytes));
}

}  // namespace

void CharsetSet(const char* codeset, bool colours) {
  Colours = colours;
  Utf8 = NamesUtf8(codeset);
  if (TypedIn != reinterpret_cast<iconv_t>(-1)) iconv_close(TypedIn);
  TypedIn = reinterpret_cast<iconv_t>(-1);
  iconv_t out = reinterpret_cast<iconv_t>(-1);
  if (!Utf8) {
    out = iconv_open(codeset, "UTF-32LE");
    TypedIn = iconv_open("UTF-32LE", codeset);
  }
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<std::uint8_t>(c);
    InLineSet[c] = !Utf8 && code >= FirstLine && code <= LastLine;
    if (Utf8) continue;
    if (InLineSet[c]) {
      Glyph[c] = std::string(1, LineLetters[c - FirstLine]);
    } else {
      Glyph[c] = InCodeset(out, Cp437CodePoint(code));
    }
  }
  if (out != reinterpret_cast<iconv_t>(-1)) iconv_close(out);
}

void CharsetFromEnvironment() {
  std::setlocale(LC_CTYPE, "");
  const char* noColour = Sys.Getenv("NO_COLOR");
  CharsetSet(nl_langinfo(CODESET), !(noColour && *noColour));
}

bool CharsetUtf8() { return Utf8; }
bool CharsetColours() { return Colours; }

CellForm CellOut(std::uint8_t code, std::uint8_t attribute) {
  if (Utf8 && Colours) return {Cp437Glyph(code), false, attribute};
  const bool reversed = !Colours && Reversed(attribute);
  if (code == FullBlock && (!Utf8 || reversed)) {
    // A blank in the block's colour: its foreground as background too.
    if (!Colours) return {" ", false, StyleReverse};
    return {" ", false, (attribute & 0x0F) * 0x11};
  }
  int style = Colours ? attribute : reversed ? StyleReverse : DefaultAttribute;
  return {Utf8 ? Cp437Glyph(code) : Glyph[code].c_str(), InLineSet[code], style};
}

std::size_t DecodeCodesetChar(std::string_view s, bool final, int& code) {
  code = -1;
  if (TypedIn == reinterpret_cast<iconv_t>(-1)) return 1;
  // Longer and longer pieces until one is a whole character.
  for (std::size_t n = 1; n <= s.size() && n <= 8; ++n) {
    unsigned char out[4];
    char* inPtr = const_cast<char*>(s.data());
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t inLeft = n, outLeft = sizeof out;
    iconv(TypedIn, nullptr, nullptr, nullptr, nullptr);
    std::size_t rc = iconv(TypedIn, &inPtr, &inLeft, &outPtr, &outLeft);
    if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) {
      if (outLeft == 0) {
        char32_t cp = out[0] | (out[1] << 8) | (out[2] << 16) | (char32_t(out[3]) << 24);
        code = Cp437FromCodePoint(cp);
        return n - inLeft;
      }
      if (inLeft == 0) return n;  // a shift sequence alone: no character
      continue;
    }
    if (errno != EINVAL) return 1;  // not a character of the codeset: dropped
  }
  if (s.size() < 8 && !final) return 0;
  return 1;
}
