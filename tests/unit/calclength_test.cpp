// The run-by-run walk of a text gives the characters the character-by-
// character walk gives, at the same offsets, and stops where it stops.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "calctext/calclength.h"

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
