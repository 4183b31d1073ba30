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
#include <string>
#include <string_view>

#include "pairlists/carddeck.h"
#include "pairlists/tabletext.h"

struct TableOptions {
  std::string Separator;            // empty: the file's own or detected
  std::string RowSeparator;         // empty: a line end
  int HeadColumn = 0;               // 1-based columns as they stand in the file;
  int TranslationColumn = 0;        // 0: the first two that are not Anki's own
  std::string HeadLanguage;         // from --languages; empty: the "#languages"
  std::string TranslationLanguage;  // line, else Francais and English
  bool Header = false;              // the first row names the columns
  CalcCharset Charset = CalcCharset::Auto;
  bool Html = false;      // --html: the fields are HTML, as "#html:true" says
  bool Split = false;     // --split: a deck may pass one calculator string
  bool Text = false;      // --text: the deck goes in a text variable
  bool Strict = false;    // --strict: a character the calculator lacks refuses the table
  bool SayChars = false;  // the characters the calculator lacks said here, by line
};

// Parses the table's bytes; fileName is the name the refusal lines give.
CardDeck ReadCardTable(std::string_view bytes, std::string_view fileName,
                       const TableOptions& options);
