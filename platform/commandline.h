// The command line as Linux programs read it: options and operands in any
// order, "--" ending the options, long options abbreviated, numbers with a
// sign taken as operands wherever they stand. Usage errors end the program
// with exit code 2 before anything else happens.
#pragma once
#include <string>
#include <vector>

// One option of a program: its long name, its short letter (0 for none) and
// whether it takes a value ("--separator=tab" or "--separator tab").
struct OptionSpec {
  const char* Long;
  char Short;
  bool TakesValue;
};

struct GivenOption {
  std::string Long;   // the option's full long name, however it was written
  std::string Value;  // empty for an option without a value
};

struct CommandLine {
  std::vector<GivenOption> Options;   // in the order given
  std::vector<std::string> Operands;  // in the order given
};

// Whether an option was given, and the value it was last given.
bool HasOption(const CommandLine& line, const char* longName);
std::string OptionValue(const CommandLine& line, const char* longName);

// A word that is "-" or "+" followed by digits, or by "$" and hexadecimal
// digits: a number, never an option.
bool IsSignedNumberWord(const std::string& word);

// Parses the arguments (without the program's path) against the options. An
// unknown, ambiguous or malformed option is refused with the parser's own
// message, then "Try 'PROGRAM --help' for more information.", exit code 2.
CommandLine ParseCommandLine(const std::string& program, const std::vector<std::string>& args,
                             const std::vector<OptionSpec>& options);
