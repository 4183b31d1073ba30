#include "pairlists/cardtable.h"

#include <csv.h>

#include <algorithm>

#include "pairlists/cardcheck.h"
#include "pairlists/htmlclean.h"
#include "pairlists/tableheader.h"
#include "pairlists/tablerefusals.h"
#include "pairlists/tabletext.h"

namespace {

struct Row {
  std::size_t Line = 0;  // where the row begins
  std::vector<std::string> Fields;
};

// What the parser's calls back gather: the rows, and the row being read.
struct RowsRead {
  std::vector<Row> Rows;
  std::vector<std::string> Fields;
  std::size_t RowLine = 0;  // where the row being read begins; 0 between rows
};

void TakeField(void* bytes, std::size_t length, void* data) {
  auto& read = *static_cast<RowsRead*>(data);
  if (length == 0) read.Fields.emplace_back();
  else read.Fields.emplace_back(static_cast<const char*>(bytes), length);
}

void TakeRowEnd(int, void* data) {
  auto& read = *static_cast<RowsRead*>(data);
  read.Rows.push_back(Row{read.RowLine, std::move(read.Fields)});
  read.Fields.clear();
  read.RowLine = 0;
}

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t'; }

bool AllBlank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return IsBlank(c); });
}

// The rows of the cards' text, and the line of a row whose quotes do not
// balance (0 when they all do). The parser gives no line numbers: the text is
// fed to it a byte at a time, and a row begins at the first byte it does not
// pass over between rows (a line end, or a blank that is not the separator).
struct ParsedRows {
  std::vector<Row> Rows;
  std::size_t BadQuoteLine = 0;
  std::string Failure;  // why the parser stopped, other than a quote
};

ParsedRows ParseRows(std::string_view cards, std::size_t firstLine, char separator, bool quotes) {
  csv_parser parser;
  csv_init(&parser, quotes ? CSV_STRICT | CSV_STRICT_FINI : 0);
  csv_set_delim(&parser, static_cast<unsigned char>(separator));
  if (!quotes) csv_set_quote(&parser, 0);  // no 0x00 is left in the text
  RowsRead read;
  LineCount count{firstLine, false};
  bool failed = false;
  for (char ch : cards) {
    const auto c = static_cast<unsigned char>(ch);
    if (read.RowLine == 0 && c != '\r' && c != '\n' && !(IsBlank(c) && ch != separator))
      read.RowLine = count.Line;
    if (csv_parse(&parser, &c, 1, TakeField, TakeRowEnd, &read) != 1) {
      failed = true;
      break;
    }
    CountByte(count, c);
  }
  if (!failed) failed = csv_fini(&parser, TakeField, TakeRowEnd, &read) != 0;
  ParsedRows parsed;
  if (failed) {
    if (csv_error(&parser) == CSV_EPARSE) parsed.BadQuoteLine = read.RowLine;
    else parsed.Failure = csv_strerror(csv_error(&parser));
  }
  csv_free(&parser);
  parsed.Rows = std::move(read.Rows);
  return parsed;
}

// Tab when the first line that is not blank holds one, else semicolon when it
// holds more semicolons than commas outside double quotes, else comma.
char DetectSeparator(std::string_view cards) {
  std::size_t at = 0;
  while (at < cards.size()) {
    std::size_t end = cards.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = cards.size();
    const std::string_view line = cards.substr(at, end - at);
    if (!AllBlank(line)) {
      if (line.find('\t') != std::string_view::npos) return '\t';
      int semicolons = 0, commas = 0;
      bool quoted = false;
      for (char c : line) {
        if (c == '"') quoted = !quoted;
        else if (!quoted && c == ';') ++semicolons;
        else if (!quoted && c == ',') ++commas;
      }
      return semicolons > commas ? ';' : ',';
    }
    at = end + 1;
  }
  return '\t';
}

struct Columns {
  int Head = 1, Translation = 2;  // 1-based
};

// The columns asked for, else the first two that the header lines do not
// give to the note type, the deck, the tags or the guid.
Columns PickColumns(const TableOptions& options, const TableHeader& header) {
  if (options.HeadColumn > 0 && options.TranslationColumn > 0)
    return {options.HeadColumn, options.TranslationColumn};
  const std::vector<int>& other = header.OtherColumns;
  auto free = [&](int from) {
    while (std::find(other.begin(), other.end(), from) != other.end()) ++from;
    return from;
  };
  const int head = free(1);
  return {head, free(head + 1)};
}

// A field as the card holds it: each line break (inside quotes) one blank,
// HTML made plain text.
std::string CardText(std::string_view field, bool html) {
  std::string text;
  text.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\r' || field[i] == '\n') {
      text.push_back(' ');
      if (field[i] == '\r' && i + 1 < field.size() && field[i + 1] == '\n') ++i;
    } else {
      text.push_back(field[i]);
    }
  }
  return html ? CleanHtml(text) : text;
}

// Why a card cannot go to the calculator; empty when it can.
std::string CardProblem(const Card& card) {
  if (AllBlank(card.Head)) return "empty head";
  return CardTextProblem(card);
}

// The cards of the rows in file order, and the line of each; a row that
// cannot be a card is refused, one whose fields are all blank passed over.
void TakeCards(const std::vector<Row>& rows, const Columns& columns, bool html, CardDeck& deck,
               std::vector<std::size_t>& lines, TableRefusals& refusals) {
  const auto needed = static_cast<std::size_t>(std::max(columns.Head, columns.Translation));
  for (const Row& row : rows) {
    if (std::all_of(row.Fields.begin(), row.Fields.end(), AllBlank)) continue;
    if (row.Fields.size() < needed) {
      AddRefusal(refusals, row.Line,
                 "too few fields: " + std::to_string(row.Fields.size()) +
                     ", and the card is read from columns " + std::to_string(columns.Head) +
                     " and " + std::to_string(columns.Translation));
      continue;
    }
    Card card{CardText(row.Fields[columns.Head - 1], html),
              CardText(row.Fields[columns.Translation - 1], html)};
    if (std::string problem = CardProblem(card); !problem.empty()) {
      AddRefusal(refusals, row.Line, problem);
      continue;
    }
    deck.Cards.push_back(std::move(card));
    lines.push_back(row.Line);
  }
}

std::string DeckHeader(const TableOptions& options, const TableHeader& header) {
  if (!options.HeadLanguage.empty())
    return "T89:" + options.HeadLanguage + "\\" + options.TranslationLanguage;
  if (!header.HeadLanguage.empty())
    return "T89:" + header.HeadLanguage + "\\" + header.TranslationLanguage;
  return "T89:Francais\\English";
}

// Refuses a deck whose text passes what one calculator string holds, saying
// how many of its first cards fit.
void CheckDeckLength(const CardDeck& deck, const std::vector<std::size_t>& lines,
                     TableRefusals& refusals) {
  const DeckFit fit = FitInOneString(deck);
  if (fit.Fits()) return;
  RefuseTable(refusals, lines[fit.Fit],
              DeckFitProblem(fit) + "; --split writes the deck as several strings");
}

}  // namespace

CardDeck ReadCardTable(std::string_view bytes, std::string_view fileName,
                       const TableOptions& options) {
  TableRefusals refusals;
  refusals.File = fileName;
  const std::string text = TableTextUtf8(bytes, refusals);
  const TableHeader header = ReadTableHeader(text, refusals);
  const std::string_view cards = std::string_view(text).substr(header.CardsAt);
  char separator = options.Separator;
  if (separator == 0) separator = header.Separator;
  if (separator == 0) separator = DetectSeparator(cards);
  // Quotes are plain characters only in a tab-separated table without header
  // lines, as the flash-card programs that write those never quote.
  const bool quotes = header.Present || separator != '\t';
  ParsedRows parsed = ParseRows(cards, header.CardsLine, separator, quotes);

  CardDeck deck;
  deck.Header = DeckHeader(options, header);
  std::vector<std::size_t> lines;  // of each card
  TakeCards(parsed.Rows, PickColumns(options, header), header.Html || options.Html, deck, lines,
            refusals);
  if (parsed.BadQuoteLine != 0) AddRefusal(refusals, parsed.BadQuoteLine, "unbalanced quote");
  if (!parsed.Failure.empty()) AddRefusal(refusals, LineAt(text, text.size()), parsed.Failure);
  EndIfRefused(refusals);
  if (deck.Cards.empty())
    RefuseTable(refusals, header.CardsLine, "no cards: the table holds no row with a head");
  // Split, every card fits a string of its own: its fields are short.
  if (!options.Split) CheckDeckLength(deck, lines, refusals);
  return deck;
}
