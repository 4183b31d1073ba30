// Every example command of the README, of the three programs' --help and of
// the manual pages runs as written: in a fresh copy of examples/ for each
// text, the commands in the order the text gives them, each by sh without a
// terminal, our programs first on PATH. A screen form (a program started
// without its files) can only say that it needs a terminal, and is counted
// as such.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/scriptedcalc.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// A command line of ours: it starts one of the programs, or feeds or loops
// over them.
bool IsExampleCommand(const std::string& line) {
  if (line.rfind("for ", 0) == 0)
    return line.find(" in ") != std::string::npos && line.find("; do ") != std::string::npos;
  for (const char* start : {"dioexport", "pairlists", "Calcpack", "cat "}) {
    const std::string s = start;
    if (line.rfind(s, 0) == 0 &&
        (s.back() == ' ' || line.size() == s.size() || line[s.size()] == ' '))
      return true;
  }
  return false;
}

std::string WithoutLeadingBlanks(const std::string& line) {
  const std::size_t first = line.find_first_not_of(' ');
  return first == std::string::npos ? "" : line.substr(first);
}

// The README's indented code lines (fenced blocks are screens, not
// commands), a "$ " prompt taken off.
std::vector<std::string> ReadmeCommands() {
  std::istringstream in(ReadBytes(SOURCE_ROOT "/README.md"));
  std::vector<std::string> commands;
  bool fenced = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("```", 0) == 0) fenced = !fenced;
    if (fenced || line.rfind("    ", 0) != 0) continue;
    std::string command = WithoutLeadingBlanks(line);
    if (command.rfind("$ ", 0) == 0) command = command.substr(2);
    if (IsExampleCommand(command)) commands.push_back(command);
  }
  return commands;
}

// The lines of a --help text's "Examples" paragraph.
std::vector<std::string> HelpCommands(const std::string& help) {
  std::istringstream in(help);
  std::vector<std::string> commands;
  bool examples = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Examples", 0) == 0) examples = true;
    else if (line.empty()) examples = false;
    else if (examples && IsExampleCommand(WithoutLeadingBlanks(line)))
      commands.push_back(WithoutLeadingBlanks(line));
  }
  return commands;
}

// roff's escapes in example lines, as the page shows them.
std::string Unescaped(const std::string& roff) {
  const struct {
    const char* Escape;
    const char* Shown;
  } escapes[] = {{"\\-", "-"}, {"\\(rs", "\\"}, {"\\e", "\\"}, {"\\(aq", "'"}, {"\\(dq", "\""}};
  std::string out = roff;
  for (const auto& e : escapes)
    for (std::size_t at; (at = out.find(e.Escape)) != std::string::npos;)
      out.replace(at, std::string(e.Escape).size(), e.Shown);
  return out;
}

// A manual page's lines between .EX and .EE.
std::vector<std::string> ManCommands(const std::string& page) {
  std::istringstream in(ReadBytes(std::string(SOURCE_ROOT "/man/") + page));
  std::vector<std::string> commands;
  bool example = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".EX", 0) == 0) example = true;
    else if (line.rfind(".EE", 0) == 0) example = false;
    else if (example && IsExampleCommand(Unescaped(line))) commands.push_back(Unescaped(line));
  }
  return commands;
}

struct Ran {
  int Code = -1;
  std::string Err;
};

// One command in dir by sh, from a script file so that it runs exactly as
// written; no terminal, no standard input, COMSPEC unset, and the scripted
// calculator on the end of the cable for the examples that send.
Ran RunExample(const fs::path& dir, const std::string& command) {
  WriteBytes((dir / ".example.sh").string(), command + "\n");
  const std::string shell =
      "cd '" + dir.string() + "' && setsid -w env -u COMSPEC PATH='" BUILD_ROOT ":/usr/bin:/bin' " +
      ScriptedCalculatorEnv("normal") + " sh .example.sh </dev/null >/dev/null 2>.example.err";
  const int status = std::system(shell.c_str());
  Ran ran;
  ran.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ran.Err = ReadBytes((dir / ".example.err").string());
  return ran;
}

std::string HelpOf(const char* program) {
  TempDir dir;
  const std::string out = dir / "help.txt";
  std::system((std::string(BUILD_ROOT "/") + program + " --help > '" + out + "'").c_str());
  return ReadBytes(out);
}

TEST(Examples, EveryExampleRunsAsWritten) {
  const struct {
    std::string Text;
    std::vector<std::string> Commands;
  } texts[] = {
      {"README.md", ReadmeCommands()},
      {"dioexport --help", HelpCommands(HelpOf("dioexport"))},
      {"pairlists --help", HelpCommands(HelpOf("pairlists"))},
      {"Calcpack --help", HelpCommands(HelpOf("Calcpack"))},
      {"dioexport.1", ManCommands("dioexport.1.in")},
      {"pairlists.1", ManCommands("pairlists.1.in")},
      {"Calcpack.1", ManCommands("Calcpack.1.in")},
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text.Text);
    EXPECT_GE(text.Commands.size(), 3u) << "the examples were not found";
    TempDir copy;
    fs::copy(SOURCE_ROOT "/examples", copy.Path, fs::copy_options::recursive);
    std::size_t ran = 0;
    for (const std::string& command : text.Commands) {
      const Ran r = RunExample(copy.Path, command);
      if (r.Code == 1 && r.Err.find("needs a terminal") != std::string::npos) continue;
      EXPECT_EQ(r.Code, 0) << command << "\n" << r.Err;
      ++ran;
    }
    EXPECT_GE(ran, 1u) << "no example ran without a terminal";
  }
}

}  // namespace
