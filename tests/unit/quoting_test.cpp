// Names from outside as the messages give them: bare when nothing in them
// could be mistaken, escaped and quoted when something could.
#include <gtest/gtest.h>

#include "cmdline/quoting.h"

namespace {

TEST(QuotedName, BareEscapedOrQuoted) {
  const struct {
    std::string In, Out;
  } cases[] = {
      {"blob.bin", "blob.bin"},
      {"Langues::Français", "Langues::Français"},
      {"C:\\DECKS\\FR.TXT", "C:\\DECKS\\FR.TXT"},  // a DOS path stays as it is
      {"Back Extra", "'Back Extra'"},
      {"", "''"},
      {"it's", "'it\\'s'"},
      {"say \"hi\"", "'say \"hi\"'"},
      {"\x1b]0;PWNED\x07\x1b[2J", "\\x1b]0;PWNED\\x07\\x1b[2J"},
      {"two\nlines", "two\\x0alines"},  // a line feed never splits the message
      {"tab\there", "tab\\x09here"},
      {"\xc2\x9b"
       "31m",
       "\\u009b31m"},
      {"caf\xff", "caf\\xff"},
      {"\xe2\x82", "\\xe2\\x82"},  // a character cut short
      {"a b\x1b", "'a b\\x1b'"},
  };
  for (const auto& c : cases) EXPECT_EQ(QuotedName(c.In), c.Out) << c.Out;
}

}  // namespace
