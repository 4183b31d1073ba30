// The readers' one entry: which kind of package a zip is, by its members,
// and the reader of that kind. The program reaches it through the symbol
// package.h names when it loads the readers' library.
#pragma once
#include "decks/package.h"

// Reads the package: an Anki collection or a Mnemosyne card set.
void ReadPackage(const PackageRequest& request, PackageContents& contents);
