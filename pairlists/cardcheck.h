// What a card's two texts must be for the calculator's text to hold them, the
// same for a card of a table and of a package.
#pragma once
#include <cstddef>
#include <string>

#include "pairlists/carddeck.h"

// The longest field the calculator's text holds, in the calculator's bytes
// (as CalcTextLength counts them: "é" is one, a near form its length; a raw
// field's bytes, each one).
constexpr std::size_t CalcFieldMax = 255;

// What keeps a card's head or translation from the calculator, by cause; an
// empty text is the caller's to judge.
enum class CardFault {
  None,
  TooLong,    // a field past CalcFieldMax
  Bar,        // a "|", which begins the next entry
  HeadColon,  // a ":" in the head, which ends it there
};
// raw: the card's fields are the calculator's own bytes (CardDeck::Raw).
CardFault CardFaultOf(const Card& card, bool raw = false);

// Why, in words, with the field and its length: "the head is 300 bytes long
// on the calculator; a field holds at most 255"; empty for None.
std::string CardTextProblem(const Card& card, bool raw = false);

// A deck's length in one calculator string (or, for --text, in one text
// variable, whose lines Calcpack makes of the string: "head : translation",
// a blank after each comma that no blank follows): the bytes it takes, and
// how many of its first cards fit (all of them when the deck fits).
struct DeckFit {
  std::size_t Total = 0, Fit = 0;
  bool Text = false;
  bool Fits() const;
};
DeckFit FitInOneString(const CardDeck& deck);
DeckFit FitInOneText(const CardDeck& deck);
// The end of the refusal of a deck that does not fit: "... bytes, past the
// 65518 a calculator string holds; the first N cards fit" ("a calculator
// text variable holds" for a text).
std::string DeckFitProblem(const DeckFit& fit);
