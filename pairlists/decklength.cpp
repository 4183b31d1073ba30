#include "pairlists/decklength.h"

#include "calctext/nearforms.h"
#include "platform/codepage.h"

namespace {

// The blocks of combining marks that composed letters are made of.
bool IsCombiningMark(char32_t cp) {
  return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
         (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x20D0 && cp <= 0x20FF) ||
         (cp >= 0xFE20 && cp <= 0xFE2F);
}

}  // namespace

std::size_t CalcTextLength(std::string_view utf8) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp;
    std::size_t n = DecodeUtf8(utf8.substr(i), cp);
    if (n == 0) {  // not reached for the table's text, which is UTF-8 by now
      ++length;
      ++i;
      continue;
    }
    i += n;
    if (IsCombiningMark(cp)) continue;
    const std::string_view near = NearFormOf(cp);
    length += near.empty() ? 1 : near.size();
  }
  return length;
}
