// Rows and fields split from a table's text, with the line each row starts
// on: separators of one and of several characters, a separator's first
// character inside a field, rows ended by a string, blank lines and blanks
// before the first text (a blank row is kept, for the reader to drop).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pairlists/tablerows.h"

namespace {

std::string Shown(const SplitTable& split) {
  std::string out;
  for (const TableRow& row : split.Rows) {
    out += std::to_string(row.Line) + ":";
    for (const std::string& f : row.Fields) out += "[" + f + "]";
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
