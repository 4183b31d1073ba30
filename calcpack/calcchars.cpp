#include "calcpack/calcchars.h"

#include <cstring>

// The library's header uses the C keyword restrict.
#define restrict __restrict__
#include <tilp2/ticonv.h>
#undef restrict

int CalcCharFor(char32_t codePoint) {
  if (codePoint == 0 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    return NoCalcChar;
  // The library takes a 0-terminated UTF-16 text.
  unsigned short utf16[3] = {0, 0, 0};
  if (codePoint < 0x10000) {
    utf16[0] = static_cast<unsigned short>(codePoint);
  } else {
    char32_t v = codePoint - 0x10000;
    utf16[0] = static_cast<unsigned short>(0xD800 + (v >> 10));
    utf16[1] = static_cast<unsigned short>(0xDC00 + (v & 0x3FF));
  }
  // Every model of the family maps through the same table; the result is a
  // new text that the library's own free function gives back. A character
  // the table lacks comes back as "?".
  char* ti = ticonv_charset_utf16_to_ti(CALC_TI89, utf16);
  if (ti == nullptr) return NoCalcChar;
  int code = NoCalcChar;
  if (std::strlen(ti) == 1 && (ti[0] != '?' || codePoint == U'?'))
    code = static_cast<unsigned char>(ti[0]);
  ticonv_ti_free(ti);
  return code;
}

std::string CalcTextAsUtf8(std::string_view calcText) {
  const std::string text(calcText);
  // Both calls give a new text that the library's own function frees.
  unsigned short* utf16 = ticonv_charset_ti_to_utf16(CALC_TI89, text.c_str());
  if (utf16 == nullptr) return "";
  char* utf8 = ticonv_utf16_to_utf8(utf16);
  ticonv_utf16_free(utf16);
  if (utf8 == nullptr) return "";
  std::string out = utf8;
  ticonv_utf8_free(utf8);
  return out;
}
