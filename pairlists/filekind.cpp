#include "pairlists/filekind.h"

#include "decks/package.h"
#include "pairlists/tabletext.h"

FileKind KindOfFile(std::string_view bytes) {
  if (LooksLikeZip(bytes)) return FileKind::Package;
  if (bytes.find('\0') == std::string_view::npos || StartsAsUtf16(bytes)) return FileKind::Table;
  return FileKind::Other;
}
