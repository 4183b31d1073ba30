// A flash-card table: one file of rows, each a card (head, translation), as
// flash-card programs and spreadsheets export them: tab-separated without
// quotes, CSV with comma, semicolon or pipe and double quotes, any string
// between fields or rows without quotes, or any of them behind header lines
// ("#separator:Tab", "#html:true", "#languages:HEAD,TRANSLATION"). Every row
// has the same number of fields.
//
// The table is read whole into memory by the caller and parsed here. A table
// that cannot be taken ends the program: each refusal is one line on the error
// stream, "pairlists: FILE:LINE: reason" (at most five, then a count), and the
// exit code is 1. Nothing is written before the whole table has passed.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pairlists/tabletext.h"

struct TableOptions {
  std::string Separator;            // empty: the file's own or detected
  std::string RowSeparator;         // empty: a line end
  int HeadColumn = 0;               // 1-based columns as they stand in the file;
  int TranslationColumn = 0;        // 0: the first two that are not Anki's own
  std::string HeadLanguage;         // from --languages; empty: the "#languages"
  std::string TranslationLanguage;  // line, else Francais and English
  bool Header = false;              // the first row names the columns
  ListCharset Charset = ListCharset::Auto;
  bool Html = false;      // --html: the fields are HTML, as "#html:true" says
  bool Split = false;     // --split: a deck may pass one calculator string
  bool Strict = false;    // --strict: a character the calculator lacks refuses the table
  bool SayChars = false;  // the characters the calculator lacks said here, by line
};

// A card's fields are views into the texts its deck holds.
struct Card {
  std::string_view Head;         // UTF-8, 1 to 255 of the calculator's bytes
  std::string_view Translation;  // UTF-8, 0 to 255 of the calculator's bytes
};

// Texts that views point into, each where it was made: moving the list moves
// none of them, and the list cannot be copied.
using HeldTexts = std::vector<std::unique_ptr<std::string>>;

// Takes the text into texts, and gives the view of it there.
std::string_view Hold(HeldTexts& texts, std::string text);

struct CardDeck {
  std::string Header;        // "T89:HEAD\TRANSLATION"
  std::vector<Card> Cards;   // in file order
  bool TrailingBar = false;  // a "|" after the last card, as dioexport ends its text
  bool CharsSaid = false;    // the characters the calculator lacks were said, by card
  // What the cards' fields are views into: the table's text, and the fields
  // made anew (quotes undone, line breaks made blanks, HTML made plain).
  HeldTexts Texts;
};

// Parses the table's bytes; fileName is the name the refusal lines give.
CardDeck ReadCardTable(std::string_view bytes, std::string_view fileName,
                       const TableOptions& options);
