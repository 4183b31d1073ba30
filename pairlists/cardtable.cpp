#include "pairlists/cardtable.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>

#include "calcformat/stringobject.h"
#include "pairlists/cardcheck.h"
#include "pairlists/htmlclean.h"
#include "pairlists/tableheader.h"
#include "pairlists/tablerefusals.h"
#include "pairlists/tablerows.h"
#include "pairlists/tabletext.h"
#include "pairlists/unwrittenchars.h"

namespace {

// Tab when the first line that is not blank holds one, else the one of
// comma, semicolon and pipe it holds most of outside double quotes (comma on
// a tie, then semicolon).
std::string DetectSeparator(std::string_view cards) {
  std::size_t at = 0;
  while (at < cards.size()) {
    std::size_t end = cards.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = cards.size();
    const std::string_view line = cards.substr(at, end - at);
    if (!AllBlankText(line)) {
      if (line.find('\t') != std::string_view::npos) return "\t";
      std::size_t counts[3] = {0, 0, 0};
      const std::string_view candidates = ",;|";
      bool quoted = false;
      for (char c : line) {
        if (c == '"') quoted = !quoted;
        else if (const std::size_t k = candidates.find(c); !quoted && k != std::string_view::npos)
          ++counts[k];
      }
      std::size_t best = 0;
      for (std::size_t k = 1; k < 3; ++k)
        if (counts[k] > counts[best]) best = k;
      return std::string(1, candidates[best]);
    }
    at = end + 1;
  }
  return "\t";
}

// Quotes are read where a spreadsheet's CSV puts them: one character between
// fields and a line end between rows. A tab-separated table without header
// lines holds none, as the flash-card programs that write those never quote;
// behind header lines a field that holds a quote is quoted.
RowRules RulesFor(const std::string& separator, const std::string& rowSeparator, bool headerLines) {
  const bool quotes =
      rowSeparator.empty() && separator.size() == 1 && (separator != "\t" || headerLines);
  return RowRules{separator, rowSeparator, quotes};
}

bool IsCardRow(const TableRow& row) {
  return !std::all_of(row.Fields.begin(), row.Fields.end(),
                      [](std::string_view f) { return AllBlankText(f); });
}

std::vector<const TableRow*> CardRows(const SplitTable& split) {
  std::vector<const TableRow*> rows;
  rows.reserve(split.Rows.size());
  for (const TableRow& row : split.Rows)
    if (IsCardRow(row)) rows.push_back(&row);
  return rows;
}

// The number of fields most rows have; the first row's on a tie.
std::size_t TableWidth(const std::vector<const TableRow*>& rows) {
  std::vector<std::pair<std::size_t, std::size_t>> counts;  // width, rows, in first-seen order
  for (const TableRow* row : rows) {
    auto it = std::find_if(counts.begin(), counts.end(),
                           [&](const auto& c) { return c.first == row->Fields.size(); });
    if (it == counts.end()) counts.emplace_back(row->Fields.size(), 1);
    else ++it->second;
  }
  std::size_t best = 0;
  for (std::size_t k = 1; k < counts.size(); ++k)
    if (counts[k].second > counts[best].second) best = k;
  return counts.empty() ? 0 : counts[best].first;
}

std::string Fields(std::size_t n) { return std::to_string(n) + (n == 1 ? " field" : " fields"); }

// The options under which every row of the table would have the fields a
// card needs, as "; --separator=X gives every row 2 fields", or empty. Rows
// split by semicolons are tried first, then the other separators.
std::string ShapeHint(std::string_view cards, std::size_t firstLine, const RowRules& rules,
                      bool headerLines, std::size_t needed) {
  const std::size_t current = CardRows(SplitTableRows(cards, firstLine, rules)).size();
  const struct {
    const char* Option;
    std::string Separator, RowSeparator;
  } tries[] = {
      {"--row-separator=semicolon", rules.Separator, ";"},
      {"--separator=tab", "\t", rules.RowSeparator},
      {"--separator=comma", ",", rules.RowSeparator},
      {"--separator=semicolon", ";", rules.RowSeparator},
      {"--separator=pipe", "|", rules.RowSeparator},
      {"--separator=' - '", " - ", rules.RowSeparator},
  };
  for (const auto& t : tries) {
    if (t.Separator == rules.Separator && t.RowSeparator == rules.RowSeparator) continue;
    if (t.Separator == t.RowSeparator) continue;
    const SplitTable split =
        SplitTableRows(cards, firstLine, RulesFor(t.Separator, t.RowSeparator, headerLines));
    const std::vector<const TableRow*> rows = CardRows(split);
    // Another row separator must make rows of the table's lines, not join them.
    if (split.UnclosedQuoteLine != 0 || rows.empty() ||
        (t.RowSeparator != rules.RowSeparator && rows.size() <= current))
      continue;
    const std::size_t width = rows.front()->Fields.size();
    if (width == needed &&
        std::all_of(rows.begin(), rows.end(), [&](auto* r) { return r->Fields.size() == width; }))
      return std::string("; ") + t.Option + " gives every row " + Fields(width);
  }
  return {};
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
// HTML made plain text. Most fields hold neither, and are the table's own
// bytes; the others are made anew, into texts.
std::string_view CardText(std::string_view field, bool html, HeldTexts& texts) {
  if (std::none_of(field.begin(), field.end(), [](char c) { return c == '\r' || c == '\n'; }))
    return html ? Hold(texts, CleanHtml(field)) : field;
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
  return Hold(texts, html ? CleanHtml(text) : std::move(text));
}

// Why a card cannot go to the calculator; empty when it can.
std::string CardProblem(const Card& card, bool raw) {
  if (AllBlankText(card.Head)) return "empty head";
  return CardTextProblem(card, raw);
}

// The cards of the rows in file order, and the line of each; a row that
// cannot be a card is refused. The rows are the card rows alone, of the
// table's width.
void TakeCards(const std::vector<const TableRow*>& rows, const Columns& columns, bool html,
               CardDeck& deck, std::vector<std::size_t>& lines, TableRefusals& refusals) {
  deck.Cards.reserve(rows.size());
  lines.reserve(rows.size());
  for (const TableRow* row : rows) {
    const Card card{CardText(row->Fields[columns.Head - 1], html, deck.Texts),
                    CardText(row->Fields[columns.Translation - 1], html, deck.Texts)};
    if (std::string problem = CardProblem(card, deck.Raw); !problem.empty()) {
      AddRefusal(refusals, row->Line, problem);
      continue;
    }
    deck.Cards.push_back(card);
    lines.push_back(row->Line);
  }
}

// The rows whose width differs from the table's are refused; a table too
// narrow for the columns is refused at its first row, as is one wider than
// the two columns a card takes where the other columns hold text and no
// --columns said which two to take. The rows left are the table's cards.
std::vector<const TableRow*> SameShapeRows(const std::vector<const TableRow*>& rows,
                                           const Columns& columns, const TableOptions& options,
                                           const TableHeader& header,
                                           const std::function<std::string()>& hint,
                                           TableRefusals& refusals) {
  const std::size_t width = TableWidth(rows);
  std::vector<const TableRow*> kept;
  kept.reserve(rows.size());
  for (const TableRow* row : rows) {
    if (row->Fields.size() == width) kept.push_back(row);
    else
      AddRefusal(refusals, row->Line,
                 Fields(row->Fields.size()) + ", where the table's rows have " +
                     std::to_string(width) + hint());
  }
  if (kept.empty()) return kept;
  const std::string which =
      "columns " + std::to_string(columns.Head) + " and " + std::to_string(columns.Translation);
  const auto needed = static_cast<std::size_t>(std::max(columns.Head, columns.Translation));
  if (width < needed) {
    AddRefusal(refusals, kept.front()->Line,
               "the rows have " + Fields(width) + ", and the card is read from " + which + hint());
    return {};
  }
  if (options.HeadColumn > 0) return kept;
  for (const TableRow* row : kept)
    for (std::size_t k = 0; k < width; ++k) {
      const int column = static_cast<int>(k) + 1;
      const auto& other = header.OtherColumns;
      if (column == columns.Head || column == columns.Translation ||
          std::find(other.begin(), other.end(), column) != other.end() ||
          AllBlankText(row->Fields[k]))
        continue;
      AddRefusal(refusals, row->Line,
                 "the rows have " + Fields(width) + ", and column " + std::to_string(column) +
                     " holds text a card would not take; choose the head's and the "
                     "translation's columns with --columns=H,T" +
                     hint());
      return {};
    }
  return kept;
}

// The languages the header row names in the card's columns.
void TakeHeaderRow(const TableRow& row, const Columns& columns, std::string& head,
                   std::string& translation, TableRefusals& refusals) {
  auto name = [&](int column) {
    std::string_view s = row.Fields[column - 1];
    while (!s.empty() && IsBlankByte(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlankByte(s.back())) s.remove_suffix(1);
    return std::string(s);
  };
  head = name(columns.Head);
  translation = name(columns.Translation);
  if (head.empty() || translation.empty())
    RefuseTable(refusals, row.Line,
                "the header row (--header) names no language for " +
                    std::string(head.empty() ? "the head's" : "the translation's") + " column");
  if (const std::string problem = LanguagesProblem(head, translation); !problem.empty())
    RefuseTable(refusals, row.Line, "the header row (--header): " + problem);
}

std::string DeckHeader(const TableOptions& options, const TableHeader& header,
                       const std::string& rowHead, const std::string& rowTranslation) {
  if (!options.HeadLanguage.empty())
    return CalcHeader(options.HeadLanguage, options.TranslationLanguage);
  if (!rowHead.empty()) return CalcHeader(rowHead, rowTranslation);
  if (!header.HeadLanguage.empty())
    return CalcHeader(header.HeadLanguage, header.TranslationLanguage);
  return DefaultCalcHeader();
}

// Refuses a deck whose text passes what one calculator string (or text
// variable) holds, saying how many of its first cards fit.
void CheckDeckLength(const CardDeck& deck, const std::vector<std::size_t>& lines, bool text,
                     TableRefusals& refusals) {
  const DeckFit fit = text ? FitInOneText(deck) : FitInOneString(deck);
  if (fit.Fits()) return;
  RefuseTable(
      refusals, lines[fit.Fit],
      DeckFitProblem(fit) + "; --split writes the deck as several " + (text ? "texts" : "strings"));
}

}  // namespace

CardDeck ReadCardTable(std::string_view bytes, std::string_view fileName,
                       const TableOptions& options) {
  TableRefusals refusals;
  refusals.File = fileName;
  CardDeck deck;
  deck.Raw = options.Charset == CalcCharset::Raw;
  const std::string_view text = Hold(deck.Texts, TableTextUtf8(bytes, refusals, options.Charset));
  const TableHeader header = ReadTableHeader(text, refusals);
  // HTML's entities and its plain text are Unicode, which raw bytes are not.
  if (deck.Raw && (header.Html || options.Html))
    RefuseTable(refusals, 1,
                "HTML fields, whose entities have no bytes of the calculator's own; --charset=raw "
                "takes plain text");
  const std::string_view cards = text.substr(header.CardsAt);
  std::string separator = options.Separator;
  if (separator.empty()) separator = header.Separator;
  if (separator.empty()) separator = DetectSeparator(cards);
  const RowRules rules = RulesFor(separator, options.RowSeparator, header.Present);
  SplitTable split = SplitTableRows(cards, header.CardsLine, rules);

  const Columns columns = PickColumns(options, header);
  std::vector<const TableRow*> rows = CardRows(split);
  // Worked out once, and only for a table that is refused for its shape.
  std::optional<std::string> hint;
  auto shapeHint = [&] {
    if (!hint)
      hint = ShapeHint(cards, header.CardsLine, rules, header.Present,
                       std::max<std::size_t>(2 + header.OtherColumns.size(),
                                             std::max(columns.Head, columns.Translation)));
    return *hint;
  };
  rows = SameShapeRows(rows, columns, options, header, shapeHint, refusals);
  std::string rowHead, rowTranslation;
  if (options.Header && !rows.empty()) {
    TakeHeaderRow(*rows.front(), columns, rowHead, rowTranslation, refusals);
    rows.erase(rows.begin());
  }

  deck.Header = DeckHeader(options, header, rowHead, rowTranslation);
  deck.TrailingBar = header.TrailingBar;
  std::vector<std::size_t> lines;  // of each card
  TakeCards(rows, columns, header.Html || options.Html, deck, lines, refusals);
  // Quoted fields the cards took as they are: the deck keeps them.
  std::move(split.Unquoted.begin(), split.Unquoted.end(), std::back_inserter(deck.Texts));
  if (split.UnclosedQuoteLine != 0)
    AddRefusal(refusals, split.UnclosedQuoteLine, "a quoted field that never closes");
  EndIfRefused(refusals);
  if (deck.Cards.empty())
    RefuseTable(refusals, header.CardsLine, "no cards: the table holds no row with a head");
  // Raw bytes are all the calculator's own: none is lacking.
  if (options.SayChars && !deck.Raw)
    deck.CharsSaid = SayUnwrittenChars(deck, refusals.File, options.Strict, [&](std::size_t card) {
      return "line " + std::to_string(lines[card]);
    });
  // Split, every card fits a string of its own: its fields are short.
  if (!options.Split) CheckDeckLength(deck, lines, options.Text, refusals);
  return deck;
}
