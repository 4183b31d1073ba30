// The cards of a flash-card program's package (Anki or Mnemosyne, read by
// the readers in decks/): the notes of the decks asked for, each once, in
// the order of their ids; two fields of a normal note, one card per cloze
// number of a cloze note; every field made plain text by the one text rule.
// A note the calculator's text cannot hold (an empty head or translation, a
// ":" in the head, a "|", a field past 255 of the calculator's bytes) is
// left out whole and counted on the error stream, one line per cause; under
// --strict any but an empty one refuses the package instead.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "decks/package.h"
#include "pairlists/cardtable.h"

struct PackageChoice {
  std::vector<std::string> Decks;                 // --deck, as given; empty: every note
  int HeadColumn = 0;                             // --columns by number, from 1; 0: by name or
  int TranslationColumn = 0;                      // the note type's first two
  std::string HeadField, TranslationField;        // --columns by name
  std::string HeadLanguage, TranslationLanguage;  // --languages; empty: the fields' names
  bool Split = false;     // --split: the deck may pass one calculator string
  bool Text = false;      // --text: the deck goes in a text variable
  bool Strict = false;    // --strict: a note left out for its text refuses the package
  bool SayChars = false;  // the characters the calculator lacks said here, by note
};

// The cards of the notes a reader gives out one at a time, each field made
// plain straight into the deck's few large texts; and of the notes held in
// contents.
CardDeck PackageCards(const PackageContents& contents, PackageNotes& notes,
                      std::string_view fileName, const PackageChoice& choice);
CardDeck PackageCards(const PackageContents& contents, std::string_view fileName,
                      const PackageChoice& choice);

// --list: every level of every deck name, a parent without a deck of its
// own included, with its note count (its subdecks' notes included, a
// filtered deck marked), then each note type with its kind, fields and note
// count. One pass over the notes: linear in notes, cards and decks.
std::string PackageListing(const PackageContents& contents);

// Reads a package through the readers' library, loaded at the first call;
// a package refused ends the program: "pairlists: FILE: reason", exit 1.
void ReadPackageFile(std::string_view bytes, std::string_view fileName, PackageContents& contents);
// The cards of a package read through the readers' library, its notes taken
// as the reader gives them out: none is held. The package's bytes are given
// up once the collection is unpacked.
CardDeck ReadPackageCards(std::string& bytes, std::string_view fileName,
                          const PackageChoice& choice);
