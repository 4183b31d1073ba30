// The command line as Linux programs read it: options and operands in any
// order, "--" ending the options, long options abbreviated. A program gives
// its options as a table and gets back what was given; what the options mean
// is the program's own business.
#pragma once
#include <string>
#include <vector>

// One option of a program: its long name, its short letter (0 for none),
// whether it takes a value ("--separator=tab" or "--separator tab"), whether
// it answers the run by itself (--help in a program that reads no further
// once it is seen, as GNU programs do), and a check of its value made as
// soon as it is read, so that a bad value is refused before any later word.
struct OptionSpec {
  const char* Long;
  char Short;
  bool TakesValue;
  bool EndsScan = false;
  void (*CheckValue)(const std::string& value) = nullptr;
};

struct GivenOption {
  std::string Long;   // the option's full long name, however it was written
  std::string Value;  // empty for an option without a value
};

struct CommandLine {
  std::vector<GivenOption> Options;   // in the order given
  std::vector<std::string> Operands;  // in the order given
};

// How a program's line is read.
struct ParseRules {
  // A word that is "-" or "+" followed by digits, or by "$" and hexadecimal
  // digits, is an operand wherever it stands, never an option.
  bool SignedNumbersAreOperands;
  // Ends the program for a refused line; it does not return. The problem is
  // empty when getopt has already said on standard error what is wrong.
  void (*Refuse)(const std::string& problem);
};

// Whether an option was given, and the value it was last given.
bool HasOption(const CommandLine& line, const char* longName);
std::string OptionValue(const CommandLine& line, const char* longName);

// Whether a word is a signed number in the sense of ParseRules.
bool IsSignedNumberWord(const std::string& word);

// Parses the arguments (without the program's path) against the options;
// getopt names the program in its messages. An unknown, ambiguous or
// malformed option is refused through rules.Refuse. Once an option that
// ends the scan is seen, nothing after it is read: it is the last option
// given, and the operands are left empty.
CommandLine ParseCommandLine(const std::string& program, const std::vector<std::string>& args,
                             const std::vector<OptionSpec>& options, const ParseRules& rules);
