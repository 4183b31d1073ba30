#include "pairlists/cloze.h"

#include <algorithm>

namespace {

// The text as a tree: plain pieces and clozes, a cloze holding its answer's
// pieces (clozes may nest) and its hint.
struct Piece {
  std::string Text;  // a plain piece
  int Number = 0;    // a cloze: its number, from 1
  std::vector<Piece> Answer;
  std::string Hint;
};

Piece PlainPiece(std::string text) {
  Piece p;
  p.Text = std::move(text);
  return p;
}

// "{{c" digits "::" at the start of s: the number, and the length of the
// opening; 0 when s does not begin with one.
std::size_t ClozeOpening(std::string_view s, int& number) {
  if (s.substr(0, 3) != "{{c" && s.substr(0, 3) != "{{C") return 0;
  std::size_t i = 3;
  number = 0;
  while (i < s.size() && i < 9 && s[i] >= '0' && s[i] <= '9') number = number * 10 + (s[i++] - '0');
  if (i == 3 || number == 0 || s.substr(i, 2) != "::") return 0;
  return i + 2;
}

// Reads pieces from at until the end of s or, inside a cloze, its "}}"
// (true when it was found); the first "::" at a cloze's own level begins its
// hint, which runs to the "}}".
bool ReadPieces(std::string_view s, std::size_t& at, bool inCloze, std::vector<Piece>& pieces,
                std::string* hint) {
  std::string plain;
  auto flush = [&] {
    if (!plain.empty()) pieces.push_back(PlainPiece(std::move(plain)));
    plain.clear();
  };
  while (at < s.size()) {
    int number = 0;
    if (const std::size_t n = ClozeOpening(s.substr(at), number)) {
      std::size_t inner = at + n;
      Piece cloze;
      cloze.Number = number;
      if (ReadPieces(s, inner, true, cloze.Answer, &cloze.Hint)) {
        flush();
        pieces.push_back(std::move(cloze));
        at = inner;
      } else {
        // A cloze without its end is plain text, as the flash-card program shows it.
        plain += s.substr(at, n);
        at += n;
      }
      continue;
    }
    if (inCloze && s.substr(at, 2) == "}}") {
      at += 2;
      flush();
      return true;
    }
    if (inCloze && s.substr(at, 2) == "::") {
      const std::size_t close = s.find("}}", at + 2);
      if (close == std::string_view::npos) return false;
      *hint = s.substr(at + 2, close - at - 2);
      at = close + 2;
      flush();
      return true;
    }
    plain.push_back(s[at++]);
  }
  flush();
  return !inCloze;
}

void Numbers(const std::vector<Piece>& pieces, std::vector<int>& numbers) {
  for (const Piece& p : pieces)
    if (p.Number) {
      if (std::find(numbers.begin(), numbers.end(), p.Number) == numbers.end())
        numbers.push_back(p.Number);
      Numbers(p.Answer, numbers);
    }
}

// The text shown for card `number`: its clozes hidden, the others answered.
void Shown(const std::vector<Piece>& pieces, int number, std::string& out) {
  for (const Piece& p : pieces) {
    if (p.Number == 0) out += p.Text;
    else if (p.Number == number) out += "[" + (p.Hint.empty() ? std::string("...") : p.Hint) + "]";
    else Shown(p.Answer, number, out);
  }
}

void Answers(const std::vector<Piece>& pieces, int number, std::string& out) {
  for (const Piece& p : pieces) {
    if (p.Number == number) {
      if (!out.empty()) out += ", ";
      Shown(p.Answer, 0, out);
    } else if (p.Number) {
      Answers(p.Answer, number, out);
    }
  }
}

std::vector<ClozeCard> Cards(const std::vector<Piece>& pieces) {
  std::vector<int> numbers;
  Numbers(pieces, numbers);
  std::sort(numbers.begin(), numbers.end());
  std::vector<ClozeCard> cards;
  for (int n : numbers) {
    ClozeCard card;
    card.Number = n;
    Shown(pieces, n, card.Head);
    Answers(pieces, n, card.Translation);
    cards.push_back(std::move(card));
  }
  return cards;
}

}  // namespace

std::vector<ClozeCard> AnkiClozeCards(std::string_view text) {
  std::size_t at = 0;
  std::vector<Piece> pieces;
  ReadPieces(text, at, false, pieces, nullptr);
  return Cards(pieces);
}

namespace {

// Each "[...]" is a cloze of its own number; a ":" in it begins the hint.
std::vector<Piece> MnemosynePieces(std::string_view text) {
  std::vector<Piece> pieces;
  std::size_t at = 0;
  int number = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('[', at);
    const std::size_t close = open == std::string_view::npos ? open : text.find(']', open + 1);
    if (close == std::string_view::npos || close == open + 1) {
      pieces.push_back(PlainPiece(std::string(text.substr(at))));
      break;
    }
    if (open > at) pieces.push_back(PlainPiece(std::string(text.substr(at, open - at))));
    const std::string_view inside = text.substr(open + 1, close - open - 1);
    const std::size_t colon = inside.find(':');
    Piece cloze;
    cloze.Number = ++number;
    cloze.Answer.push_back(PlainPiece(std::string(inside.substr(0, colon))));
    if (colon != std::string_view::npos) cloze.Hint = inside.substr(colon + 1);
    pieces.push_back(std::move(cloze));
    at = close + 1;
  }
  return pieces;
}

}  // namespace

std::vector<ClozeCard> MnemosyneClozeCards(std::string_view text) {
  return Cards(MnemosynePieces(text));
}

std::string MnemosyneSentenceShown(std::string_view text) {
  std::string shown;
  Shown(MnemosynePieces(text), 0, shown);
  return shown;
}

bool IsImageOcclusion(std::string_view text) {
  return text.find("::image-occlusion:") != std::string_view::npos;
}
