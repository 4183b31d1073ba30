// The rows and fields of a flash-card table's text, split by the table's
// separators: one character or any string between fields, a line end or any
// string between rows. Where quotes are honoured they are read as
// spreadsheets read them: a field that begins with a double quote runs to the
// quote that closes it ("" inside is one quote) and may hold separators and
// line ends; a quote anywhere else is a character of its field.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TableRow {
  std::size_t Line = 0;  // where the row's first text stands (1-based)
  std::vector<std::string> Fields;
};

struct RowRules {
  std::string Separator;     // between fields; never empty
  std::string RowSeparator;  // between rows; empty: a line end (CR LF, CR or LF)
  bool Quotes = false;
};

struct SplitTable {
  std::vector<TableRow> Rows;
  // The line of a quoted field that never closes, 0 when every one does; the
  // rows end before it.
  std::size_t UnclosedQuoteLine = 0;
};

// Blanks around a field that is not quoted are not part of it, nor around the
// closing quote of one that is; a line end after the last row ends no row of
// its own. firstLine is the line the text begins on.
SplitTable SplitTableRows(std::string_view text, std::size_t firstLine, const RowRules& rules);

// Blanks: the space and the tab.
bool IsBlankByte(char c);
bool AllBlankText(std::string_view s);
