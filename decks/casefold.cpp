#include "decks/casefold.h"

#include <algorithm>

#include "calcformat/utf8.h"
#include "decks/casefoldtable.h"

std::string FoldCase(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  const CaseFold* end = CaseFoldTable + CaseFoldCount;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c));
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t n = DecodeUtf8(utf8.substr(i), cp);
    if (n == 0) {
      out.push_back(utf8[i++]);
      continue;
    }
    const CaseFold* at = std::lower_bound(CaseFoldTable, end, cp,
                                          [](const CaseFold& f, char32_t v) { return f.From < v; });
    if (at != end && at->From == cp) out += at->To;
    else out.append(utf8.substr(i, n));
    i += n;
  }
  return out;
}

int CompareFolded(std::string_view a, std::string_view b) {
  return FoldCase(a).compare(FoldCase(b));
}
