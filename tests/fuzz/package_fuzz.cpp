// The package reader on any bytes, and the cards of what it reads: it ends;
// a refused package gives one line, "pairlists: FILE: ..." and exit code 1;
// a package read gives notes whose note types and decks exist, and cards of
// that the calculator's text can hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "calctext/calclength.h"
#include "decks/packagereader.h"
#include "pairlists/packagecards.h"
#include "pairlists/pairlists.h"
#include "platform/base/runtime.h"
#include "platform/start/program.h"
#include "support/seams/capture.h"
#include "support/seams/testprogram.h"

namespace {

void RefuseHere(const std::string& reason) {
  ErrorWrite("pairlists: f.apkg: " + reason + "\n");
  EndProgram(1);
}

void CheckContents(const PackageContents& c) {
  for (const PackageNote& n : c.Notes) {
    if (n.Type >= c.Types.size()) std::abort();
    for (std::size_t d : n.Decks)
      if (d >= c.Decks.size()) std::abort();
  }
}

void CheckDeck(const CardDeck& deck) {
  if (deck.Cards.empty()) std::abort();
  for (const Card& card : deck.Cards) {
    // A field holds 255 of the calculator's bytes, more of UTF-8.
    if (card.Head.empty() || CalcTextLength(card.Head) > 255 ||
        CalcTextLength(card.Translation) > 255)
      std::abort();
    if (card.Head.find_first_of("|:") != std::string::npos) std::abort();
    if (card.Translation.find('|') != std::string::npos) std::abort();
    if (card.Head.find('\0') != std::string::npos ||
        card.Translation.find('\0') != std::string::npos)
      std::abort();
  }
}

void CheckRefusal(const std::string& errors) {
  if (errors.rfind("pairlists: ", 0) != 0 || errors.back() != '\n') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  PackageContents contents;
  int code = RunTestProgram({}, PairlistsHeapLimit, [&] {
    PackageRequest request;
    request.Bytes = bytes;
    request.Refuse = RefuseHere;
    ReadPackage(request, contents);
  });
  if (code == 1) {
    CheckRefusal(ErrorsCaptured());
    return 0;
  }
  if (code != 0) std::abort();
  CheckContents(contents);
  // The listing walks the deck tree every note: it must end on any package.
  const std::string listing = PackageListing(contents);
  if (listing.rfind("Decks (notes, subdecks' included):\n", 0) != 0) std::abort();
  CardDeck deck;
  // The characters the calculator lacks said by note, strict on odd sizes.
  PackageChoice choice;
  choice.SayChars = true;
  choice.Strict = size % 2 == 1;
  code = RunTestProgram({}, PairlistsHeapLimit,
                        [&] { deck = PackageCards(contents, "f.apkg", choice); });
  if (code == 0) CheckDeck(deck);
  else if (code == 1) CheckRefusal(ErrorsCaptured());
  else std::abort();
  return 0;
}
