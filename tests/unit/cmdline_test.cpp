// The shared command-line parser on its own: what it hands back, and when
// and with what it refuses a line.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cmdline/options.h"

namespace {

// A refused line leaves the parser as an exception holding the problem.
struct Refused {
  std::string Problem;
};
void Refuse(const std::string& problem) { throw Refused{problem}; }

void RefuseCharsetX(const std::string& value) {
  if (value == "x") Refuse("bad charset");
}

const std::vector<OptionSpec> Options = {
    {"separator", 's', true},
    {"strict", 0, false},
    {"charset", 0, true, false, RefuseCharsetX},
    {"help", 'h', false, true},
};

TEST(CommandLineParser, WhatALineGives) {
  const struct {
    std::vector<std::string> Args;
    bool Numbers;
    std::string Options;  // "long=value" of each option given, in order
    std::vector<std::string> Operands;
    std::optional<std::string> Refusal;  // the problem, "" when getopt said it
  } cases[] = {
      {{"a", "--sep=tab", "b", "--sep", "comma", "-s", ";"},
       true,
       "separator=tab separator=comma separator=;",
       {"a", "b"},
       {}},
      // Signed numbers keep their places among the operands, or are options.
      {{"-5", "a", "+$1F", "--str", "-$ff"}, true, "strict=", {"-5", "a", "+$1F", "-$ff"}, {}},
      {{"-5", "a"}, false, "", {}, ""},
      // "--" ends the options.
      {{"a", "--", "--strict", "-5"}, false, "", {"a", "--strict", "-5"}, {}},
      // An option that ends the scan: nothing after it is read.
      {{"x", "--he", "--bogus", "y"}, true, "help=", {}, {}},
      {{"--bogus", "--help"}, true, "", {}, ""},
      // A value is checked as it is read, before a later bad word.
      {{"--charset=x", "--bogus"}, true, "", {}, "bad charset"},
      {{"--charset=y", "--bogus"}, true, "", {}, ""},
      {{"--s"}, true, "", {}, ""},  // ambiguous
      {{"--separator"}, true, "", {}, ""},
      {{}, true, "", {}, {}},
  };
  for (const auto& c : cases) {
    std::string words;
    for (const std::string& a : c.Args) words += " " + a;
    SCOPED_TRACE("line:" + words);
    testing::internal::CaptureStderr();  // getopt's own messages
    try {
      CommandLine line = ParseCommandLine("prog", c.Args, Options, {c.Numbers, Refuse});
      testing::internal::GetCapturedStderr();
      EXPECT_FALSE(c.Refusal) << "not refused";
      std::string given;
      for (const GivenOption& o : line.Options)
        given += (given.empty() ? "" : " ") + o.Long + "=" + o.Value;
      EXPECT_EQ(given, c.Options);
      EXPECT_EQ(line.Operands, c.Operands);
    } catch (const Refused& r) {
      const std::string said = testing::internal::GetCapturedStderr();
      ASSERT_TRUE(c.Refusal) << "refused: '" << r.Problem << "' " << said;
      EXPECT_EQ(r.Problem, *c.Refusal);
      // getopt names the program when the problem is its own.
      if (r.Problem.empty()) {
        EXPECT_EQ(said.rfind("prog: ", 0), 0u) << said;
      }
    }
  }
}

}  // namespace
