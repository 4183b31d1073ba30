// The header lines a flash-card program puts at the top of its export
// ("#separator:Tab", "#html:true", "#deck column:3", ...) and our own
// "#languages:HEAD,TRANSLATION": what they say about the rows below them.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pairlists/tablerefusals.h"

struct TableHeader {
  bool Present = false;           // at least one header line
  std::string Separator;          // from "#separator:"; empty: none given
  bool Html = false;              // "#html:true": fields are HTML
  bool TrailingBar = false;       // "#trailing bar:true": the text ends in "|"
  std::vector<int> OtherColumns;  // 1-based: note type, deck, tags, guid
  std::string HeadLanguage;       // from "#languages:"; empty: none given
  std::string TranslationLanguage;
  std::size_t CardsAt = 0;    // offset of the first line after the header lines
  std::size_t CardsLine = 1;  // its line number
};

// The header lines are the lines at the top that begin with "#" and hold a
// ":"; keys are matched without regard to case, and unknown keys are passed
// over. A value that cannot be taken refuses the table.
TableHeader ReadTableHeader(std::string_view text, TableRefusals& refusals);

// The separator named Tab, Comma, Semicolon, Pipe or Space (any case), or
// one of those written as itself; empty for anything else.
std::string SeparatorNamed(std::string_view name);

// Why two language names cannot make the header "T89:HEAD\TRANSLATION" of
// the calculator's text; empty when they can.
std::string LanguagesProblem(std::string_view head, std::string_view translation);
