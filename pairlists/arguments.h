// pairlists' command line: the two-list and the table forms, with a screen
// (no operands) or without one (the files and the output name as operands),
// and the options that shape the header and the table's reading.
#pragma once
#include <string>

#include "calctext/packoptions.h"
#include "cmdline/options.h"
#include "pairlists/cardtable.h"
#include "pairlists/packagecards.h"

struct PairlistsRequest {
  bool Table = false;         // --table: one table of cards instead of two lists
  TableOptions Reading;       // --separator, --columns, --languages, --charset ...
  bool CharsetGiven = false;  // --charset, also for the two lists
  PackageChoice Package;      // --deck, --columns, --languages for a package
  bool List = false;          // --list: the package's decks and note types, nothing written
  std::string HeadLanguage;   // --languages for the two lists; empty: the usual
  std::string TranslationLanguage;
  // Without a screen: the heads and translations (or the table alone), the
  // output name as given (a name or a path), and what the packager is asked.
  std::string Heads, Translations, Name;
  PackOptions Packing;
};

// What the command line asks for. Refuses a command line that is wrong
// (exit 2); WithoutScreen says the operands name the files.
struct PairlistsTaken {
  PairlistsRequest Request;
  bool WithoutScreen = false;
};
PairlistsTaken PairlistsTakeArguments(const CommandLine& line);
