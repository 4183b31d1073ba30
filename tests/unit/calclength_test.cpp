// The run-by-run walk of a text gives the characters the character-by-
// character walk gives, at the same offsets, and stops where it stops.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include <glib.h>

#include "calcformat/calclength.h"

TEST(CalcRuns, SameCharactersAsOneByOne) {
  const std::string texts[] = {"",
                               "abc",
                               "T89:fr\\en|chat:cat|",
                               "e\u0301t\u00E9 s\u0153ur",
                               "ab\u0301c",
                               "\u0301",
                               "x\u2019",
                               "\u2019x",
                               "a\xFF"
                               "b",
                               "\xC3",
                               "|\u00E9|e\u0301|",
                               "q\u0301\u0301r"};
  for (const std::string& text : texts) {
    using Char = std::tuple<char32_t, std::size_t, std::size_t>;
    std::vector<Char> one, runs;
    const std::size_t stopOne = ForEachCalcChar(
        text, [&](char32_t cp, std::size_t at, std::size_t n) { one.emplace_back(cp, at, n); });
    const std::size_t stopRuns = ForEachCalcRun(
        text,
        [&](std::size_t at, std::size_t n) {
          for (std::size_t i = at; i < at + n; ++i) runs.emplace_back(char32_t(text[i]), i, 1);
        },
        [&](char32_t cp, std::size_t at, std::size_t n) { runs.emplace_back(cp, at, n); });
    EXPECT_EQ(stopRuns, stopOne) << text;
    EXPECT_EQ(runs, one) << text;
  }
}

// The marks the count composes are the characters of a nonzero combining
// class, found through glib; the count asks glib nothing below U+0300, so no
// character there may have one.
TEST(CalcMarks, NoneBelowTheFirstCombiningMark) {
  for (char32_t cp = 0x80; cp < 0x300; ++cp)
    EXPECT_EQ(g_unichar_combining_class(cp), 0) << std::hex << unsigned(cp);
  EXPECT_NE(g_unichar_combining_class(0x300), 0);
  // An accented letter before another is no mark, and is counted alone.
  EXPECT_EQ(CombiningMarksAt("\u00E9\u00E8x"), 0u);
  EXPECT_EQ(CombiningMarksAt("\u0301\u0327x"), 4u);
}

// A program that counts a mark without the composing calls set ends saying
// so, not through a null pointer.
TEST(CalcMarksDeathTest, CountWithoutComposingCallsEndsSayingSo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        SetComposingCalls(nullptr);
        CalcTextLength("e\u0301");
      },
      "composing calls were set");
}
