// What Calcpack --show prints of a file: control characters and bytes that
// are not UTF-8 shown as escapes, in the names and in the text, and a table
// that could not hold a text refused.
#include <gtest/gtest.h>

#include <sstream>

#include "calcpack/packager.h"
#include "calcpack/safeprint.h"
#include "calcpack/varfile.h"
#include "support/framed.h"
#include "support/tempdir.h"

namespace {

TEST(PrintableText, EscapesWhatATerminalWouldObey) {
  const struct {
    const char* In;
    LineBreaks Breaks;
    const char* Out;
  } cases[] = {
      {"plain été ⬆", LineBreaks::Kept, "plain été ⬆"},
      {"a\x01z\x08", LineBreaks::Kept, "a\\x01z\\x08"},
      {"\x1b[?25l", LineBreaks::Kept, "\\x1b[?25l"},
      {"one\ttwo\nthree\r", LineBreaks::Kept, "one\ttwo\nthree\\x0d"},
      {"one\ttwo\n", LineBreaks::Escaped, "one\\x09two\\x0a"},
      {"\x7f", LineBreaks::Kept, "\\x7f"},
      {"\xc2\x9b"
       "1m\xc2\x80",
       LineBreaks::Kept, "\\u009b1m\\u0080"},
      {"\xc2\xa0", LineBreaks::Kept, "\xc2\xa0"},  // U+00A0 is no control character
      {"\xff\xfe", LineBreaks::Kept, "\\xff\\xfe"},
      {"cut \xe2\x82", LineBreaks::Kept, "cut \\xe2\\x82"},
      {"\xc0\xaf", LineBreaks::Kept, "\\xc0\\xaf"},           // an overlong "/"
      {"\xed\xa0\x80", LineBreaks::Kept, "\\xed\\xa0\\x80"},  // a surrogate
  };
  for (const auto& c : cases)
    EXPECT_EQ(PrintableText(c.In, c.Breaks), c.Out) << PrintableText(c.In, LineBreaks::Escaped);
}

struct Shown {
  int Code;
  std::string Out, Err;
};

Shown Show(const TempDir& dir, const Bytes& file, bool table) {
  WriteBytes(dir / "x.89s", std::string(file.begin(), file.end()));
  std::ostringstream out, err;
  std::vector<std::string> args{"--show", dir / "x.89s"};
  if (table) args.push_back("--table");
  const int code = RunCalcpack(args, out, err);
  return {code, out.str(), err.str()};
}

// Everything printed is UTF-8 without a control character but tab and newline.
void ExpectPrintable(const std::string& printed) {
  EXPECT_EQ(PrintableText(printed, LineBreaks::Kept), printed);
}

TEST(CalcpackShow, HostileNamesAndTextAreShownEscaped) {
  TempDir dir;
  // The calculator's 0x1B is its up arrow; 0x01 to 0x08, 0x0C and 0x0D are
  // control characters in its set as in ours.
  const std::string text = "T89:fr\\en|bell\x07:x\x01y|tab\t:cr\r\x0c|li\nne:z";
  const Shown s =
      Show(dir, BuildVarFile(FramedBytes(text), "\x1b(0", "\x1b[?25l", CalcForm::Ti89), false);
  EXPECT_EQ(s.Code, 0) << s.Err;
  EXPECT_NE(s.Out.find("\nfolder: \u2B06(0\nvariable: \u2B06[?25l\n"), std::string::npos) << s.Out;
  EXPECT_TRUE(s.Out.ends_with("\nT89:fr\\en|bell\\x07:x\\x01y|tab\t:cr\\x0d\\x0c|li\nne:z\n"))
      << s.Out;
  ExpectPrintable(s.Out + s.Err);

  // A name with a control character of the calculator's own set.
  const Shown n =
      Show(dir, BuildVarFile(FramedBytes("T89:a\\b"), "ma\x01n", "x\x0dy", CalcForm::Ti89), false);
  EXPECT_EQ(n.Code, 0) << n.Err;
  EXPECT_NE(n.Out.find("\nfolder: ma\\x01n\nvariable: x\\x0dy\n"), std::string::npos) << n.Out;
  ExpectPrintable(n.Out + n.Err);

  // The name is in the refusal of a variable of another type as well.
  Bytes program = BuildVarFile(FramedBytes("T89:a\\b"), "main", "\x01p", CalcForm::Ti89);
  program[0x48] = 0x12;
  const Shown p = Show(dir, program, false);
  EXPECT_EQ(p.Code, 1);
  EXPECT_NE(p.Err.find("the variable \\x01p is not a string"), std::string::npos) << p.Err;
  ExpectPrintable(p.Out + p.Err);
}

TEST(CalcpackShowTable, ControlCharactersAreRefusedNamingTheirEntry) {
  TempDir dir;
  const struct {
    std::string Text;
    const char* Says;  // nullptr: the table is made
  } cases[] = {
      {"T89:fr\\en|chat:cat|tab\t:li\nne", nullptr},
      {"T89:fr\\en|chat:cat|ch\x01ien:dog", "entry 2 holds \\x01, which a table cannot hold"},
      {"T89:fr\\en|chat:c\rat", "entry 1 holds \\x0d, which a table cannot hold"},
      {"T89:f\x08r\\en|chat:cat", "the header holds \\x08, which a table cannot hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    const Shown s =
        Show(dir, BuildVarFile(FramedBytes(c.Text), "main", "fr", CalcForm::Ti89), true);
    ExpectPrintable(s.Out + s.Err);
    if (!c.Says) {
      EXPECT_EQ(s.Code, 0) << s.Err;
      EXPECT_EQ(s.Out, "#languages:fr,en\nchat\tcat\n\"tab\t\"\t\"li\nne\"\n");
      continue;
    }
    EXPECT_EQ(s.Code, 1);
    EXPECT_EQ(s.Out, "");
    EXPECT_NE(s.Err.find(c.Says), std::string::npos) << s.Err;
  }
}

}  // namespace
