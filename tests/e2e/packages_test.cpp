// pairlists --table on packages as learners share them, run as a script:
// Anki's of every generation and a Mnemosyne card set, --deck and --list,
// the reader library loaded from beside the program, and the files that are
// neither a table nor a package.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "support/deckfixtures.h"
#include "support/detached.h"
#include "support/pty.h"
#include "support/tempdir.h"

namespace {

struct PackageRun : ::testing::Test {
  TempDir Root;
  std::string Dir = Root / "work", Record = Root / "record";

  void SetUp() override {
    MakeDirs(Dir);
    MakeDirs(Record);
  }
  Detached Run(std::vector<std::string> args) {
    DetachedOptions o;
    o.WorkDir = Dir;
    o.Env = {{"COMSPEC", BUILD_ROOT "/recordinterpreter"}, {"RECORD_DIR", Record}};
    return RunWithoutTerminal(BUILD_ROOT "/pairlists", args, o);
  }
  // The calculator text handed to the packager, its framing bytes dropped.
  std::string Text() const {
    const std::string dat = ReadBytes(Record + "/copy.dat");
    return dat.size() < 3 ? "" : dat.substr(1, dat.size() - 3);
  }
};

TEST_F(PackageRun, ColpkgOfTheNewestGenerationByDeck) {
  WriteBytes(Dir + "/collection.colpkg",
             MakeZip({{"meta", MetaMember(3), false},
                      {"collection.anki2", PlaceholderImage(11)},
                      {"collection.anki21b",
                       ZstdFrame(CollectionImage(SampleCollection(), 18), false), false},
                      {"media", "", false},
                      {"0", "image bytes", false}}));
  Detached run = Run({"--table", "--deck", "Langues::Français", "collection.colpkg", "fr"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(ReadBytes(Record + "/args"), "/C\nCalcpack\nfr.dat\nfr.89s\nmain\n");
  EXPECT_EQ(Text(),
            "T89:Français\\English|le chat:the cat|le chien:the dog"
            "|Le [animal] dort sur le lit.:chat|Le chat dort sur le [...].:lit");
  // Nothing of the package was unpacked beside it.
  EXPECT_EQ(ReadBytes(Dir + "/0"), "");
  EXPECT_FALSE(PathExists(Dir + "/collection.anki21b"));
}

TEST_F(PackageRun, SplitTakesADeckPastOneString) {
  FixtureCollection c = SampleCollection();
  for (int k = 0; k < 400; ++k) {
    c.Notes.push_back({2000 + k, 100, {std::string(100, 'a'), std::string(100, 'b')}});
    c.Cards.push_back({2000 + k, 10});
  }
  WriteBytes(Dir + "/Français 5000.apkg", MakeZip({{"collection.anki21", CollectionImage(c, 11)}}));
  Detached whole = Run({"--table", "Français 5000.apkg", "fr5000"});
  EXPECT_EQ(whole.ExitCode, 1);
  EXPECT_NE(whole.Err.find("--split writes the deck as several strings"), std::string::npos)
      << whole.Err;
  EXPECT_FALSE(PathExists(Record + "/args"));
  Detached split = Run({"--table", "--split", "Français 5000.apkg", "fr5000"});
  EXPECT_EQ(split.ExitCode, 0) << split.Err;
  EXPECT_EQ(ReadBytes(Record + "/args"), "/C\nCalcpack\n--split\nfr5000.dat\nfr5000.89s\nmain\n");
  const std::string text = Text();
  EXPECT_EQ(std::count(text.begin(), text.end(), '|'), 405);  // one before each entry
}

TEST_F(PackageRun, ListWritesNothing) {
  WriteBytes(Dir + "/deck.apkg",
             MakeZip({{"collection.anki2", PlaceholderImage(11, true)},
                      {"collection.anki21", CollectionImage(SampleCollection(), 11)}}));
  Detached run = Run({"--table", "--list", "deck.apkg"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out, SampleListing);
  EXPECT_EQ(run.Err, "");
  EXPECT_FALSE(PathExists(Record + "/args"));
}

TEST_F(PackageRun, MnemosyneCardSetWithTagsAsDecks) {
  const std::string xml =
      "<openSM2sync number_of_entries=\"6\">"
      "<log type=\"10\" o_id=\"t1\"><name>Espa&#241;ol::Casa</name></log>\n"
      "<log type=\"16\" o_id=\"f1\"><f>la casa</f><b>the house&lt;br&gt;home</b></log>\n"
      "<log type=\"16\" o_id=\"f2\"><text>La [casa:house] es [grande]</text></log>\n"
      "<log type=\"16\" o_id=\"f3\"><f>otro</f><b>other</b></log>\n"
      "<log type=\"6\" o_id=\"c1\" card_t=\"1\" fact=\"f1\" tags=\"t1\"/>\n"
      "<log type=\"6\" o_id=\"c2\" card_t=\"5\" fact=\"f2\" tags=\"t1\"/>\n"
      "<log type=\"6\" o_id=\"c3\" card_t=\"1\" fact=\"f3\" tags=\"\"/>\n"
      "</openSM2sync>\n";
  WriteBytes(Dir + "/set.cards", MakeZip({{"cards.xml", xml}, {"METADATA", "tags:x\n"}}));
  Detached run = Run({"--table", "--deck=español", "set.cards", "es"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(
      Text(),
      "T89:Front\\Back|la casa:the house home|La [house] es grande:casa|La casa es [...]:grande");
}

// Packages written by others, kept in tests/fixtures/packages with the
// scripts that made them: anki-apkg-export (npm, schema 11, media beside
// it), genanki-js (npm, schema 11: a parent deck without a row, a
// decomposed deck name, notes past the calculator's limits), and
// Mnemosyne's own export of card sets (one with notes past the limits and a
// sentence card) and of its tab-separated form. Each note the calculator's
// text cannot hold is left out and counted, every other note arrives.
TEST_F(PackageRun, PackagesOfOtherWriters) {
  const std::string fixtures = SOURCE_ROOT "/tests/fixtures/packages/";
  std::string e200;
  for (int k = 0; k < 200; ++k) e200 += "\u00E9";
  const struct {
    std::vector<std::string> Args;
    std::string Text;
    std::vector<std::string> Err;  // each after "pairlists: FILE: "
  } cases[] = {
      {{"anki-apkg-export.apkg"},
       "T89:Front\\Back|le chat:the cat|le chien:the dog a hound|l'été:summer",
       {"1 note left out, with an empty head or translation or an image occlusion; the first: "
        "note 1798204952490 (deck Langues::Français)"}},
      {{"genanki-js.apkg"},
       "T89:Deutsch\\Français|der Hund:le chien|" + e200 +
           ":deux cents e accent aigu|Kanji:\u6F22\u5B57|gehen:aller"
           "|Ich [...] nach Hause.:gehe|Ich gehe nach [...].:Hause",
       {"1 note left out, a field of it is longer than the calculator's 255 bytes; the first: "
        "note 5 (deck Langues::Deutsch)",
        "1 note left out, its head or translation holds \"|\" (which separates the calculator's "
        "entries); the first: note 3 (deck Langues::Deutsch)",
        "2 notes left out, their heads hold \":\" (the calculator's text ends a head there); the "
        "first: note 2 (deck Langues::Deutsch)",
        "2 characters the calculator lacks were written as \"?\": \u6F22 (1), first in note 6 "
        "(deck Langues::Deutsch); \u5B57 (1), first in note 6 (deck Langues::Deutsch)"}},
      // The package spells the deck with a combining cedilla.
      {{"--deck=Français::Verbes", "genanki-js.apkg"},
       "T89:Deutsch\\Français|gehen:aller|Ich [...] nach Hause.:gehe|Ich gehe nach [...].:Hause",
       {}},
      {{"mnemosyne-limits.cards"},
       "T89:Front\\Back|parler:to speak|finir:to finish|prendre:to take|être:to be"
       "|avoir:to have|aller:to go|venir:to come|faire:to do|lire:to read"
       "|La casa es grande.:The house is big.|La [...] es grande.:casa"
       "|\u6F22\u5B57:Chinese characters",
       {"1 note left out, a field of it is longer than the calculator's 255 bytes; the first: "
        "note 11 (deck Français::Verbes)",
        "1 note left out, its head or translation holds \"|\" (which separates the calculator's "
        "entries); the first: note 9 (deck Français::Verbes)",
        "2 notes left out, their heads hold \":\" (the calculator's text ends a head there); the "
        "first: note 10 (deck Français::Verbes)",
        "2 characters the calculator lacks were written as \"?\": \u6F22 (1), first in note 15 "
        "(deck Chinois); \u5B57 (1), first in note 15 (deck Chinois)"}},
      {{"mnemosyne.cards"},
       "T89:Francais\\English|la casa:the house home|el perro:the dog|el gato:the cat"
       "|La [house] es grande.:casa|La casa es [...].:grande|otro:other & more",
       {}},
      {{"--deck=español::CASA", "mnemosyne.cards"},
       "T89:Front\\Back|la casa:the house home|La [house] es grande.:casa"
       "|La casa es [...].:grande",
       {}},
      {{"--html", "mnemosyne.tsv"},
       "T89:Francais\\English|la casa:the house home|el perro:the dog|the dog:el perro"
       "|el gato:GA-to the cat|the cat:el gato GA-to|La [house] es grande.:casa"
       "|La casa es [...].:grande|otro:other & more",
       {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--table"};
    for (const std::string& a : c.Args) args.push_back(a.rfind("--", 0) == 0 ? a : fixtures + a);
    args.push_back("out");
    Detached run = Run(args);
    EXPECT_EQ(run.ExitCode, 0) << c.Args.back() << run.Err;
    EXPECT_EQ(Text(), c.Text) << c.Args.back();
    std::string err;
    for (const std::string& line : c.Err)
      err += "pairlists: " + args[args.size() - 2] + ": " + line + "\n";
    EXPECT_EQ(run.Err, err) << c.Args.back();
  }
  // --strict: the notes past the limits refuse the package, and nothing is
  // handed on.
  unlink((Record + "/args").c_str());
  Detached strict = Run({"--table", "--strict", fixtures + "mnemosyne-limits.cards", "out"});
  EXPECT_EQ(strict.ExitCode, 1);
  EXPECT_NE(strict.Err.find("note 10 (deck Français::Verbes): the head holds \":\""),
            std::string::npos)
      << strict.Err;
  EXPECT_FALSE(PathExists(Record + "/args"));
  // --list: every level, the parent without a row of its own, the sentences.
  Detached tree = Run({"--table", "--list", fixtures + "genanki-js.apkg"});
  EXPECT_EQ(tree.Out,
            "Decks (notes, subdecks' included):\n  Default  0\n  Franc\u0327ais  2\n"
            "  Franc\u0327ais::Verbes  2\n  Langues  7\n  Langues::Deutsch  7\n"
            "Note types (kind, fields, notes):\n  Basic  normal  Deutsch, Français  7\n"
            "  Cloze  cloze  Text, Extra  2\n");
  Detached sentence = Run({"--table", "--list", fixtures + "mnemosyne-limits.cards"});
  EXPECT_NE(sentence.Out.find("  Sentence  sentence  Sentence, Pronunciation, Meaning, Notes  1\n"),
            std::string::npos)
      << sentence.Out;
}

TEST_F(PackageRun, FilesThatAreNeitherTableNorPackage) {
  WriteBytes(Dir + "/a.out", std::string("\x7f"
                                         "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0",
                                         18));
  WriteBytes(Dir + "/broken.apkg", "PK\3\4 cut short");
  const struct {
    const char* File;
    const char* Err;
  } cases[] = {
      {"a.out", "pairlists: a.out: not a table, an Anki package or a Mnemosyne card set\n"},
      {"broken.apkg",
       "pairlists: broken.apkg: a truncated zip: its directory at the end is missing\n"},
  };
  for (const auto& c : cases) {
    Detached run = Run({"--table", c.File, "out"});
    EXPECT_EQ(run.ExitCode, 1) << c.File;
    EXPECT_EQ(run.Err, c.Err);
    EXPECT_FALSE(PathExists(Dir + "/out.dat")) << c.File;
    EXPECT_FALSE(PathExists(Record + "/args")) << c.File;
  }
  WriteBytes(Dir + "/t.txt", "chat\tcat\n");
  Detached deck = Run({"--table", "--deck=x", "t.txt", "out"});
  EXPECT_EQ(deck.ExitCode, 1);
  EXPECT_EQ(deck.Err, "pairlists: t.txt: a text table, which has no decks\n");
}

TEST_F(PackageRun, HtmlOptionCleansATableWithoutHeaderLines) {
  // Mnemosyne's tab-separated export puts <br> in its fields.
  WriteBytes(Dir + "/export.txt", "la casa<br>el hogar\tthe house &amp; home\n");
  Detached run = Run({"--table", "--html", "export.txt", "casa"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(Text(), "T89:Francais\\English|la casa el hogar:the house & home");
}

// Picked in the chooser, a package is told apart by its content, whatever
// its name.
TEST_F(PackageRun, PickedInTheChooser) {
  WriteBytes(Dir + "/deck.pkg",
             MakeZip({{"collection.anki2", CollectionImage(SampleCollection(), 11)}}));
  PtyOptions o;
  o.Args = {"--table", "--deck=langues::français"};
  o.WorkDir = Dir;
  o.Env = {{"COMSPEC", BUILD_ROOT "/recordinterpreter"}, {"RECORD_DIR", Record}};
  PtyProgram run(BUILD_ROOT "/pairlists", o);
  ASSERT_TRUE(run.WaitForText(8, "deck.pkg")) << run.ScreenText();
  PickChooserRow(run, 8);
  ASSERT_TRUE(run.WaitForText(12, "Output filename (without extension) : ")) << run.ScreenText();
  run.Type("fr\r");
  ASSERT_TRUE(run.WaitForExit());
  EXPECT_EQ(run.ExitCode(), 0) << run.ScreenText();
  EXPECT_EQ(Text(),
            "T89:Français\\English|le chat:the cat|le chien:the dog"
            "|Le [animal] dort sur le lit.:chat|Le chat dort sur le [...].:lit");
  EXPECT_TRUE(SameModes(run.ModesAtStart(), run.ModesNow())) << DescribeModes(run.ModesNow());
}

}  // namespace
