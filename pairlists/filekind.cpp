#include "pairlists/filekind.h"

#include <algorithm>

#include "decks/package.h"

namespace {

bool LooksLikeUtf16(std::string_view bytes) {
  if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") return true;
  const std::string_view start = bytes.substr(0, 4096);
  if (start.size() < 2) return false;
  std::size_t nul[2] = {0, 0};
  for (std::size_t i = 0; i < start.size(); ++i)
    if (start[i] == '\0') ++nul[i % 2];
  const std::size_t pairs = start.size() / 2;
  // Latin text: one half of the bytes 0x00, the other half none.
  return (nul[0] == 0 && nul[1] * 2 >= pairs) || (nul[1] == 0 && nul[0] * 2 >= pairs);
}

}  // namespace

FileKind KindOfFile(std::string_view bytes) {
  if (LooksLikeZip(bytes)) return FileKind::Package;
  if (bytes.find('\0') == std::string_view::npos || LooksLikeUtf16(bytes)) return FileKind::Table;
  return FileKind::Other;
}
