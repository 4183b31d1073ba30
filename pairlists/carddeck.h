// A deck of cards as pairlists takes it from a table or a package: the
// header, the cards, and the texts their fields are views into. The readers
// make it, and the calculator's rules (cardcheck) judge it.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A card's fields are views into the texts its deck holds.
struct Card {
  std::string_view Head;         // UTF-8 (or raw), 1 to 255 of the calculator's bytes
  std::string_view Translation;  // UTF-8 (or raw), 0 to 255 of the calculator's bytes
};

// Texts that views point into, each where it was made: moving the list moves
// none of them, and the list cannot be copied.
using HeldTexts = std::vector<std::unique_ptr<std::string>>;

// Takes the text into texts, and gives the view of it there.
std::string_view Hold(HeldTexts& texts, std::string text);
// Takes a and b into texts side by side, and gives the view of the two:
// into the room left in the last text held, else into a new text of 1 MiB
// or more, so that a deck of many small cards is held in a few large texts.
std::string_view HoldSideBySide(HeldTexts& texts, std::string_view a, std::string_view b);

struct CardDeck {
  std::string Header;        // "T89:HEAD\TRANSLATION"
  std::vector<Card> Cards;   // in file order
  bool TrailingBar = false;  // a "|" after the last card, as dioexport ends its text
  bool CharsSaid = false;    // the characters the calculator lacks were said, by card
  // The fields are the calculator's own bytes (--charset=raw), not UTF-8:
  // each byte is one byte there.
  bool Raw = false;
  // What the cards' fields are views into: the table's text, and the fields
  // made anew (quotes undone, line breaks made blanks, HTML made plain).
  HeldTexts Texts;
};
