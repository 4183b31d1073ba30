#include "pairlists/tablerows.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "pairlists/tabletext.h"

namespace {

// Where the split stands in the text, and the row being read.
struct Splitter {
  std::string_view Text;
  const RowRules& Rules;
  std::size_t At = 0;
  LineCount Count;
  TableRow* Row = nullptr;
};

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Passes n bytes; the first byte of text in a row gives the row its line.
void Advance(Splitter& s, std::size_t n) {
  for (; n > 0 && s.At < s.Text.size(); --n, ++s.At) {
    const char c = s.Text[s.At];
    if (s.Row->Line == 0 && !IsBlankByte(c) && !IsLineEnd(c)) s.Row->Line = s.Count.Line;
    CountByte(s.Count, static_cast<unsigned char>(c));
  }
}

// The length of the row end at the split's place, 0 when there is none.
std::size_t RowEndHere(const Splitter& s) {
  const std::string_view rest = s.Text.substr(s.At);
  if (s.Rules.RowSeparator.empty()) {
    if (rest.starts_with("\r\n")) return 2;
    return !rest.empty() && IsLineEnd(rest[0]) ? 1 : 0;
  }
  return rest.starts_with(s.Rules.RowSeparator) ? s.Rules.RowSeparator.size() : 0;
}

bool SeparatorHere(const Splitter& s) { return s.Text.substr(s.At).starts_with(s.Rules.Separator); }

bool FieldEndsHere(const Splitter& s) {
  return s.At >= s.Text.size() || RowEndHere(s) != 0 || SeparatorHere(s);
}

// Whether the byte can begin the field's end: the separator, a row end, or
// a line end, which the line count must see.
bool MayEndField(const Splitter& s, char c) {
  return c == s.Rules.Separator[0] || IsLineEnd(c) ||
         (!s.Rules.RowSeparator.empty() && c == s.Rules.RowSeparator[0]);
}

// The bytes up to the field's end. The bytes that cannot begin it are passed
// in one step: they hold no line end, so only the row's line needs setting.
std::string_view BareRun(Splitter& s) {
  const std::size_t from = s.At;
  for (;;) {
    std::size_t stop = s.At;
    while (stop < s.Text.size() && !MayEndField(s, s.Text[stop])) ++stop;
    if (stop > s.At) {
      const auto begin = s.Text.begin() + static_cast<std::ptrdiff_t>(s.At);
      const auto end = s.Text.begin() + static_cast<std::ptrdiff_t>(stop);
      if (s.Row->Line == 0 && !std::all_of(begin, end, IsBlankByte)) s.Row->Line = s.Count.Line;
      s.Count.AfterCr = false;
      s.At = stop;
    }
    if (FieldEndsHere(s)) break;
    Advance(s, 1);
  }
  return s.Text.substr(from, s.At - from);
}

bool IsEdgeByte(char c) { return IsBlankByte(c) || IsLineEnd(c); }

std::string_view TrimmedRight(std::string_view s) {
  while (!s.empty() && IsEdgeByte(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Trimmed(std::string_view s) {
  s = TrimmedRight(s);
  while (!s.empty() && IsEdgeByte(s.front())) s.remove_prefix(1);
  return s;
}

// One field; false when it is a quoted field that never closes. A quoted
// field is copied into unquoted, which the view then shows.
bool ReadField(Splitter& s, std::string_view& view,
               std::vector<std::unique_ptr<std::string>>& unquoted) {
  if (s.Rules.Quotes) {
    while (s.At < s.Text.size() && IsBlankByte(s.Text[s.At]) && !FieldEndsHere(s)) Advance(s, 1);
    if (s.At < s.Text.size() && s.Text[s.At] == '"') {
      std::string& field = *unquoted.emplace_back(std::make_unique<std::string>());
      Advance(s, 1);
      for (;;) {
        if (s.At >= s.Text.size()) return false;
        const char c = s.Text[s.At];
        if (c == '"' && s.At + 1 < s.Text.size() && s.Text[s.At + 1] == '"') {
          field.push_back('"');
          Advance(s, 2);
        } else if (c == '"') {
          Advance(s, 1);
          break;
        } else {
          field.push_back(c);
          Advance(s, 1);
        }
      }
      // What follows the closing quote before the separator belongs to the
      // field too, as spreadsheets read it ("le" chat is le chat).
      field.append(TrimmedRight(BareRun(s)));
      view = field;
      return true;
    }
  }
  view = Trimmed(BareRun(s));
  return true;
}

}  // namespace

bool IsBlankByte(char c) { return c == ' ' || c == '\t'; }

bool AllBlankText(std::string_view s) { return std::all_of(s.begin(), s.end(), IsBlankByte); }

SplitTable SplitTableRows(std::string_view text, std::size_t firstLine, const RowRules& rules) {
  if (SplitsByLines(rules)) return SplitLineRows(text, firstLine, rules.Separator[0]);
  return SplitAnyTableRows(text, firstLine, rules);
}

bool SplitsByLines(const RowRules& rules) {
  return !rules.Quotes && rules.Separator.size() == 1 && rules.RowSeparator.empty() &&
         !IsLineEnd(rules.Separator[0]);
}

namespace {

// Gives each row its fields, once the split's array of fields stands
// whole: ends holds where each row's fields end in it.
void PointRows(SplitTable& split, const std::vector<std::size_t>& ends) {
  const std::span<const std::string_view> all(split.Fields);
  std::size_t from = 0;
  for (std::size_t k = 0; k < ends.size(); ++k) {
    split.Rows[k].Fields = all.subspan(from, ends[k] - from);
    from = ends[k];
  }
}

// The bytes that end a field or a line, looked for eight at a time: the
// separator and the two line-end bytes, each in every byte of a word.
struct Stops {
  std::uint64_t Separator, Cr, Lf;
};

constexpr std::uint64_t EveryByte(char c) {
  return 0x0101010101010101u * static_cast<unsigned char>(c);
}

Stops StopsOf(char separator) { return {EveryByte(separator), EveryByte('\r'), EveryByte('\n')}; }

// The high bit of each byte of x that is zero; exact, as no carry crosses a
// byte.
std::uint64_t ZeroBytes(std::uint64_t x) {
  constexpr std::uint64_t lows = 0x7F7F7F7F7F7F7F7Fu;
  return ~(((x & lows) + lows) | x) & ~lows;
}

std::uint64_t StopMask(const char* p, const Stops& stops) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return ZeroBytes(word ^ stops.Separator) | ZeroBytes(word ^ stops.Cr) |
         ZeroBytes(word ^ stops.Lf);
}

// The first byte from p on that ends a field or a line; end when none does.
const char* NextStop(const char* p, const char* end, char separator, const Stops& stops) {
  for (; end - p >= 8; p += 8)
    if (const std::uint64_t mask = StopMask(p, stops))
      return p + (std::endian::native == std::endian::little ? std::countr_zero(mask)
                                                             : std::countl_zero(mask)) /
                     8;
  while (p < end && *p != separator && !IsLineEnd(*p)) ++p;
  return p;
}

// How many bytes end a field or a line: the text holds at most one more
// field, and at most one more row.
std::size_t CountStops(const char* p, const char* end, char separator, const Stops& stops) {
  std::size_t count = 0;
  for (; end - p >= 8; p += 8)
    for (std::uint64_t mask = StopMask(p, stops); mask != 0; mask &= mask - 1) ++count;
  for (; p < end; ++p) count += *p == separator || IsLineEnd(*p);
  return count;
}

}  // namespace

// Each line is a row, and the row's line is the line's own: its text, if it
// has any, stands on it. The arrays are given room for the most rows and
// fields the text can hold before the split, so that they are filled once
// and never moved: each row's fields are pointed to as they are read.
SplitTable SplitLineRows(std::string_view text, std::size_t firstLine, char separator) {
  const char* at = text.data();
  const char* const end = at + text.size();
  const Stops stops = StopsOf(separator);
  const std::size_t most = CountStops(at, end, separator, stops) + 1;
  SplitTable split;
  split.Rows.reserve(most);
  split.Fields.reserve(most);
  std::size_t line = firstLine;
  while (at < end) {
    const std::size_t first = split.Fields.size();
    const char* from = at;
    for (at = NextStop(at, end, separator, stops); at < end && *at == separator;
         at = NextStop(at, end, separator, stops)) {
      split.Fields.push_back(Trimmed(std::string_view(from, at)));
      from = ++at;
    }
    split.Fields.push_back(Trimmed(std::string_view(from, at)));
    split.Rows.push_back(
        TableRow{line++, std::span<const std::string_view>(split.Fields).subspan(first)});
    if (at < end) at += *at == '\r' && at + 1 < end && at[1] == '\n' ? 2 : 1;
  }
  return split;
}

SplitTable SplitAnyTableRows(std::string_view text, std::size_t firstLine, const RowRules& rules) {
  SplitTable split;
  std::vector<std::size_t> ends;
  Splitter s{text, rules, 0, LineCount{firstLine, false}, nullptr};
  while (s.At < text.size()) {
    TableRow row;
    s.Row = &row;
    const std::size_t startLine = s.Count.Line;
    for (;;) {
      std::string_view field;
      if (!ReadField(s, field, split.Unquoted)) {
        split.UnclosedQuoteLine = row.Line != 0 ? row.Line : startLine;
        PointRows(split, ends);
        return split;
      }
      split.Fields.push_back(field);
      if (s.At >= text.size()) break;
      if (const std::size_t end = RowEndHere(s)) {
        Advance(s, end);
        break;
      }
      Advance(s, rules.Separator.size());
    }
    if (row.Line == 0) row.Line = startLine;
    split.Rows.push_back(row);
    ends.push_back(split.Fields.size());
  }
  PointRows(split, ends);
  return split;
}
