#include "decks/packagereader.h"

#include <cstdlib>

#include "decks/ankiread.h"
#include "decks/mnemosyneread.h"
#include "decks/zipread.h"

void ReadPackage(const PackageRequest& request, PackageContents& contents) {
  const std::vector<ZipMember> members = ReadZipDirectory(request.Bytes, request.Refuse);
  if (IsAnkiPackage(members)) {
    ReadAnkiPackage(request, members, contents);
    return;
  }
  if (!IsMnemosyneCardSet(members)) {
    request.Refuse("a zip that holds neither an Anki collection nor a Mnemosyne card set");
    std::abort();
  }
  // A card set is small: its notes are held, then given out.
  ReadMnemosyneCardSet(request.Bytes, members, request.Refuse, contents);
  if (request.Take == nullptr) return;
  HeldNotes held{&contents};
  PackageNotes notes = GiveHeldNotes(held);
  request.Take(request.Taker, contents, notes);
}

// The one symbol the program looks up when it loads the readers.
extern "C" __attribute__((visibility("default"))) void CalctoolsReadPackage(
    const PackageRequest* request, PackageContents* contents) {
  ReadPackage(*request, *contents);
}
