// The cards of a package: which notes --deck takes (level by level, without
// regard to case, a filtered card in its home deck), each note once, the
// fields by default, by number and by name, the header's languages, clozes,
// the notes left out and counted, and the --list text.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "decks/packagereader.h"
#include "pairlists/cloze.h"
#include "pairlists/packagecards.h"
#include "pairlists/pairlists.h"
#include "platform/base/runtime.h"
#include "platform/start/program.h"
#include "support/deckfixtures.h"
#include "support/seams/capture.h"
#include "support/seams/testprogram.h"

namespace {

using CardList = std::vector<std::pair<std::string, std::string>>;

// Writes the collection into a package held in memory and reads it back with ReadPackage, so a
// test edits a FixtureCollection and sees the effect through the same reader the program uses.
// Without an argument the sample goes in unchanged.
PackageContents Contents(const FixtureCollection& collection = SampleCollection()) {
  PackageContents contents;
  PackageRequest request;
  const std::string zip = MakeZip({{"collection.anki21", CollectionImage(collection, 18)}});
  request.Bytes = zip;
  // A refused package throws out of ReadPackage, so the test fails with the reason and half-filled
  // contents are not returned.
  request.Refuse = [](const std::string& reason) { throw std::runtime_error(reason); };
  ReadPackage(request, contents);
  return contents;
}

struct Taken {
  int Code = 0;
  std::string Header;
  CardList Cards;
  std::string Errors;
};

// The contents are copied: taking the cards gives up the notes' fields.
Taken Take(PackageContents contents, const PackageChoice& choice) {
  // The deck is declared outside the run: when PackageCards ends the program with an error, the
  // assignment does not happen, and Header and Cards stay empty while Code and Errors tell why.
  Taken t;
  CardDeck deck;
  t.Code = RunTestProgram({}, PairlistsHeapLimit,
                          [&] { deck = PackageCards(contents, "fr.apkg", choice); });
  t.Header = deck.Header;
  for (const Card& c : deck.Cards) t.Cards.emplace_back(c.Head, c.Translation);
  t.Errors = ErrorsCaptured();
  return t;
}

// A choice by deck alone; fields and languages keep the defaults of PackageChoice.
PackageChoice Decks(std::vector<std::string> decks) {
  PackageChoice c;
  c.Decks = std::move(decks);
  return c;
}

// The sample's one note without a card lies in Default, so this line appears when the whole
// package is taken and not when the choice stays within Langues.
const char LeftOutLine[] =
    "pairlists: fr.apkg: 1 note left out, with an empty head or translation or an image "
    "occlusion; the first: note 1005 (deck Default)\n";

// An empty choice takes the whole package. The three plain notes give one card each, the cloze
// note two, one for each cloze, and note 1005 none.
TEST(PackageCards, EveryNoteOnceInOrderOfIds) {
  const Taken t = Take(Contents(), {});
  ASSERT_EQ(t.Code, 0) << t.Errors;
  // Note 1001 has two cards (one in a filtered deck) and gives one entry.
  EXPECT_EQ(t.Cards, (CardList{{"le chat", "the cat"},
                               {"le chien", "the dog"},
                               {"la maison", "the house"},
                               {"Le [animal] dort sur le lit.", "chat"},
                               {"Le chat dort sur le [...].", "lit"}}));
  // Basic and Vocab name different fields: the default languages.
  EXPECT_EQ(t.Header, "T89:Francais\\English");
  EXPECT_EQ(t.Errors, LeftOutLine);
}

TEST(PackageCards, DecksChosenLevelByLevel) {
  const PackageContents contents = Contents();
  const struct {
    std::vector<std::string> Decks;
    std::vector<std::string> Heads;
  } cases[] = {
      {{"Langues"},
       {"le chat", "le chien", "la maison", "Le [animal] dort sur le lit.",
        "Le chat dort sur le [...]."}},
      {{"langues::FRANÇAIS"},
       {"le chat", "le chien", "Le [animal] dort sur le lit.", "Le chat dort sur le [...]."}},
      // The filtered deck holds a card of note 1001, which counts in its home deck.
      {{"Filtered", "Langues::Français"},
       {"le chat", "le chien", "Le [animal] dort sur le lit.", "Le chat dort sur le [...]."}},
  };
  for (const auto& c : cases) {
    const Taken t = Take(contents, Decks(c.Decks));
    ASSERT_EQ(t.Code, 0) << c.Decks[0] << t.Errors;
    std::vector<std::string> heads;
    for (const auto& card : t.Cards) heads.push_back(card.first);
    EXPECT_EQ(heads, c.Heads) << c.Decks[0];
    EXPECT_EQ(t.Errors, "") << c.Decks[0];
  }
  // A parent without a deck row of its own, and a name that is only a prefix.
  FixtureCollection noParent = SampleCollection();
  noParent.Decks[1].Name = "Autres";
  const Taken parent = Take(Contents(noParent), Decks({"langues"}));
  EXPECT_EQ(parent.Code, 0) << parent.Errors;
  EXPECT_EQ(parent.Cards.size(), 4u);
  const Taken unknown = Take(contents, Decks({"Lang"}));
  EXPECT_EQ(unknown.Code, 1);
  EXPECT_EQ(unknown.Errors,
            "pairlists: fr.apkg: no deck named Lang; the Anki package holds these decks: "
            "Default, Filtered, Langues, Langues::Français\n");
}

TEST(PackageCards, FieldsByNumberAndByNameAndTheLanguages) {
  FixtureCollection c = SampleCollection();
  c.Types[1].Fields = {"English", "Français", "Example"};
  PackageChoice byName;
  byName.HeadField = "english";
  byName.TranslationField = "Français";
  const Taken named = Take(Contents(c), byName);
  ASSERT_EQ(named.Code, 0) << named.Errors;
  EXPECT_EQ(named.Header, "T89:English\\Français");
  EXPECT_EQ(named.Cards[0], (std::pair<std::string, std::string>{"the cat", "le chat"}));
  EXPECT_EQ(named.Cards[2], (std::pair<std::string, std::string>{"la maison", "the house"}));

  PackageChoice byNumber = Decks({"Langues::Français"});
  byNumber.HeadColumn = 2;
  byNumber.TranslationColumn = 1;
  const Taken numbered = Take(Contents(), byNumber);
  ASSERT_EQ(numbered.Code, 0) << numbered.Errors;
  // Only Basic among the normal types taken: its two names.
  EXPECT_EQ(numbered.Header, "T89:English\\Français");
  EXPECT_EQ(numbered.Cards[0], (std::pair<std::string, std::string>{"the cat", "le chat"}));

  PackageChoice missing;
  missing.HeadField = "Word";
  missing.TranslationField = "Meaning";
  const Taken refused = Take(Contents(), missing);
  EXPECT_EQ(refused.Code, 1);
  EXPECT_EQ(refused.Errors,
            "pairlists: fr.apkg: the note type Basic has no field named Word; its fields: "
            "Français, English\n");
  PackageChoice past;
  past.HeadColumn = 1;
  past.TranslationColumn = 3;
  EXPECT_EQ(Take(Contents(), past).Errors,
            "pairlists: fr.apkg: the note type Basic has 2 fields, and the cards are read from "
            "fields 1 and 3; its fields: Français, English\n");
  PackageChoice languages;
  languages.HeadLanguage = "Deutsch";
  languages.TranslationLanguage = "English";
  EXPECT_EQ(Take(Contents(), languages).Header, "T89:Deutsch\\English");
}

TEST(PackageCards, NotesLeftOutAndCardsRefused) {
  FixtureCollection c = SampleCollection();
  c.Notes.push_back({1006, 300, {"{{c1::image-occlusion:rect:left=.1:top=.2}}", ""}});
  c.Notes.push_back({1007, 300, {"no cloze here", ""}});
  c.Notes.push_back({1008, 100, {"<br>&nbsp;", "x"}});
  c.Cards.push_back({1006, 11});
  c.Cards.push_back({1007, 11});
  c.Cards.push_back({1008, 11});
  const Taken t = Take(Contents(c), {});
  EXPECT_EQ(t.Code, 0);
  EXPECT_EQ(t.Errors,
            "pairlists: fr.apkg: 4 notes left out, with an empty head or translation or an image "
            "occlusion; the first: note 1005 (deck Default)\n");

  FixtureCollection empty = SampleCollection();
  empty.Notes = {empty.Notes[4]};
  const Taken none = Take(Contents(empty), {});
  EXPECT_EQ(none.Code, 1);
  EXPECT_EQ(none.Errors, std::string(LeftOutLine) +
                             "pairlists: fr.apkg: no cards: the Anki package holds no note with a "
                             "head and a translation that the calculator's text can hold\n");
}

std::string Times(const char* s, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += s;
  return out;
}

// A note the calculator's text cannot hold is left out whole, counted by its
// cause with its first note, and every other note arrives; --strict refuses
// the package instead.
TEST(PackageCards, NotesTheCalculatorCannotHoldLeftOut) {
  FixtureCollection c = SampleCollection();
  c.Notes[0].Fields[0] = "Français: accents";
  c.Notes[1].Fields[1] = "time|hour";
  c.Notes[2].Fields[1] = std::string(300, 'x');
  // A hint that holds "::" puts a ":" in the cloze's head: the whole note,
  // its two cards, is left out.
  c.Notes[3].Fields[0] = "Le {{c1::chat::un::animal}} dort sur le {{c2::lit}}.";
  c.Notes.push_back({1010, 100, {"deux points : ici", "two"}});
  c.Notes.push_back({1011, 100, {Times("\u00E9", 200), Times("\u00E9", 255)}});
  c.Cards.push_back({1010, 11});
  c.Cards.push_back({1011, 11});
  const Taken t = Take(Contents(c), {});
  ASSERT_EQ(t.Code, 0) << t.Errors;
  EXPECT_EQ(t.Cards, (CardList{{Times("\u00E9", 200), Times("\u00E9", 255)}}));
  EXPECT_EQ(t.Errors,
            std::string(LeftOutLine) +
                "pairlists: fr.apkg: 1 note left out, a field of it is longer than the "
                "calculator's 255 bytes; the first: note 1003 (deck Langues)\n"
                "pairlists: fr.apkg: 1 note left out, its head or translation holds \"|\" (which "
                "separates the calculator's entries); the first: note 1002 (deck "
                "Langues::Français)\n"
                "pairlists: fr.apkg: 3 notes left out, their heads hold \":\" (the calculator's "
                "text ends a head there); the first: note 1001 (deck Langues::Français)\n");

  PackageChoice strict;
  strict.Strict = true;
  const Taken refused = Take(Contents(c), strict);
  EXPECT_EQ(refused.Code, 1);
  EXPECT_EQ(refused.Errors,
            "pairlists: fr.apkg: note 1001 (deck Langues::Français): the head holds \":\", which "
            "ends a head in the calculator's text\n"
            "pairlists: fr.apkg: note 1002 (deck Langues::Français): the translation holds "
            "\"|\", which separates the calculator's entries\n"
            "pairlists: fr.apkg: note 1003 (deck Langues): the translation is 300 bytes long on "
            "the calculator; a field holds at most 255\n"
            "pairlists: fr.apkg: note 1004 (deck Langues::Français): the head holds \":\", which "
            "ends a head in the calculator's text\n"
            "pairlists: fr.apkg: note 1010 (deck Langues::Français): the head holds \":\", which "
            "ends a head in the calculator's text\n");
}

// The characters the calculator lacks are said by the note that holds each
// first, counted by character; under --strict they refuse the package, near
// forms too.
TEST(PackageCards, CharactersTheCalculatorLacksByNote) {
  FixtureCollection c = SampleCollection();
  c.Notes[1].Fields[1] = "the dog\u2019s \u6F22\u6F22";
  c.Notes[2].Fields[0] = "la \u6F22 \u5B57 \u0153uvre\u00A0!";
  // A character below U+0100 met again is counted where it was first met.
  c.Notes[0].Fields[1] = "the\u00A0cat";
  PackageChoice say;
  say.SayChars = true;
  const Taken t = Take(Contents(c), say);
  ASSERT_EQ(t.Code, 0) << t.Errors;
  EXPECT_EQ(t.Errors,
            std::string(LeftOutLine) +
                "pairlists: fr.apkg: 4 characters the calculator lacks were written as \"?\": "
                "\u6F22 (3), first in note 1002 (deck Langues::Français); \u5B57 (1), first in "
                "note 1003 (deck Langues)\n"
                "pairlists: fr.apkg: 4 characters the calculator lacks were written in a near "
                "form: U+00A0 as \" \" (2), first in note 1001 (deck Langues::Français); \u2019 "
                "as \"'\" (1), first in note 1002 (deck Langues::Français); \u0153 as \"oe\" "
                "(1), first in note 1003 (deck Langues)\n");
  FixtureCollection near = SampleCollection();
  near.Notes[0].Fields[1] = "the cat\u2019s";
  say.Strict = true;
  const Taken refused = Take(Contents(near), say);
  EXPECT_EQ(refused.Code, 1);
  EXPECT_EQ(refused.Errors,
            std::string(LeftOutLine) +
                "pairlists: fr.apkg: 1 character the calculator lacks: \u2019 (1), first in note "
                "1001 (deck Langues::Français); nothing was written (--strict)\n");
}

// Deck and field names compared after composition: a decomposed "ç" as some
// keyboards give it is the package's "ç", both ways.
TEST(PackageCards, NamesComparedComposed) {
  const Taken deck = Take(Contents(), Decks({"Langues::Franc\u0327ais"}));
  ASSERT_EQ(deck.Code, 0) << deck.Errors;
  EXPECT_EQ(deck.Cards.size(), 4u);
  FixtureCollection decomposed = SampleCollection();
  decomposed.Decks[2].Name = "LANGUES::FRANC\u0327AIS";
  decomposed.Types[0].Fields = {"Franc\u0327ais", "English"};
  PackageChoice named = Decks({"langues::français"});
  named.HeadField = "English";
  named.TranslationField = "Français";
  const Taken field = Take(Contents(decomposed), named);
  ASSERT_EQ(field.Code, 0) << field.Errors;
  EXPECT_EQ(field.Cards[0], (std::pair<std::string, std::string>{"the cat", "le chat"}));
}

// A Mnemosyne sentence shows the sentence whole against its meaning, then a
// card per marked word by the cloze rule.
TEST(PackageCards, MnemosyneSentence) {
  PackageContents contents;
  contents.Kind = "Mnemosyne card set";
  contents.Decks = {"Espa\u00F1ol"};
  PackageNoteType sentence;
  sentence.Name = "Sentence";
  sentence.Cloze = ClozeSyntax::MnemosyneSentence;
  sentence.Fields = {"Sentence", "Pronunciation", "Meaning", "Notes"};
  sentence.TranslationField = 2;
  contents.Types = {sentence};
  contents.Notes = {{1, 0, "La [casa] es [grande:big].\x1f\x1fThe house is big.\x1f\x1f", {0}},
                    {2, 0, "Sin marcas.\x1f\x1f\x1f\x1f", {0}}};
  const Taken t = Take(contents, {});
  ASSERT_EQ(t.Code, 0) << t.Errors;
  EXPECT_EQ(t.Cards, (CardList{{"La casa es grande.", "The house is big."},
                               {"La [...] es grande.", "casa"},
                               {"La casa es [big].", "grande"}}));
  EXPECT_EQ(t.Errors,
            "pairlists: fr.apkg: 1 note left out, with an empty head or translation or an image "
            "occlusion; the first: note 2 (deck Espa\u00F1ol)\n");
  EXPECT_NE(PackageListing(contents).find("  Sentence  sentence  Sentence, Pronunciation, "
                                          "Meaning, Notes  2\n"),
            std::string::npos);
}

TEST(PackageCards, DeckTooLongForOneString) {
  FixtureCollection c = SampleCollection();
  // A card of 100 + 100 bytes with its two separators takes 202. With 323 added the text has 141 +
  // 323 * 202 = 65,387 bytes, and one more would make 65,589. So 5 + 323 = 328 cards fit, the last
  // being note 2000 + 322 = 2322.
  for (int k = 0; k < 400; ++k) {
    c.Notes.push_back({2000 + k, 100, {std::string(100, 'a'), std::string(100, 'b')}});
    c.Cards.push_back({2000 + k, 10});
  }
  const Taken t = Take(Contents(c), {});
  EXPECT_EQ(t.Code, 1);
  // The header and the five cards of the sample take 141 bytes, each card
  // added 202: 323 of them fit in 65,518.
  EXPECT_NE(
      t.Errors.find("past the 65518 a calculator string holds; the first 328 cards fit"
                    " (up to note 2322 (deck Langues)); --deck takes fewer, --split writes the"
                    " deck as several strings"),
      std::string::npos)
      << t.Errors;
}

// Every level of every deck name, a parent without a deck row of its own
// included, each note counted once in each level above its decks.
TEST(PackageCards, Listing) {
  EXPECT_EQ(PackageListing(Contents()), SampleListing);
  FixtureCollection tree = SampleCollection();
  tree.Decks[1].Name = "Autres";
  tree.Decks.push_back({13, "Langues::Deutsch::Verben"});
  tree.Decks.push_back({14, "langues::fran\u00E7ais::Verbes"});
  tree.Cards.push_back({1001, 13});
  tree.Cards.push_back({1001, 14});
  tree.Cards.push_back({1002, 14});
  const std::string listing = PackageListing(Contents(tree));
  EXPECT_EQ(listing.substr(0, listing.find("Note types")),
            "Decks (notes, subdecks' included):\n"
            "  Autres  1\n"
            "  Default  1\n"
            "  Filtered  0  filtered\n"
            "  Langues  3\n"
            "  Langues::Deutsch  1\n"
            "  Langues::Deutsch::Verben  1\n"
            "  Langues::Français  3\n"
            "  Langues::Français::Verbes  2\n");
}

TEST(Cloze, OneCardPerNumber) {
  using C = std::vector<std::pair<std::string, std::string>>;
  auto anki = [](const std::string& text) {
    C out;
    for (const ClozeCard& c : AnkiClozeCards(text)) out.emplace_back(c.Head, c.Translation);
    return out;
  };
  auto mnemosyne = [](const std::string& text) {
    C out;
    for (const ClozeCard& c : MnemosyneClozeCards(text)) out.emplace_back(c.Head, c.Translation);
    return out;
  };
  EXPECT_EQ(anki("Le {{c1::chat::animal}} dort."), (C{{"Le [animal] dort.", "chat"}}));
  // Cards come in order of their numbers, not of their place in the text. The two parts under c2
  // are hidden together and joined by ", " into one translation.
  EXPECT_EQ(anki("{{c2::b}} {{c1::a}} {{c2::c}}"),
            (C{{"b [...] c", "a"}, {"[...] a [...]", "b, c"}}));
  // Card 1 hides the whole outer text, and its translation holds the inner text without the
  // markup; card 2 hides the inner part alone.
  EXPECT_EQ(anki("{{c1::outer {{c2::inner}} end}}"),
            (C{{"[...]", "outer inner end"}, {"outer [...] end", "inner"}}));
  EXPECT_EQ(anki("{{c1::<b>gras</b>}} x"), (C{{"[...] x", "<b>gras</b>"}}));
  EXPECT_EQ(anki("no cloze {{c1::open"), C{});
  // Only numbers from 1 up make a cloze.
  EXPECT_EQ(anki("{{c0::zero}} {{cx::y}}"), C{});
  // In this form each pair of brackets is a card of its own, and the part after the colon is the
  // hint shown in place of the dots.
  EXPECT_EQ(mnemosyne("La [casa:house] es [grande]"),
            (C{{"La [house] es grande", "casa"}, {"La casa es [...]", "grande"}}));
  EXPECT_EQ(mnemosyne("nothing [] here ["), C{});
  EXPECT_TRUE(IsImageOcclusion("{{c1::image-occlusion:rect:left=.1}}"));
  EXPECT_FALSE(IsImageOcclusion("{{c1::image}}"));
}

}  // namespace
