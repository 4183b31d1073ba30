// The calculator's side of the script forms: the variable, folder and model
// asked for and --split reaching the packager, names Calcpack would refuse
// refused before any file is made, and decks past one string sent on as
// parts and a group file that libtifiles reads back whole.
#include <gtest/gtest.h>

#include <dirent.h>

#include <set>
#include <string>
#include <vector>

#include "support/detached.h"
#include "support/tempdir.h"
#include "support/tifiles_read.h"

namespace {

std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = readdir(d))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
  closedir(d);
  return names;
}

struct CalcSide : ::testing::Test {
  TempDir Root;
  std::string Dir = Root / "work", Record = Root / "record";

  void SetUp() override {
    MakeDirs(Dir);
    MakeDirs(Record);
    WriteBytes(Dir + "/heads.txt", "chat\nchien\n");
    WriteBytes(Dir + "/translations.txt", "cat\ndog\n");
    WriteBytes(Dir + "/t.txt", "a\tb\n");
    // Record-size 40 records, named so that the output takes these names.
    for (const char* dict : {"main.dio", "1abc.dio", "y1.dio", "words.dio"})
      WriteBytes(Dir + "/" + dict, std::string(40, 'x'));
  }

  // With the recording interpreter when record is set, else with our
  // Calcpack from PATH.
  Detached Run(const char* program, std::vector<std::string> args, bool record = true) {
    DetachedOptions o;
    o.WorkDir = Dir;
    if (record) o.Env = {{"COMSPEC", BUILD_ROOT "/recordinterpreter"}, {"RECORD_DIR", Record}};
    else {
      o.Env = {{"PATH", BUILD_ROOT ":/usr/bin:/bin"}};
      o.Unset = {"COMSPEC"};
    }
    return RunWithoutTerminal(std::string(BUILD_ROOT "/") + program, args, o);
  }
};

// Every name Calcpack would refuse, and wrong options, end the run with
// exit 2 before any file is made; nothing reaches the packager.
TEST_F(CalcSide, NamesRefusedBeforeAnyFile) {
  const std::set<std::string> before = Listing(Dir);
  const struct {
    const char* Program;
    std::vector<std::string> Args;
    const char* Says;
  } cases[] = {
      {"pairlists", {"--table", "t.txt", "main"}, "'main' made of the output name main is one"},
      {"pairlists", {"--table", "t.txt", "--", "-"}, "'' made of the output name - is empty"},
      {"pairlists", {"--table", "t.txt", ".."}, "is empty"},
      {"pairlists", {"--table", "t.txt", "   "}, "is empty"},
      {"pairlists",
       {"heads.txt", "translations.txt", "1abc"},
       "made of the output name 1abc begins with a digit"},
      {"pairlists", {"heads.txt", "translations.txt", "y1"}, "calculator's own names"},
      {"pairlists", {"heads.txt", "translations.txt", "xmin"}, "calculator's own names"},
      {"pairlists", {"heads.txt", "translations.txt", "Q1"}, "'q1' made of"},
      {"pairlists", {"--table", "t.txt", "nowhere/x"}, "the folder nowhere of the output"},
      {"pairlists", {"--table", "t.txt", "heads.txt/x"}, "the folder heads.txt of the output"},
      {"pairlists", {"--table", "t.txt", "sub/"}, "ends in '/'"},
      {"pairlists", {"--table", "t.txt", "my deck/"}, "the output name 'my deck/' ends in '/'"},
      {"pairlists", {"--table", "--variable=2go", "t.txt", "deck"}, "made of --variable='2go'"},
      {"pairlists", {"--table", "--variable=...", "t.txt", "deck"}, "is empty"},
      {"pairlists",
       {"--table", "--folder=1Été", "t.txt", "deck"},
       "'1ete' made of --folder='1Été'"},
      {"pairlists", {"--table", "--folder=9x", "t.txt", "deck"}, "begins with a digit"},
      {"pairlists", {"--table", "--folder=y1", "t.txt", "deck"}, "calculator's own names"},
      {"pairlists", {"--table", "--folder=", "t.txt", "deck"}, "is empty"},
      {"pairlists", {"--table", "--model=ti83", "t.txt", "deck"}, "invalid model 'ti83'"},
      {"pairlists", {"--split"}, "--split goes with the files named"},
      {"dioexport", {"0", "40", "main.dio"}, "'main' made of the output name main is one"},
      {"dioexport", {"0", "40", "1abc.dio"}, "begins with a digit"},
      {"dioexport", {"--variable=y1", "0", "40", "words.dio"}, "made of --variable='y1'"},
      {"dioexport", {"--folder=X-Min", "0", "40", "words.dio"}, "'xmin' made of --folder='X-Min'"},
      {"dioexport", {"--model=ti89", "0", "40"}, "--model goes with the files named"},
      {"dioexport", {"--text", "0", "40"}, "--text goes with the files named"},
      {"pairlists", {"--text"}, "--text goes with the files named"},
  };
  for (const auto& c : cases) {
    std::string args;
    for (const std::string& a : c.Args) args += " '" + a + "'";
    SCOPED_TRACE(c.Program + args);
    Detached run = Run(c.Program, c.Args);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    EXPECT_EQ(Listing(Dir), before);
    EXPECT_FALSE(PathExists(Record + "/args"));
  }
}

// The options reach the packager as its words: --split, --archive and
// --variable before the files, the model as OUT's extension, the folder
// last; NAME as a path puts NAME.dat beside it.
TEST_F(CalcSide, OptionsReachThePackager) {
  MakeDirs(Dir + "/out");
  Detached run =
      Run("pairlists", {"--split", "--archive", "--variable=été", "--folder=vocab",
                        "--model=ti92plus", "heads.txt", "translations.txt", "out/animaux"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(ReadBytes(Record + "/args"),
            "/C\nCalcpack\n--split\n--archive\n--variable=été\nout/animaux.dat\n"
            "out/animaux.9xs\nvocab\n");
  EXPECT_NE(ReadBytes(Record + "/copy.dat").find("|chat:cat|chien:dog"), std::string::npos);
  EXPECT_FALSE(PathExists(Dir + "/out/animaux.dat"));

  run = Run("pairlists", {"--table", "--model=v200", "t.txt", "--", "-x"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(ReadBytes(Record + "/args"), "/C\nCalcpack\n./-x.dat\n./-x.v2s\nmain\n");

  // The folder's name is made as the variable's: Calcpack gets it folded.
  run = Run("dioexport", {"--model=ti89", "--folder=Dïct", "0", "40", "words.dio"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(ReadBytes(Record + "/args"), "/C\nCalcpack\nwords.dat\nwords.89s\ndict\n");

  // --text asks for a text variable by OUT's extension, in each model's form.
  const struct {
    const char* Program;
    std::vector<std::string> Args;
    const char* Words;
  } texts[] = {
      {"dioexport", {"--text", "0", "40", "words.dio"}, "words.dat\nwords.89t\nmain\n"},
      {"pairlists",
       {"--text", "--model=ti92plus", "heads.txt", "translations.txt", "a"},
       "a.dat\na.9xt\nmain\n"},
      {"pairlists",
       {"--table", "--model=v200", "--text", "--split", "t.txt", "t"},
       "--split\nt.dat\nt.v2t\nmain\n"},
  };
  for (const auto& t : texts) {
    SCOPED_TRACE(t.Words);
    run = Run(t.Program, t.Args);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(ReadBytes(Record + "/args"), std::string("/C\nCalcpack\n") + t.Words);
  }
}

// A text's lines read from libtifiles' data by the layout alone: the length
// word, the cursor, then per line its command byte, its text and 0x0D (0x00
// for the last), then 0xE0.
std::vector<std::string> TextLinesOf(const std::vector<std::uint8_t>& data) {
  std::vector<std::string> lines;
  if (data.size() < 5 || data.back() != 0xE0) return {"(not a text)"};
  for (std::size_t at = 4; at + 1 < data.size();) {
    std::size_t end = at + 1;
    while (end + 1 < data.size() && data[end] != 0x0D && data[end] != 0x00) ++end;
    lines.emplace_back(data.begin() + at + 1, data.begin() + end);
    if (data[end] != 0x0D) break;
    at = end + 1;
  }
  return lines;
}

// Each program's --text through our own Calcpack: a text variable that
// libtifiles reads as TEXT, the header and one entry a line.
TEST_F(CalcSide, TextVariablesForTheTextEditor) {
  WriteBytes(Dir + "/t.txt", "ami\tfriend,boyfriend\nchat\tcat\n");
  WriteBytes(Dir + "/fr.dio", std::string(40, 'x') + "friend,boyfriend    ami                 ");
  const struct {
    const char* Program;
    std::vector<std::string> Args;
    const char* File;
    std::vector<std::string> Lines;
  } runs[] = {
      {"pairlists",
       {"--table", "--text", "t.txt", "table"},
       "table.89t",
       {"Francais : English", "ami : friend, boyfriend", "chat : cat"}},
      {"pairlists",
       {"--text", "--languages=de,en", "heads.txt", "translations.txt", "lists"},
       "lists.89t",
       {"de : en", "chat : cat", "chien : dog"}},
      {"dioexport",
       {"--text", "0", "40", "fr.dio"},
       "fr.89t",
       {"francais : english", "ami : friend, boyfriend"}},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.File);
    Detached run = Run(r.Program, r.Args, false);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find(std::string(r.File) + ": text \""), std::string::npos) << run.Out;
    const TiRead read = ReadWithTifiles(Dir + "/" + r.File);
    ASSERT_EQ(read.Result, 0);
    EXPECT_EQ(read.Type, 0x0B);
    EXPECT_EQ(read.Stored, read.Computed);
    EXPECT_EQ(TextLinesOf(read.Data), r.Lines);
  }
}

// The entries of a string object's text, "|" included.
std::vector<std::string> EntriesOf(const std::vector<std::uint8_t>& data) {
  const std::string text(data.begin() + 3, data.end() - 2);
  std::vector<std::string> entries;
  for (std::size_t at = text.find('|'); at != std::string::npos;) {
    const std::size_t next = text.find('|', at + 1);
    entries.push_back(text.substr(at, next == std::string::npos ? next : next - at));
    at = next;
  }
  return entries;
}

// With --text pairlists counts the deck as Calcpack lays the text out: a
// deck of exactly 65,518 bytes of text is written whole, one byte more is
// refused before any file is made. The header line (18) and the framing (5)
// leave 65,495 bytes; a card of 100 "h" and "a,b" and k "t" takes a line of
// 100 + 3 + 4 + k and its two framing bytes: 252 cards of k = 150 and one
// of k = 118 fill it.
TEST_F(CalcSide, TextDeckCountedAsCalcpackLaysItOut) {
  std::string cards;
  for (int i = 0; i < 252; ++i)
    cards += std::string(100, 'h') + "\ta,b" + std::string(150, 't') + "\n";
  for (int last : {118, 119}) {
    SCOPED_TRACE(last);
    WriteBytes(Dir + "/deck.tsv",
               cards + std::string(100, 'h') + "\ta,b" + std::string(last, 't') + "\n");
    Detached run = Run("pairlists", {"--table", "--text", "deck.tsv", "deck"}, false);
    if (last == 118) {
      ASSERT_EQ(run.ExitCode, 0) << run.Err;
      const TiRead read = ReadWithTifiles(Dir + "/deck.89t");
      ASSERT_EQ(read.Result, 0);
      EXPECT_EQ(read.Data.size() - 2, 65518u);
    } else {
      EXPECT_EQ(run.ExitCode, 1);
      EXPECT_NE(run.Err.find("the deck would take 65519 bytes, past the 65518 a calculator text "
                             "variable holds; the first 252 cards fit; --split writes the deck "
                             "as several texts"),
                std::string::npos)
          << run.Err;
      EXPECT_FALSE(PathExists(Dir + "/deck.dat"));
    }
    RemoveTree(Dir + "/deck.89t");
  }
}

// A 6,000-card table and a 6,000-line pair of lists: parts that each fit,
// every card once and in order, and a group file that libtifiles reads as
// exactly the parts.
TEST_F(CalcSide, SixThousandCardsGoThroughSplit) {
  std::string table, heads, translations;
  std::vector<std::string> expected;
  for (int k = 0; k < 6000; ++k) {
    const std::string head = "mot" + std::to_string(k), translation = "word " + std::to_string(k);
    table += head + "\t" + translation + "\n";
    heads += head + "\n";
    translations += translation + "\n";
    expected.push_back("|" + head + ":" + translation);
  }
  WriteBytes(Dir + "/deck.tsv", table);
  WriteBytes(Dir + "/h.txt", heads);
  WriteBytes(Dir + "/tr.txt", translations);
  const struct {
    std::vector<std::string> Args;
    const char* Stem;
  } runs[] = {{{"--split", "--table", "deck.tsv", "deck"}, "deck"},
              {{"--split", "h.txt", "tr.txt", "lists"}, "lists"}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.Stem);
    Detached run = Run("pairlists", r.Args, false);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::string stem = r.Stem;
    EXPECT_FALSE(PathExists(Dir + "/" + stem + ".dat"));
    const TiGroupRead group = ReadAllWithTifiles(Dir + "/" + stem + ".89g");
    ASSERT_EQ(group.Result, 0);
    ASSERT_GE(group.Entries.size(), 2u);
    std::vector<std::string> cards;
    for (std::size_t k = 0; k < group.Entries.size(); ++k) {
      const TiEntry& e = group.Entries[k];
      const TiRead single = ReadWithTifiles(Dir + "/" + stem + std::to_string(k + 1) + ".89s");
      ASSERT_EQ(single.Result, 0);
      EXPECT_EQ(e.Name, single.Name);
      EXPECT_EQ(e.Name, stem + std::to_string(k + 1));
      EXPECT_EQ(e.Data, single.Data);
      EXPECT_LE(e.Data.size() - 2, 65518u);
      const std::vector<std::string> entries = EntriesOf(e.Data);
      cards.insert(cards.end(), entries.begin(), entries.end());
    }
    EXPECT_EQ(cards, expected);
  }
}

}  // namespace
