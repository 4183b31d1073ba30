// The characters of a deck that the calculator lacks, found before the
// hand-off so that the learner hears of them by the note or the line that
// holds them, not by an offset in a file already erased: each counted, with
// the first place it stands, by the same rule Calcpack writes them with.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/runtime.h"

// One character the calculator lacks, how often it stands in the text and
// where first (a place number the caller gives words to).
struct UnwrittenChar {
  char32_t CodePoint = 0;
  std::string_view Near;  // its near form; empty: written as "?"
  std::size_t Count = 0;
  std::size_t FirstPlace = 0;
};

// The characters a deck's text does not keep as they are, in the order they
// first appear. NearForms false (--strict) counts a character that has a near
// form as lacking too: nothing is written other than as given.
struct CharTally {
  bool NearForms = true;
  std::vector<UnwrittenChar> Chars;
  // Each character above ASCII met so far: its index in Chars, or KeptChar
  // when the calculator has it; those below U+0100, the most met, in a table
  // of their own, where NotSeen marks one not met yet.
  std::unordered_map<char32_t, std::size_t> Seen;
  std::array<std::size_t, 0x80> LatinSeen = MakeNotSeen();
  static constexpr std::size_t NotSeen = static_cast<std::size_t>(-2);
  static constexpr std::array<std::size_t, 0x80> MakeNotSeen() {
    std::array<std::size_t, 0x80> all{};
    all.fill(NotSeen);
    return all;
  }
};
constexpr std::size_t KeptChar = static_cast<std::size_t>(-1);

// Counts the characters of UTF-8 text at place. Bytes that are not UTF-8
// are the caller's to refuse; they are passed over here.
void TallyChars(CharTally& tally, std::string_view utf8, std::size_t place);

// The lines (without line ends) that say them, each character named with its
// count and first place as placeName gives it: one for those written as "?"
// and one for the near forms; under --strict one refusal of them all.
// "pairlists: FILE: 9 characters the calculator lacks were written as "?":
// 漢 (9), first in note 17 (deck Chinois)".
template <class PlaceName>
std::vector<std::string> UnwrittenCharLines(const CharTally& tally, std::string_view file,
                                            PlaceName placeName);

// How many the tally holds (each character with its count).
std::size_t UnwrittenCount(const CharTally& tally);

// The characters of a deck (its Header, and each card's Head and
// Translation) said on the error stream, a card's place in words by
// cardPlace(k); under --strict (near forms lacking too) any of them ends the
// run with exit 1 before anything is written. True when a line was said.
template <class Deck, class CardPlace>
bool SayUnwrittenChars(const Deck& deck, std::string_view file, bool strict, CardPlace cardPlace) {
  CharTally tally;
  tally.NearForms = !strict;
  constexpr std::size_t HeaderPlace = static_cast<std::size_t>(-1);
  TallyChars(tally, deck.Header, HeaderPlace);
  for (std::size_t k = 0; k < deck.Cards.size(); ++k) {
    TallyChars(tally, deck.Cards[k].Head, k);
    TallyChars(tally, deck.Cards[k].Translation, k);
  }
  const std::vector<std::string> lines = UnwrittenCharLines(tally, file, [&](std::size_t place) {
    return place == HeaderPlace ? std::string("the header") : cardPlace(place);
  });
  for (const std::string& line : lines) ErrorWrite(line + "\n");
  if (strict && !lines.empty()) EndProgram(1);
  return !lines.empty();
}

// ---- The parts of the lines -----------------------------------------------------

// One character in words for a line: the character itself, or its code point
// when it would not show (a blank of another width, a control character).
std::string CharInWords(char32_t codePoint);

// The lines of one kind of character (near forms or not), the characters at
// most CharsNamed, each "X (n), first in PLACE".
constexpr std::size_t CharsNamed = 5;

template <class PlaceName>
std::string CharList(const CharTally& tally, bool near, std::size_t& total, PlaceName placeName) {
  std::string list;
  std::size_t named = 0, others = 0;
  total = 0;
  for (const UnwrittenChar& c : tally.Chars) {
    if (c.Near.empty() == near) continue;
    total += c.Count;
    if (named == CharsNamed) {
      ++others;
      continue;
    }
    ++named;
    if (!list.empty()) list += "; ";
    list += CharInWords(c.CodePoint);
    if (near) list += " as \"" + std::string(c.Near) + "\"";
    list += " (" + std::to_string(c.Count) + "), first in " + placeName(c.FirstPlace);
  }
  if (others > 0)
    list += "; and " + std::to_string(others) + " other character" + (others == 1 ? "" : "s");
  return list;
}

template <class PlaceName>
std::vector<std::string> UnwrittenCharLines(const CharTally& tally, std::string_view file,
                                            PlaceName placeName) {
  std::vector<std::string> lines;
  const std::string start = "pairlists: " + std::string(file) + ": ";
  std::size_t total = 0;
  const std::string lacking = CharList(tally, false, total, placeName);
  if (total > 0) {
    const std::string count = std::to_string(total) + (total == 1 ? " character" : " characters");
    if (!tally.NearForms)
      lines.push_back(start + count + " the calculator lacks: " + lacking +
                      "; nothing was written (--strict)");
    else
      lines.push_back(start + count + " the calculator lacks " + (total == 1 ? "was" : "were") +
                      " written as \"?\": " + lacking);
  }
  const std::string near = CharList(tally, true, total, placeName);
  if (total > 0)
    lines.push_back(start + std::to_string(total) + (total == 1 ? " character" : " characters") +
                    " the calculator lacks " + (total == 1 ? "was" : "were") +
                    " written in a near form: " + near);
  return lines;
}
