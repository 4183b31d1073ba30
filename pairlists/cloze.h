// The cards of a cloze note: one for each cloze number in its text, the head
// the text with that number's parts hidden ("[...]", or "[hint]" when it has
// one) and the others shown as their answers, the translation that number's
// answers joined by ", ". Anki writes a cloze {{c1::answer::hint}} (clozes may
// nest); Mnemosyne [answer] or [answer:hint], each its own number.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct ClozeCard {
  int Number = 0;
  std::string Head, Translation;  // the markup of the text kept
};

// In the order of the cloze numbers; none for a text without clozes.
std::vector<ClozeCard> AnkiClozeCards(std::string_view text);
std::vector<ClozeCard> MnemosyneClozeCards(std::string_view text);
// A Mnemosyne sentence as it is shown against its meaning: every "[answer]"
// and "[answer:hint]" its answer alone, without the marks.
std::string MnemosyneSentenceShown(std::string_view text);

// Whether a cloze text is an image occlusion (its clozes are shapes drawn on
// an image, not words).
bool IsImageOcclusion(std::string_view text);
