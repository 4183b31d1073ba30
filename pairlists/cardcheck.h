// What a card's two texts must be for the calculator's text to hold them, the
// same for a card of a table and of a package.
#pragma once
#include <string>

#include "pairlists/cardtable.h"

// Why the card's head or translation cannot go to the calculator (too long,
// a "|", a ":" in the head); empty when they can. An empty text is the
// caller's to judge.
std::string CardTextProblem(const Card& card);
