// What a card's two texts must be for the calculator's text to hold them, the
// same for a card of a table and of a package.
#pragma once
#include <cstddef>
#include <string>

#include "pairlists/carddeck.h"

// Why the card's head or translation cannot go to the calculator (too long,
// a "|", a ":" in the head); empty when they can. An empty text is the
// caller's to judge.
std::string CardTextProblem(const Card& card);

// A deck's length in one calculator string: the bytes it takes, and how many
// of its first cards fit (all of them when the deck fits).
struct DeckFit {
  std::size_t Total = 0, Fit = 0;
  bool Fits() const;
};
DeckFit FitInOneString(const CardDeck& deck);
// The end of the refusal of a deck that does not fit: "... bytes, past the
// 65518 a calculator string holds; the first N cards fit".
std::string DeckFitProblem(const DeckFit& fit);
