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

PackageContents Contents(const FixtureCollection& collection = SampleCollection()) {
  PackageContents contents;
  PackageRequest request;
  const std::string zip = MakeZip({{"collection.anki21", CollectionImage(collection, 18)}});
  request.Bytes = zip;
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
  Taken t;
  CardDeck deck;
  t.Code = RunTestProgram({}, PairlistsHeapLimit,
                          [&] { deck = PackageCards(contents, "fr.apkg", choice); });
  t.Header = deck.Header;
  for (const Card& c : deck.Cards) t.Cards.emplace_back(c.Head, c.Translation);
  t.Errors = ErrorsCaptured();
  return t;
}

PackageChoice Decks(std::vector<std::string> decks) {
  PackageChoice c;
  c.Decks = std::move(decks);
  return c;
}

const char LeftOutLine[] =
    "pairlists: fr.apkg: 1 note left out, with an empty head or translation or an image "
    "occlusion; the first: note 1005 (deck Default)\n";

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

  FixtureCollection bad = SampleCollection();
  bad.Notes[0].Fields[0] = "a: b";
  bad.Notes[1].Fields[1] = std::string(300, 'x');
  const Taken refused = Take(Contents(bad), {});
  EXPECT_EQ(refused.Code, 1);
  EXPECT_EQ(refused.Errors,
            "pairlists: fr.apkg: note 1001 (deck Langues::Français): the head holds \":\", which "
            "ends a head in the calculator's text\n"
            "pairlists: fr.apkg: note 1002 (deck Langues::Français): the translation is 300 bytes "
            "long; a field holds at most 255\n");

  FixtureCollection empty = SampleCollection();
  empty.Notes = {empty.Notes[4]};
  const Taken none = Take(Contents(empty), {});
  EXPECT_EQ(none.Code, 1);
  EXPECT_EQ(none.Errors, std::string(LeftOutLine) +
                             "pairlists: fr.apkg: no cards: the Anki package holds no note with a "
                             "head and a translation\n");
}

TEST(PackageCards, DeckTooLongForOneString) {
  FixtureCollection c = SampleCollection();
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

TEST(PackageCards, Listing) { EXPECT_EQ(PackageListing(Contents()), SampleListing); }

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
  EXPECT_EQ(anki("{{c2::b}} {{c1::a}} {{c2::c}}"),
            (C{{"b [...] c", "a"}, {"[...] a [...]", "b, c"}}));
  EXPECT_EQ(anki("{{c1::outer {{c2::inner}} end}}"),
            (C{{"[...]", "outer inner end"}, {"outer [...] end", "inner"}}));
  EXPECT_EQ(anki("{{c1::<b>gras</b>}} x"), (C{{"[...] x", "<b>gras</b>"}}));
  EXPECT_EQ(anki("no cloze {{c1::open"), C{});
  EXPECT_EQ(anki("{{c0::zero}} {{cx::y}}"), C{});
  EXPECT_EQ(mnemosyne("La [casa:house] es [grande]"),
            (C{{"La [house] es grande", "casa"}, {"La casa es [...]", "grande"}}));
  EXPECT_EQ(mnemosyne("nothing [] here ["), C{});
  EXPECT_TRUE(IsImageOcclusion("{{c1::image-occlusion:rect:left=.1}}"));
  EXPECT_FALSE(IsImageOcclusion("{{c1::image}}"));
}

}  // namespace
