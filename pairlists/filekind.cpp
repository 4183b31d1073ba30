#include "pairlists/filekind.h"

#include "decks/package.h"
#include "pairlists/tabletext.h"

FileKind KindOfFile(std::string_view bytes) {
  if (LooksLikeZip(bytes)) return FileKind::Package;
  if (bytes.find('\0') == std::string_view::npos || StartsAsUtf16(bytes)) return FileKind::Table;
  return FileKind::Other;
}

bool StartsLikeATable(std::string_view start) {
  if (KindOfFile(start) != FileKind::Table) return false;
  const std::string_view first = start.substr(0, start.find_first_of("\r\n"));
  return first.find_first_of("\t,;") != std::string_view::npos ||
         first.rfind("#separator:", 0) == 0;
}
