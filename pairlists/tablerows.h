// The rows and fields of a flash-card table's text, split by the table's
// separators: one character or any string between fields, a line end or any
// string between rows. Where quotes are honoured they are read as
// spreadsheets read them: a field that begins with a double quote runs to the
// quote that closes it ("" inside is one quote) and may hold separators and
// line ends; a quote anywhere else is a character of its field.
#pragma once
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A row's fields are views into the text that was split, or into the split's
// own copies of the quoted fields: the text must outlive the split.
struct TableRow {
  std::size_t Line = 0;                      // where the row's first text stands (1-based)
  std::span<const std::string_view> Fields;  // in the split's Fields
};

struct RowRules {
  std::string Separator;     // between fields; never empty
  std::string RowSeparator;  // between rows; empty: a line end (CR LF, CR or LF)
  bool Quotes = false;
};

struct SplitTable {
  std::vector<TableRow> Rows;
  // Every row's fields, one row after the other: one array for the table,
  // not one for each row.
  std::vector<std::string_view> Fields;
  // The quoted fields as read ("" made one quote), which the rows' views
  // point into, each where it was made: moving the split keeps the views
  // good, and it cannot be copied.
  std::vector<std::unique_ptr<std::string>> Unquoted;
  // The line of a quoted field that never closes, 0 when every one does; the
  // rows end before it.
  std::size_t UnclosedQuoteLine = 0;
};

// Blanks around a field that is not quoted are not part of it, nor around the
// closing quote of one that is; a line end after the last row ends no row of
// its own. firstLine is the line the text begins on.
SplitTable SplitTableRows(std::string_view text, std::size_t firstLine, const RowRules& rules);

// The two ways SplitTableRows splits, which give the same rows where both
// apply: any rules, byte by byte, and the common table (one separator that
// is no line end, rows ended by line ends, no quotes), line by line.
SplitTable SplitAnyTableRows(std::string_view text, std::size_t firstLine, const RowRules& rules);
bool SplitsByLines(const RowRules& rules);
SplitTable SplitLineRows(std::string_view text, std::size_t firstLine, char separator);

// Blanks: the space and the tab.
bool IsBlankByte(char c);
bool AllBlankText(std::string_view s);
