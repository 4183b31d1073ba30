// Rows and fields split from a table's text, with the line each row starts
// on: separators of one and of several characters, a separator's first
// character inside a field, rows ended by a string, blank lines and blanks
// before the first text (a blank row is kept, for the reader to drop).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pairlists/tablerows.h"

namespace {

std::string Shown(const SplitTable& split) {
  std::string out;
  for (const TableRow& row : split.Rows) {
    out += std::to_string(row.Line) + ":";
    for (std::string_view f : row.Fields) out += "[" + std::string(f) + "]";
    out += "\n";
  }
  return out;
}

}  // namespace

TEST(TableRows, FieldsAndLines) {
  const struct {
    const char* Text;
    RowRules Rules;
    const char* Rows;
  } cases[] = {
      {"chat\tcat\nchien\tdog\n", {"\t", "", false}, "1:[chat][cat]\n2:[chien][dog]\n"},
      {"  \n\n  a::b\r\nc:d::e", {"::", "", false}, "1:[]\n2:[]\n3:[a][b]\n4:[c:d][e]\n"},
      {"a;b||\n c ;d", {";", "||", false}, "1:[a][b]\n2:[c][d]\n"},
      {"x\r\r\ny, z\n", {",", "", true}, "1:[x]\n2:[]\n3:[y][z]\n"},
      {"\"a\nb\",c\nd,e", {",", "", true}, "1:[a\nb][c]\n3:[d][e]\n"},
      {"  \t \nw", {"\t", "", false}, "1:[][]\n2:[w]\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Shown(SplitTableRows(c.Text, 1, c.Rules)), c.Rows) << c.Text;
}

// The line-by-line split gives the rows the general one gives, on texts made
// of the bytes that end fields, rows and lines, blanks and quotes (which
// neither honours here) and bytes above 0x7F, under separators that are
// blanks and that are not, across the eight-byte steps of the line split.
TEST(TableRows, LineSplitGivesTheGeneralSplitsRows) {
  // 0x89, 0x8A, 0x8D and 0xAC are the tab, the line ends and the comma with
  // the high bit set.
  const std::string_view alphabet = "\t \r\n,a\"\xC3\xA9\x89\x8A\x8D\xAC";
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) & 0x7fff;
  };
  for (char separator : {'\t', ',', ' ', ';'}) {
    const RowRules rules{std::string(1, separator), "", false};
    ASSERT_TRUE(SplitsByLines(rules));
    for (int k = 0; k < 2000; ++k) {
      std::string text(next() % 24, ' ');
      for (char& c : text) c = alphabet[next() % alphabet.size()];
      const SplitTable general = SplitAnyTableRows(text, 3, rules);
      ASSERT_EQ(Shown(SplitLineRows(text, 3, separator)), Shown(general)) << text;
      ASSERT_EQ(general.UnclosedQuoteLine, 0u);
    }
  }
  EXPECT_FALSE(SplitsByLines({",", "", true}));
  EXPECT_FALSE(SplitsByLines({"::", "", false}));
  EXPECT_FALSE(SplitsByLines({";", "||", false}));
  EXPECT_FALSE(SplitsByLines({"\n", "", false}));
}
