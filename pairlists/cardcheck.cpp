#include "pairlists/cardcheck.h"

#include <algorithm>
#include <utility>

#include "calcformat/stringobject.h"
#include "pairlists/decklength.h"

namespace {

struct Field {
  const char* Name;
  std::string_view Text;
};

// The first field of the card at fault, and how.
std::pair<CardFault, Field> FirstFault(const Card& card, bool raw) {
  for (const Field& f : {Field{"head", card.Head}, Field{"translation", card.Translation}}) {
    // No character takes more bytes on the calculator than in UTF-8 (each
    // is one byte, or a near form no longer than its UTF-8, and composing
    // gives no more characters than bytes): a short field needs no count.
    if (f.Text.size() > CalcFieldMax && CalcFieldLength(f.Text, raw) > CalcFieldMax)
      return {CardFault::TooLong, f};
    if (f.Text.find('|') != std::string_view::npos) return {CardFault::Bar, f};
  }
  if (card.Head.find(':') != std::string_view::npos)
    return {CardFault::HeadColon, {"head", card.Head}};
  return {CardFault::None, {"", {}}};
}

}  // namespace

CardFault CardFaultOf(const Card& card, bool raw) { return FirstFault(card, raw).first; }

std::string CardTextProblem(const Card& card, bool raw) {
  const auto [fault, field] = FirstFault(card, raw);
  switch (fault) {
    case CardFault::TooLong:
      return std::string("the ") + field.Name + " is " +
             std::to_string(CalcFieldLength(field.Text, raw)) +
             " bytes long on the calculator; a field holds at most " + std::to_string(CalcFieldMax);
    case CardFault::Bar:
      return std::string("the ") + field.Name +
             " holds \"|\", which separates the calculator's entries";
    case CardFault::HeadColon:
      return "the head holds \":\", which ends a head in the calculator's text";
    case CardFault::None: break;
  }
  return {};
}

bool DeckFit::Fits() const { return Total <= MaxObjectLength; }

DeckFit FitInOneString(const CardDeck& deck) {
  DeckFit fit;
  fit.Total =
      CalcFramingLength + CalcFieldLength(deck.Header, deck.Raw) + (deck.TrailingBar ? 1 : 0);
  fit.Fit = deck.Cards.size();
  for (std::size_t k = 0; k < deck.Cards.size(); ++k) {
    const Card& card = deck.Cards[k];
    fit.Total += CalcEntryLength(card.Head, card.Translation, deck.Raw);
    if (fit.Total > MaxObjectLength && fit.Fit == deck.Cards.size()) fit.Fit = k;
  }
  return fit;
}

namespace {

// The commas of a translation that Calcpack puts a blank after: those that
// neither end it nor stand before a blank (a no-break space of UTF-8 is
// written as one; raw bytes are written as they are).
std::size_t CommasSpaced(std::string_view translation, bool raw) {
  std::size_t n = 0;
  for (std::size_t k = 0; k + 1 < translation.size(); ++k)
    if (translation[k] == ',' && translation[k + 1] != ' ' &&
        (raw || translation.substr(k + 1, 2) != "\xC2\xA0"))
      ++n;
  return n;
}

}  // namespace

DeckFit FitInOneText(const CardDeck& deck) {
  // The cursor and the tag; the header line without "T89:", its "\" written
  // " : ", with its command byte and line end.
  constexpr std::size_t TextFraming = 3, LineFraming = 2;
  DeckFit fit;
  fit.Text = true;
  std::size_t header = CalcFieldLength(deck.Header, deck.Raw);
  if (deck.Header.starts_with(CalcHeaderStart)) header -= CalcHeaderStart.size();
  header += 2 * static_cast<std::size_t>(std::count(deck.Header.begin(), deck.Header.end(), '\\'));
  fit.Total = TextFraming + LineFraming + header;
  fit.Fit = deck.Cards.size();
  for (std::size_t k = 0; k < deck.Cards.size(); ++k) {
    const Card& card = deck.Cards[k];
    // "|head:translation" becomes a line "head : translation": the command
    // byte and the line end stand for "|" and ":", and " : " adds two more.
    fit.Total += CalcEntryLength(card.Head, card.Translation, deck.Raw) + LineFraming + 1 +
                 CommasSpaced(card.Translation, deck.Raw);
    if (fit.Total > MaxObjectLength && fit.Fit == deck.Cards.size()) fit.Fit = k;
  }
  return fit;
}

std::string DeckFitProblem(const DeckFit& fit) {
  return "the deck would take " + std::to_string(fit.Total) + " bytes, past the " +
         std::to_string(MaxObjectLength) +
         (fit.Text ? " a calculator text variable holds" : " a calculator string holds") +
         "; the first " + std::to_string(fit.Fit) + " card" + (fit.Fit == 1 ? "" : "s") + " fit";
}
