// The flash-card table reader: one fixture per form as the programs export
// them, the rules of fields and rows as tables of small texts, the refusals
// with their lines, the HTML cleaning and the count of the calculator's bytes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pairlists/cardcheck.h"
#include "pairlists/cardtable.h"
#include "pairlists/decklength.h"
#include "pairlists/htmlclean.h"
#include "pairlists/pairlists.h"
#include "platform/base/runtime.h"
#include "platform/start/program.h"
#include "support/seams/capture.h"
#include "support/seams/testprogram.h"
#include "support/tempdir.h"

namespace {

using Cards = std::vector<std::pair<std::string, std::string>>;

struct TableRead {
  int Code = 0;
  CardDeck Deck;
  std::string Errors;
};

TableRead Read(const std::string& bytes, const TableOptions& options = {},
               const std::string& name = "t.csv") {
  TableRead read;
  read.Code = RunTestProgram({}, PairlistsHeapLimit,
                             [&] { read.Deck = ReadCardTable(bytes, name, options); });
  read.Errors = ErrorsCaptured();
  return read;
}

Cards CardsOf(const CardDeck& deck) {
  Cards cards;
  for (const Card& c : deck.Cards) cards.emplace_back(c.Head, c.Translation);
  return cards;
}

TableOptions Separator(std::string s, std::string rows = "") {
  TableOptions o;
  o.Separator = std::move(s);
  o.RowSeparator = std::move(rows);
  return o;
}

TableOptions ColumnsOf(int head, int translation) {
  TableOptions o;
  o.HeadColumn = head;
  o.TranslationColumn = translation;
  return o;
}

TEST(CardTable, OneFixturePerForm) {
  const struct {
    const char* File;
    std::string Header;
    Cards Expected;
  } cases[] = {
      {"anki.txt",
       "T89:Francais\\Anglais",
       {{"le chat", "the cat"},
        {"l\u2019\u00E9t\u00E9", "summer the hot season"},
        {"le \"grand\" chien", "the big dog & co"},
        {"\u00E9t\u00E9", "see you <soon>"}}},
      {"quizlet.txt",
       "T89:Francais\\English",
       {{"\"le\" chat", "the cat"},
        {"l'oiseau", "the bird"},
        {"il a dit \"oui", "he said \"yes\""}}},
      {"semicolon.csv",
       "T89:Francais\\English",
       {{"chat", "cat"},
        {"pomme; de terre", "potato"},
        {"un \"mot\"", "a word"},
        {"espace", "blank"},
        {"bonjour, madame", "hello, madam"}}},
      {"windows1252.csv",
       "T89:Francais\\English",
       {{"caf\u00E9", "coffee"}, {"\u0153uvre", "work"}, {"\u201Ccitation\u201D", "quote"}}},
      {"bom-crlf.csv",
       "T89:Francais\\English",
       {{"chat", "cat"}, {"chien", "dog"}, {"oiseau", "bird"}}},
  };
  for (const auto& c : cases) {
    const std::string bytes =
        ReadBytes(std::string(SOURCE_ROOT "/tests/fixtures/tables/") + c.File);
    ASSERT_FALSE(bytes.empty()) << c.File;
    TableRead read = Read(bytes, {}, c.File);
    EXPECT_EQ(read.Code, 0) << c.File << "\n" << read.Errors;
    EXPECT_EQ(read.Deck.Header, c.Header) << c.File;
    EXPECT_EQ(CardsOf(read.Deck), c.Expected) << c.File;
  }
}

TEST(CardTable, FieldsAndRows) {
  const std::string h255(255, 'h');
  const struct {
    const char* Name;
    std::string Bytes;
    TableOptions Options;
    Cards Expected;
  } cases[] = {
      {"tab form trims blanks, keeps commas", "  a, b \t  c  \n", {}, {{"a, b", "c"}}},
      {"more semicolons than commas, an empty third column", "a;b,c;\n", {}, {{"a", "b,c"}}},
      {"the pipe detected", "chat|cat\nchien|dog\n", {}, {{"chat", "cat"}, {"chien", "dog"}}},
      {"a quote inside a bare field is a character",
       "le \"chat\",the cat\na,b\"c\n",
       {},
       {{"le \"chat\"", "the cat"}, {"a", "b\"c"}}},
      {"text after a closing quote joins the field",
       "\"a\nb\",c\nd,\"e\"x\n\"le\" chat,y\n",
       {},
       {{"a b", "c"}, {"d", "ex"}, {"le chat", "y"}}},
      {"a quote in a tagged field behind header lines",
       "#html:true\nchat <img src=\"a.png\">\t\"<img src=\"\"b.png\"\">cat\"\n",
       {},
       {{"chat", "cat"}}},
      {"a string separator, nothing quoted",
       "chat - \"cat\"\nun, deux - one, two\n",
       Separator(" - "),
       {{"chat", "\"cat\""}, {"un, deux", "one, two"}}},
      {"rows separated by semicolons, a line end at the end",
       "chat,cat;chien,dog;\"a,b\n",
       Separator(",", ";"),
       {{"chat", "cat"}, {"chien", "dog"}, {"\"a", "b"}}},
      {"a string between rows", "a,b##c,d\r\n", Separator(",", "##"), {{"a", "b"}, {"c", "d"}}},
      {"Ctrl-Z ends the table", "a,b\n\x1A\x00junk,,\n", {}, {{"a", "b"}}},
      {"UTF-16LE with its mark: a CR byte inside a character",
       std::string("\xFF\xFE"
                   "\x0D\x01\x2C\x00\x61\x00\x0D\x00\x0A\x00",
                   12),
       {},
       {{"\u010D", "a"}}},
      {"UTF-16BE with its mark",
       std::string("\xFE\xFF"
                   "\x00\xE9\x00\x09\x00\x62\xD8\x3D\xDE\x00",
                   12),
       {},
       {{"\u00E9", "b\U0001F600"}}},
      {"as many commas as semicolons", "a;b,c\n", {}, {{"a;b", "c"}}},
      {"separators inside quotes not counted", "\"a, b, c\";\"d\"\n", {}, {{"a, b, c", "d"}}},
      {"the first line that is not blank decides",
       "\n  \na;b\nc,d;e\n",
       {},
       {{"a", "b"}, {"c,d", "e"}}},
      {"--separator beats detection", "a;b\tc\n", Separator(";"), {{"a", "b\tc"}}},
      {"--separator beats the header line",
       "#separator:Tab\na;b\tc\n",
       Separator(";"),
       {{"a", "b\tc"}}},
      {"space separator", "chat cat\n", Separator(" "), {{"chat", "cat"}}},
      {"a separator written as itself", "#separator:\t\na;b\tc\n", {}, {{"a;b", "c"}}},
      {"#separator:Pipe", "#separator:Pipe\na|b\n", {}, {{"a", "b"}}},
      {"#separator:comma beats a tab", "#separator:comma\na\tb,c\n", {}, {{"a\tb", "c"}}},
      {"header lines make tab fields quoted", "#separator:tab\n\"a\tb\"\tc\n", {}, {{"a\tb", "c"}}},
      {"CR ends rows", "a,b\rc,d\r", {}, {{"a", "b"}, {"c", "d"}}},
      {"no line end at the end", "a,b", {}, {{"a", "b"}}},
      {"all-blank rows skipped",
       "a,b\n,\n  ,  \n\t\n\"\",\"\"\nc,d\n",
       {},
       {{"a", "b"}, {"c", "d"}}},
      {"line breaks inside quotes are one blank each",
       "\"a\r\nb\",\"c\rd\ne\"\n",
       {},
       {{"a b", "c d e"}}},
      {"blanks inside quotes kept", "\" a \" , b\n", {}, {{" a ", "b"}}},
      {"empty translation", "a,\n", {}, {{"a", ""}}},
      {"a colon in the translation", "a,b:c\n", {}, {{"a", "b:c"}}},
      {"255 bytes", h255 + "," + h255 + "\n", {}, {{h255, h255}}},
      {"--columns", "x,a,y,b\n", ColumnsOf(2, 4), {{"a", "b"}}},
      {"--columns reversed", "x,a,y,b\n", ColumnsOf(4, 2), {{"b", "a"}}},
      {"Anki's own columns passed over",
       "#notetype column:1\n#deck column:3\nBasic,chat,Deck,cat\n",
       {},
       {{"chat", "cat"}}},
      {"--columns counts Anki's columns too",
       "#deck column:1\nDeck,chat,cat\n",
       ColumnsOf(3, 2),
       {{"cat", "chat"}}},
      {"#html:false leaves tags", "#html:false\n<b>a</b>,b\n", {}, {{"<b>a</b>", "b"}}},
      {"unknown header keys passed over", "#deck:Default\n#foo bar: baz\na,b\n", {}, {{"a", "b"}}},
      {"a # line without colon is a card", "#1\tone\n", {}, {{"#1", "one"}}},
      {"Windows-1252 high codes",
       "\x80,euro\n\x85,\xA0\n",
       {},
       {{"\u20AC", "euro"}, {"\u2026", "\u00A0"}}},
  };
  for (const auto& c : cases) {
    TableRead read = Read(c.Bytes, c.Options);
    EXPECT_EQ(read.Code, 0) << c.Name << "\n" << read.Errors;
    EXPECT_EQ(CardsOf(read.Deck), c.Expected) << c.Name;
  }
}

TEST(CardTable, HeaderFromOptionsThenLanguagesLine) {
  TableOptions languages;
  languages.HeadLanguage = "Deutsch";
  languages.TranslationLanguage = "Espa\u00F1ol";
  TableOptions header;
  header.Header = true;
  TableOptions headerColumns = ColumnsOf(4, 2);
  headerColumns.Header = true;
  TableOptions headerAndLanguages = languages;
  headerAndLanguages.Header = true;
  const struct {
    const char* Name;
    std::string Bytes;
    TableOptions Options;
    std::string Header;
  } cases[] = {
      {"default", "a,b\n", {}, "T89:Francais\\English"},
      {"#languages line",
       "#languages: Italiano , Nederlands\na,b\n",
       {},
       "T89:Italiano\\Nederlands"},
      {"--languages beats the line", "#languages:Italiano,Nederlands\na,b\n", languages,
       "T89:Deutsch\\Espa\u00F1ol"},
      {"--header names the languages", "\n French ;English\na;b\n", header, "T89:French\\English"},
      {"--header's chosen columns", "x,Deutsch,y,English\n1,a,2,b\n", headerColumns,
       "T89:English\\Deutsch"},
      {"--languages beats --header", "French,English\na,b\n", headerAndLanguages,
       "T89:Deutsch\\Espa\u00F1ol"},
  };
  for (const auto& c : cases) {
    TableRead read = Read(c.Bytes, c.Options);
    EXPECT_EQ(read.Code, 0) << c.Name << "\n" << read.Errors;
    EXPECT_EQ(read.Deck.Header, c.Header) << c.Name;
    EXPECT_EQ(read.Deck.Cards.size(), 1u) << c.Name;
  }
}

TEST(CardTable, HeaderRowRefusals) {
  TableOptions header;
  header.Header = true;
  const struct {
    std::string Bytes, Errors;
  } cases[] = {
      {"French,\na,b\n",
       "1: the header row (--header) names no language for the translation's column"},
      {"Fr:ench,English\na,b\n",
       "1: the header row (--header): a language name may not hold \"\\\", \"|\" or \":\""},
      {"French,English\n", "1: no cards: the table holds no row with a head"},
  };
  for (const auto& c : cases) {
    TableRead read = Read(c.Bytes, header);
    EXPECT_EQ(read.Code, 1) << c.Bytes;
    EXPECT_EQ(read.Errors, "pairlists: t.csv:" + c.Errors + "\n") << c.Bytes;
  }
}

TEST(CardTable, CharsetNamed) {
  auto charset = [](CalcCharset set) {
    TableOptions o;
    o.Charset = set;
    return o;
  };
  const struct {
    std::string Bytes;
    CalcCharset Set;
    Cards Expected;
  } cases[] = {
      {"\x82t\x82,summer\n", CalcCharset::Cp437, {{"\u00E9t\u00E9", "summer"}}},
      {"\xE9t\xE9,\x80\n", CalcCharset::Windows1252, {{"\u00E9t\u00E9", "\u20AC"}}},
      {"\xC3\xA9,e\n", CalcCharset::Windows1252, {{"\u00C3\u00A9", "e"}}},
      {"\xC3\xA9,e\n", CalcCharset::Utf8, {{"\u00E9", "e"}}},
      // Raw: the bytes as they are, a UTF-8 mark among them.
      {"\xC3\xA9,\x82\xFF\n", CalcCharset::Raw, {{"\xC3\xA9", "\x82\xFF"}}},
      {"\xEF\xBB\xBF\xE9,b\n", CalcCharset::Raw, {{"\xEF\xBB\xBF\xE9", "b"}}},
  };
  for (const auto& c : cases) {
    TableRead read = Read(c.Bytes, charset(c.Set));
    EXPECT_EQ(read.Code, 0) << c.Bytes << read.Errors;
    EXPECT_EQ(CardsOf(read.Deck), c.Expected) << c.Bytes;
  }
  TableRead bad = Read("a,b\n\xE9,e\n", charset(CalcCharset::Utf8));
  EXPECT_EQ(bad.Code, 1);
  EXPECT_EQ(bad.Errors, "pairlists: t.csv:2: a byte that is not UTF-8 (--charset=utf8)\n");
}

TEST(CardTable, Refusals) {
  const std::string empty7 = ",x\n,x\n,x\n,x\n,x\n,x\n,x\n";
  const struct {
    const char* Name;
    std::string Bytes;
    std::string Errors;  // each line after "pairlists: t.csv:"
  } cases[] = {
      {"a row narrower than the table's", "a,b\nc\n", "2: 1 field, where the table's rows have 2"},
      {"Quizlet, comma between term and definition", "chat,cat\nun, deux,one, two\nchien,dog\n",
       "2: 4 fields, where the table's rows have 2"},
      {"a tie goes to the first row's count", "a,b,\nc,d\n",
       "2: 2 fields, where the table's rows have 3"},
      {"Quizlet, semicolon between rows", "chat,cat;chien,dog;oiseau,bird\n",
       "1: the rows have 4 fields, and column 3 holds text a card would not take; choose the "
       "head's and the translation's columns with --columns=H,T; --row-separator=semicolon gives "
       "every row 2 fields"},
      {"Quizlet, a dash between term and definition", "chat - cat\nchien - dog\n",
       "1: the rows have 1 field, and the card is read from columns 1 and 2; --separator=' - ' "
       "gives every row 2 fields"},
      {"another separator gives every row two", "a,b;c\nd;e\nf;g\n",
       "1: 2 fields, where the table's rows have 1; --separator=semicolon gives every row 2 "
       "fields\npairlists: t.csv:2: the rows have 1 field, and the card is read from columns 1 "
       "and 2; --separator=semicolon gives every row 2 fields"},
      {"empty head", ",b\n", "1: empty head"},
      {"blank quoted head", "\"  \",b\n", "1: empty head"},
      {"pipe in the head", "a|b,c\n",
       "1: the head holds \"|\", which separates the calculator's entries"},
      {"pipe in the translation", "a,b|c\n",
       "1: the translation holds \"|\", which separates the calculator's entries"},
      {"pipe from an entity", "#html:true\na&#124;,b\n",
       "2: the head holds \"|\", which separates the calculator's entries"},
      {"colon in the head", "a:b,c\n",
       "1: the head holds \":\", which ends a head in the calculator's text"},
      {"head over 255 bytes", std::string(256, 'h') + ",b\n",
       "1: the head is 256 bytes long on the calculator; a field holds at most 255"},
      {"translation over 255 bytes", "a," + std::string(300, 't') + "\n",
       "1: the translation is 300 bytes long on the calculator; a field holds at most 255"},
      {"quote never closed", "a,b\n\"c,d\n", "2: a quoted field that never closes"},
      {"the line where a row begins", "\"a\n\nb\",c\n:x,y\n",
       "4: the head holds \":\", which ends a head in the calculator's text"},
      {"blank lines before a row", "a,b\n\n  \n:x,y\n",
       "4: the head holds \":\", which ends a head in the calculator's text"},
      {"CR LF counted once, lone CR and LF each", "a,b\r\nc,d\re,f\n|,g\n",
       "4: the head holds \"|\", which separates the calculator's entries"},
      {"rows and a quote in file order", ",b\n\"c,d\n",
       "1: empty head\npairlists: t.csv:2: a quoted field that never closes"},
      {"UTF-8 mixed with other bytes", "caf\xC3\xA9,coffee\nth\xE9,tea\n",
       "2: a byte that is not UTF-8 in a table that holds UTF-8 characters; save the table in one "
       "encoding, or name it with --charset"},
      {"UTF-16 without its mark", std::string("a\0,\0b\0\n\0", 8),
       "1: the file looks like UTF-16 without a byte-order mark (every second byte is 0x00); save "
       "it as UTF-8, or as UTF-16 with its mark"},
      {"a 0x00 byte", std::string("a,b\nc\0,d\n", 9),
       "2: a 0x00 byte, where the calculator's text would end"},
      {"unknown separator", "#separator:Colon\na:b\n",
       "1: unknown separator Colon; use Tab, Comma, Semicolon, Pipe or Space"},
      {"a header word that would drive the terminal", "#separator:\x1b[2J x\na:b\n",
       "1: unknown separator '\\x1b[2J x'; use Tab, Comma, Semicolon, Pipe or Space"},
      {"html neither true nor false", "#separator:tab\n#html:yes\n",
       "2: the html line must say true or false, not yes"},
      {"bad column number", "#deck column:first\n",
       "1: a column number must be a whole number from 1 up, not first"},
      {"one language", "#languages:Deutsch\n",
       "1: the languages line must name two languages: HEAD,TRANSLATION"},
      {"three languages", "#languages:Deutsch,English,Fr\n",
       "1: the languages line must name two languages: HEAD,TRANSLATION"},
      {"a colon in a language", "#languages:De:utsch,Fr\n",
       "1: a language name may not hold \"\\\", \"|\" or \":\""},
      {"languages too long",
       "#languages:" + std::string(125, 'a') + "," + std::string(126, 'b') + "\n",
       "1: the two language names are longer than 250 of the calculator's bytes together"},
      {"no cards", "", "1: no cards: the table holds no row with a head"},
      {"only header lines and blank rows", "#html:true\n\n,\n",
       "2: no cards: the table holds no row with a head"},
      {"five lines, then a count", empty7,
       "1: empty head\npairlists: t.csv:2: empty head\npairlists: t.csv:3: empty head\n"
       "pairlists: t.csv:4: empty head\npairlists: t.csv:5: empty head\n"
       "pairlists: t.csv: 2 more rows refused (7 in all)"},
  };
  for (const auto& c : cases) {
    TableRead read = Read(c.Bytes);
    EXPECT_EQ(read.Code, 1) << c.Name;
    EXPECT_EQ(read.Errors, "pairlists: t.csv:" + c.Errors + "\n") << c.Name;
  }
}

// The header "T89:Francais\English" (20 bytes) and the framing (3) leave
// 65,495 bytes; 259 cards of 2 + 100 + 150 take 65,268 of them.
TEST(CardTable, DeckLimitCountsTheCalculatorsBytes) {
  std::string cards;
  for (int i = 0; i < 259; ++i) cards += std::string(100, 'h') + "," + std::string(150, 't') + "\n";
  const std::string lastFits = std::string(100, 'h') + "," + std::string(125, 't') + "\n";
  const std::string lastPasses = std::string(100, 'h') + "," + std::string(126, 't') + "\n";

  TableRead full = Read(cards + lastFits);
  EXPECT_EQ(full.Code, 0) << full.Errors;
  EXPECT_EQ(full.Deck.Cards.size(), 260u);

  TableRead over = Read(cards + lastPasses + "a,b\n");
  EXPECT_EQ(over.Code, 1);
  EXPECT_EQ(over.Errors,
            "pairlists: t.csv:260: the deck would take 65523 bytes, past the 65518 a calculator "
            "string holds; the first 259 cards fit; --split writes the deck as several strings\n");

  // 300 heads of 100 accented letters: 60,000 bytes of UTF-8 more than the
  // calculator takes, which stores each letter in one.
  std::string accented;
  for (int i = 0; i < 300; ++i) {
    for (int k = 0; k < 100; ++k) accented += "\u00E9";
    accented += "," + std::string(100, 't') + "\n";
  }
  TableRead fits = Read(accented);
  EXPECT_EQ(fits.Code, 0) << fits.Errors;
  EXPECT_EQ(fits.Deck.Cards.size(), 300u);
  // Read raw, the same bytes are each one of the calculator's.
  TableOptions raw;
  raw.Charset = CalcCharset::Raw;
  EXPECT_EQ(Read(accented, raw).Errors,
            "pairlists: t.csv:217: the deck would take 90623 bytes, past the 65518 a calculator "
            "string holds; the first 216 cards fit; --split writes the deck as several strings\n");
  // In a text variable a comma before a UTF-8 no-break space gets no blank;
  // before the same two raw bytes it does, and they are two bytes.
  CardDeck deck;
  deck.Header = "T89:a\\b";
  deck.Cards = {{"h", "a,\xC2\xA0z"}};
  const std::size_t unicode = FitInOneText(deck).Total;
  deck.Raw = true;
  EXPECT_EQ(FitInOneText(deck).Total, unicode + 2);
}

// A field's 255 bytes are the calculator's: an accented letter is one there,
// a near form its own length.
TEST(CardTable, FieldLimitInTheCalculatorsBytes) {
  auto times = [](const char* s, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += s;
    return out;
  };
  TableRead accents = Read(times("\u00E9", 200) + "," + times("\u00E9", 255) + "\n");
  EXPECT_EQ(accents.Code, 0) << accents.Errors;
  EXPECT_EQ(accents.Deck.Cards.size(), 1u);
  EXPECT_EQ(Read(times("\u00E9", 256) + ",b\n").Errors,
            "pairlists: t.csv:1: the head is 256 bytes long on the calculator; a field holds at "
            "most 255\n");
  // 128 ligatures are 256 bytes of UTF-8 and 256 on the calculator (oe).
  EXPECT_EQ(Read("a," + times("\u0153", 128) + "\n").Errors,
            "pairlists: t.csv:1: the translation is 256 bytes long on the calculator; a field "
            "holds at most 255\n");
}

TEST(CardTable, CalculatorLengthOfText) {
  const struct {
    std::string Text;
    std::size_t Length;
  } cases[] = {
      {"abc", 3},
      {"\u00E9", 1},     // é, two bytes of UTF-8
      {"e\u0301", 1},    // e and a combining acute accent
      {"\u2019", 1},     // the apostrophe's near form
      {"\u2026", 1},     // the ellipsis: the calculator has it
      {"s\u0153ur", 5},  // œ as oe
      {"\u65E5", 1},     // a character the calculator lacks: one "?"
      {"\xF0\x9F\x98\x80", 1},
      {"q\u0301", 2},  // a mark that composes with nothing: q and "?"
      {"\u0301", 1},   // a mark with no letter before it: "?"
      // ASCII around the others: a mark after a run of ASCII, a bad byte.
      {"ab e\u0301t\u00E9 s\u0153ur\xFFz", 14},
      {"\u2019abc\u2019", 5},
      // Runs of ASCII longer than a word: the last letter before a mark
      // composes with it.
      {"abcdefghijklmnopq", 17},
      {"abcdefghijklmnope\u0301", 17},
      {"abcdefghijklmnop\u00E9", 17},
  };
  for (const auto& c : cases) EXPECT_EQ(CalcTextLength(c.Text), c.Length) << c.Text;
  // A mark at the start of a field joins the ":" before it; U+0344 composes
  // there into two marks.
  EXPECT_EQ(CalcEntryLength("a", "\u0344"), 5u);
  EXPECT_EQ(CalcEntryLength("a", "b"), 4u);
  // Fields counted on their own come to what the entry made whole counts.
  const std::pair<std::string, std::string> entries[] = {{"e\u0301t\u00E9", "\u2019s"},
                                                         {"\u0153uf", ""},
                                                         {"", "q\u0301"},
                                                         {"\u0301x", "y"},
                                                         {"a", "\xFF"}};
  for (const auto& [head, translation] : entries)
    EXPECT_EQ(CalcEntryLength(head, translation), CalcTextLength("|" + head + ":" + translation))
        << head << ":" << translation;
  // The longest start that fits, never through a character or its marks.
  const struct {
    std::string Text;
    std::size_t Max, Bytes;
  } fitting[] = {
      {"abcdef", 4, 4},
      {"ab\u00E9\u00E9", 3, 4},  // é is two bytes and one on the calculator
      {"abe\u0301x", 3, 5},      // e and its mark go together
      {"ab e\u0301x", 3, 3},     // or not at all
      {"a\u0153b", 2, 1},        // oe does not fit in one
      {"a\u0153b", 3, 3},
      {"\u00E9\u00E9\u00E9", 9, 6},  // all of it fits
      {"a\xFF\xFF\x62", 2, 2},       // a byte that is not UTF-8 counts one
  };
  for (const auto& c : fitting)
    EXPECT_EQ(CalcTextFitting(c.Text, c.Max), c.Bytes) << c.Text << " in " << c.Max;
  // Names compared after composition: the decomposed and composed spellings.
  EXPECT_EQ(ComposedName("Franc\u0327ais"), "Fran\u00E7ais");
  EXPECT_EQ(ComposedName("Fran\u00E7ais"), "Fran\u00E7ais");
  EXPECT_EQ(ComposedName("\u212B"), "\u00C5");  // the angstrom sign is Å
  EXPECT_EQ(ComposedName("plain \xFF"), "plain \xFF");
}

TEST(CardTable, HtmlCleaning) {
  const struct {
    std::string Html, Text;
  } cases[] = {
      {"<b>chat</b>", "chat"},
      {"summer<br>season", "summer season"},
      {"<div>a</div><div>b</div>", "a b"},
      {"a <br> b", "a b"},
      {"a<br/><br />b<BR>", "a b"},
      {"<DIV class=\"x\">a</DIV>", "a"},
      {"<span>x</span>y", "xy"},
      {"<!-- note -->x", "x"},
      {"&amp;&lt;&gt;&quot;&#39;&apos;", "&<>\"''"},
      {"a&nbsp;b", "a b"},
      {"  a \t  b  ", "a b"},
      {"&#233;t&#xE9;", "\u00E9t\u00E9"},
      {"&eacute; &#0; &#xD800; &#x110000; &amp a & b", "\u00E9 &#xD800; &#x110000; &amp a & b"},
      {"3 < 4, a<b", "3 < 4, a<b"},
      {"AT&T &hellip;&euro;&NotEqualTilde;", "AT&T \u2026\u20AC\u2242\u0338"},
      {"a&#10;b&#13;c&#0;d&NewLine;e&Tab;f&#x85;g", "a b c d e f g"},
      {"a\x01"
       "b\x7f",
       "a b"},
      {"<style>b { color: red }</style>x<script>if (a < b) go();</script>y", "xy"},
      {"<!-- a > b -->x<!-- unclosed", "x"},
      {"la [sound:chat.mp3]chatte", "la chatte"},
      {"{{Front}}[[type:Back]]", "{{Front}}"},
      {"[sound:x.mp3]", ""},
      {"&lt;br&gt;", "<br>"},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanHtml(c.Html), c.Text) << c.Html;
  // Appended to a text already begun, a field's leading blank is still trimmed.
  std::string text = "x";
  EXPECT_EQ(AppendCleanHtml(text, " <br>a&nbsp;b "), 3u);
  EXPECT_EQ(text, "xa b");
}

}  // namespace

namespace {

std::string Utf16Le(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// The forms a user meets: Excel's "Unicode Text" (UTF-16LE with its mark,
// tabs, CR LF, a header row) read with --header; Quizlet's " - " between term
// and definition read with --separator=space is refused, not cut.
TEST(CardTable, ExportForms) {
  TableOptions header;
  header.Header = true;
  TableRead excel = Read(Utf16Le(u"Fran\u00E7ais\tEnglish\r\n\u00E9t\u00E9\tsummer\r\n"
                                 u"\"le \"\"mot\"\"\"\tthe word\r\n"),
                         header);
  EXPECT_EQ(excel.Code, 0) << excel.Errors;
  EXPECT_EQ(excel.Deck.Header, "T89:Fran\u00E7ais\\English");
  EXPECT_EQ(CardsOf(excel.Deck),
            (Cards{{"\u00E9t\u00E9", "summer"}, {"\"le \"\"mot\"\"\"", "the word"}}))
      << "a tab table without header lines holds no quotes";

  TableRead space = Read("chat - cat\nchien - dog\n", Separator(" "));
  EXPECT_EQ(space.Code, 1);
  EXPECT_EQ(space.Errors,
            "pairlists: t.csv:1: the rows have 3 fields, and column 3 holds text a card would not "
            "take; choose the head's and the translation's columns with --columns=H,T; "
            "--separator=' - ' gives every row 2 fields\n");
}

}  // namespace
