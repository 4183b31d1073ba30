#include "cmdline/options.h"

#include <getopt.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

bool IsHexDigit(char c) { return std::strchr("0123456789abcdefABCDEF", c) != nullptr && c != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// getopt's table of the options; an option without a short letter is known
// by 256 and its place in the program's table.
std::vector<option> GetoptTable(const std::vector<OptionSpec>& options, std::string& shorts) {
  std::vector<option> table;
  for (const OptionSpec& spec : options) {
    table.push_back(option{spec.Long, spec.TakesValue ? required_argument : no_argument, nullptr,
                           static_cast<int>(table.size()) + 256});
    if (spec.Short) {
      shorts += spec.Short;
      if (spec.TakesValue) shorts += ':';
    }
  }
  table.push_back(option{nullptr, 0, nullptr, 0});
  return table;
}

}  // namespace

bool IsSignedNumberWord(const std::string& word) {
  if (word.size() < 2 || (word[0] != '-' && word[0] != '+')) return false;
  if (word[1] == '$')
    return word.size() > 2 && std::all_of(word.begin() + 2, word.end(), IsHexDigit);
  return std::all_of(word.begin() + 1, word.end(), IsDigit);
}

bool HasOption(const CommandLine& line, const char* longName) {
  for (const GivenOption& o : line.Options)
    if (o.Long == longName) return true;
  return false;
}

std::string OptionValue(const CommandLine& line, const char* longName) {
  std::string value;
  for (const GivenOption& o : line.Options)
    if (o.Long == longName) value = o.Value;
  return value;
}

CommandLine ParseCommandLine(const std::string& program, const std::vector<std::string>& args,
                             const std::vector<OptionSpec>& options, const ParseRules& rules) {
  // A line of no words has nothing to parse; the screen forms, which take
  // none, then never page in the option parser's code.
  if (args.empty()) return CommandLine();
  // The numbers leave the word list first; each keeps its index so that it
  // goes back to its place among the operands.
  auto isNumber = [&](const std::string& w) {
    return rules.SignedNumbersAreOperands && IsSignedNumberWord(w);
  };
  std::vector<std::string> words{program};
  std::vector<std::pair<std::size_t, std::string>> numbers;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (isNumber(args[i])) numbers.emplace_back(i, args[i]);
    else words.push_back(args[i]);
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // The index of each remaining word in args; getopt moves the pointers.
  std::vector<std::pair<const char*, std::size_t>> origin;
  for (std::size_t i = 0, w = 1; i < args.size(); ++i)
    if (!isNumber(args[i])) origin.emplace_back(argv[w++], i);

  std::string shorts;
  std::vector<option> table = GetoptTable(options, shorts);
  CommandLine line;
  optind = 0;  // a whole new scan, also when a process parses again
  opterr = 1;
  int argc = static_cast<int>(words.size());
  for (int c; (c = getopt_long(argc, argv.data(), shorts.c_str(), table.data(), nullptr)) != -1;) {
    // getopt has said what is wrong with the option.
    if (c == '?' || c == ':') {
      rules.Refuse("");
      std::abort();  // Refuse ends the program
    }
    std::size_t k = 0;
    if (c >= 256) {
      k = static_cast<std::size_t>(c - 256);
    } else {
      while (k < options.size() && options[k].Short != c) ++k;
    }
    line.Options.push_back({options[k].Long, options[k].TakesValue && optarg ? optarg : ""});
    if (options[k].CheckValue) options[k].CheckValue(line.Options.back().Value);
    if (options[k].EndsScan) return line;
  }

  std::vector<std::pair<std::size_t, std::string>> operands = numbers;
  for (int i = optind; i < argc; ++i) {
    auto at = std::find_if(origin.begin(), origin.end(),
                           [&](const auto& o) { return o.first == argv[i]; });
    operands.emplace_back(at->second, argv[i]);
  }
  std::sort(operands.begin(), operands.end());
  for (auto& [index, word] : operands) line.Operands.push_back(word);
  return line;
}
