#include "pairlists/cardtable.h"

// Stand-in until the table reader is in: rows of head TAB translation.
CardDeck ReadCardTable(std::string_view bytes, std::string_view, const TableOptions& options) {
  CardDeck deck;
  deck.Header = options.HeadLanguage.empty()
                    ? std::string("T89:Francais\\English")
                    : "T89:" + options.HeadLanguage + "\\" + options.TranslationLanguage;
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    std::string_view row = bytes.substr(0, end);
    std::size_t tab = row.find('\t');
    if (tab != std::string_view::npos)
      deck.Cards.push_back({std::string(row.substr(0, tab)), std::string(row.substr(tab + 1))});
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
  }
  return deck;
}
