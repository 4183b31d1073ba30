#include "pairlists/cardcheck.h"

#include <utility>

#include "calctext/objectlimit.h"
#include "pairlists/decklength.h"

namespace {

constexpr std::size_t FieldMax = 255;

}  // namespace

std::string CardTextProblem(const Card& card) {
  for (const auto& [name, text] : {std::pair<const char*, std::string_view>{"head", card.Head},
                                   {"translation", card.Translation}}) {
    if (text.size() > FieldMax)
      return std::string("the ") + name + " is " + std::to_string(text.size()) +
             " bytes long; a field holds at most " + std::to_string(FieldMax);
    if (text.find('|') != std::string_view::npos)
      return std::string("the ") + name + " holds \"|\", which separates the calculator's entries";
  }
  if (card.Head.find(':') != std::string_view::npos)
    return "the head holds \":\", which ends a head in the calculator's text";
  return {};
}

bool DeckFit::Fits() const { return Total <= MaxObjectLength; }

DeckFit FitInOneString(const CardDeck& deck) {
  DeckFit fit;
  fit.Total = CalcFramingLength + CalcTextLength(deck.Header) + (deck.TrailingBar ? 1 : 0);
  fit.Fit = deck.Cards.size();
  for (std::size_t k = 0; k < deck.Cards.size(); ++k) {
    const Card& card = deck.Cards[k];
    fit.Total += CalcEntryLength(card.Head, card.Translation);
    if (fit.Total > MaxObjectLength && fit.Fit == deck.Cards.size()) fit.Fit = k;
  }
  return fit;
}

std::string DeckFitProblem(const DeckFit& fit) {
  return "the deck would take " + std::to_string(fit.Total) + " bytes, past the " +
         std::to_string(MaxObjectLength) + " a calculator string holds; the first " +
         std::to_string(fit.Fit) + " card" + (fit.Fit == 1 ? "" : "s") + " fit";
}
