// The package reader on any bytes, and the cards of what it reads: it ends;
// a refused package gives one line, "pairlists: FILE: ..." and exit code 1;
// a package read gives notes whose note types and decks exist, and cards of
// that the calculator's text can hold. A stored member's CRC-32 is mended
// first, so that a mutated collection reaches SQLite rather than the check
// of its CRC (which a deflated member still meets).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <zlib.h>

#include "calcformat/calclength.h"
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

std::uint32_t Le(const std::string& s, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int k = bytes - 1; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(s[at + k]);
  return v;
}

// Gives every stored member whose bytes lie in the zip the CRC-32 of its
// bytes, in its directory entry; anything that does not parse is left as it is.
void MendStoredCrcs(std::string& zip) {
  const std::size_t end = zip.rfind("PK\5\6");
  if (end == std::string::npos || end + 22 > zip.size()) return;
  std::size_t at = Le(zip, end + 16, 4);
  for (std::uint32_t k = 0, count = Le(zip, end + 10, 2); k < count; ++k) {
    if (at + 46 > end || zip.compare(at, 4, "PK\1\2") != 0) return;
    const std::uint64_t local = Le(zip, at + 42, 4), packed = Le(zip, at + 20, 4);
    if (Le(zip, at + 10, 2) == 0 && local + 30 <= zip.size()) {
      const std::uint64_t data = local + 30 + Le(zip, local + 26, 2) + Le(zip, local + 28, 2);
      if (data + packed <= zip.size()) {
        const uLong crc =
            crc32(0, reinterpret_cast<const Bytef*>(zip.data() + data), static_cast<uInt>(packed));
        for (int b = 0; b < 4; ++b) zip[at + 16 + b] = static_cast<char>(crc >> (8 * b));
      }
    }
    at += 46 + Le(zip, at + 28, 2) + Le(zip, at + 30, 2) + Le(zip, at + 32, 2);
  }
}

void CheckRefusal(const std::string& errors) {
  if (errors.rfind("pairlists: ", 0) != 0 || errors.back() != '\n') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  MendStoredCrcs(bytes);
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
