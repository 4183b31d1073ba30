// Every example command of the README, of the three programs' --help and of
// the manual pages runs as written: in a fresh copy of examples/ for each
// text, the commands in the order the text gives them, each by sh without a
// terminal, our programs first on PATH. A screen form (a program started
// without its files) can only say that it needs a terminal, and is counted
// as such. No example erases or writes over a shipped file. Where the
// README shows what a command prints (a "$ " line and the lines under it),
// the run must print exactly that; an example that splits a deck must really
// split it.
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

// An example command and, where the text shows it, what it prints.
struct Example {
  std::string Command;
  std::vector<std::string> Shown;  // empty: the text shows no output
};

std::vector<Example> Commands(const std::vector<std::string>& lines) {
  std::vector<Example> examples;
  for (const std::string& line : lines)
    if (IsExampleCommand(line)) examples.push_back({line, {}});
  return examples;
}

// The README's indented code lines (fenced blocks are screens, not
// commands). A command after a "$ " prompt is followed by what it prints:
// the lines of its block up to the next prompt, without the block's indent.
std::vector<Example> ReadmeCommands() {
  std::istringstream in(ReadBytes(SOURCE_ROOT "/README.md"));
  std::vector<Example> examples;
  bool fenced = false, showing = false;
  std::size_t indent = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("```", 0) == 0) fenced = !fenced;
    if (fenced || line.rfind("    ", 0) != 0) {
      showing = false;
      continue;
    }
    const std::string text = WithoutLeadingBlanks(line);
    if (text.rfind("$ ", 0) == 0) {
      showing = IsExampleCommand(text.substr(2));
      indent = line.size() - text.size();
      if (showing) examples.push_back({text.substr(2), {}});
    } else if (showing && line.size() - text.size() >= indent) {
      examples.back().Shown.push_back(line.substr(indent));
    } else {
      showing = false;
      if (IsExampleCommand(text)) examples.push_back({text, {}});
    }
  }
  return examples;
}

// Whether a printed line is the one shown, where a "…" in the shown line (or
// "..." at its end) stands for any text the page leaves out.
bool ShownAs(const std::string& printed, const std::string& shown) {
  std::string gap = "…";
  std::size_t cut = shown.find(gap);
  if (cut == std::string::npos && shown.size() >= 3 && shown.ends_with("...")) {
    gap = "...";
    cut = shown.size() - 3;
  }
  if (cut == std::string::npos) return printed == shown;
  const std::string before = shown.substr(0, cut), after = shown.substr(cut + gap.size());
  return printed.size() >= before.size() + after.size() && printed.rfind(before, 0) == 0 &&
         printed.compare(printed.size() - after.size(), after.size(), after) == 0;
}

std::vector<std::string> Lines(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of a --help text's "Examples" paragraph.
std::vector<Example> HelpCommands(const std::string& help) {
  std::istringstream in(help);
  std::vector<std::string> commands;
  bool examples = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Examples", 0) == 0) examples = true;
    else if (line.empty()) examples = false;
    else if (examples && IsExampleCommand(WithoutLeadingBlanks(line)))
      commands.push_back(WithoutLeadingBlanks(line));
  }
  return Commands(commands);
}

// roff's escapes in example lines, as the page shows them.
std::string Unescaped(const std::string& roff) {
  const struct {
    const char* Escape;
    const char* Shown;
  } escapes[] = {{"\\-", "-"},   {"\\(rs", "\\"}, {"\\e", "\\"},
                 {"\\(aq", "'"}, {"\\(dq", "\""}, {"\\('e", "é"}};
  std::string out = roff;
  for (const auto& e : escapes)
    for (std::size_t at; (at = out.find(e.Escape)) != std::string::npos;)
      out.replace(at, std::string(e.Escape).size(), e.Shown);
  return out;
}

// A manual page's lines between .EX and .EE.
// A "$ " prompt is followed by what the command prints, to the next prompt
// or the block's end.
std::vector<Example> ManCommands(const std::string& page) {
  std::istringstream in(ReadBytes(std::string(SOURCE_ROOT "/man/") + page));
  std::vector<Example> examples;
  bool example = false, showing = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".EX", 0) == 0) {
      example = true;
      showing = false;
    } else if (line.rfind(".EE", 0) == 0) {
      example = false;
    } else if (example) {
      const std::string text = Unescaped(line);
      if (text.rfind("$ ", 0) == 0) {
        showing = IsExampleCommand(text.substr(2));
        if (showing) examples.push_back({text.substr(2), {}});
      } else if (showing) {
        examples.back().Shown.push_back(text);
      } else if (IsExampleCommand(text)) {
        examples.push_back({text, {}});
      }
    }
  }
  return examples;
}

struct Ran {
  int Code = -1;
  std::string Printed;  // standard output and standard error, as a terminal shows them
};

// One command in dir by sh, from a script file so that it runs exactly as
// written; no terminal, no standard input, COMSPEC unset, and the scripted
// calculator on the end of the cable for the examples that send.
Ran RunExample(const fs::path& dir, const std::string& command) {
  WriteBytes((dir / ".example.sh").string(), command + "\n");
  const std::string shell =
      "cd '" + dir.string() + "' && setsid -w env -u COMSPEC PATH='" BUILD_ROOT ":/usr/bin:/bin' " +
      ScriptedCalculatorEnv("normal") + " sh .example.sh </dev/null >.example.out 2>&1";
  const int status = std::system(shell.c_str());
  Ran ran;
  ran.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ran.Printed = ReadBytes((dir / ".example.out").string());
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
    std::vector<Example> Commands;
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
    for (const Example& example : text.Commands) {
      const Ran r = RunExample(copy.Path, example.Command);
      if (r.Code == 1 && r.Printed.find("needs a terminal") != std::string::npos) continue;
      EXPECT_EQ(r.Code, 0) << example.Command << "\n" << r.Printed;
      if (!example.Shown.empty()) {
        const std::vector<std::string> printed = Lines(r.Printed);
        bool same = printed.size() == example.Shown.size();
        for (std::size_t i = 0; same && i < printed.size(); ++i)
          same = ShownAs(printed[i], example.Shown[i]);
        EXPECT_TRUE(same) << example.Command << " prints\n" << r.Printed;
      }
      if (example.Command.find(" --split ") != std::string::npos) {
        EXPECT_NE(r.Printed.find("group of"), std::string::npos)
            << example.Command << " does not split:\n"
            << r.Printed;
      }
      ++ran;
    }
    EXPECT_GE(ran, 1u) << "no example ran without a terminal";
    // No example writes over or erases a shipped file.
    for (const auto& shipped : fs::directory_iterator(SOURCE_ROOT "/examples")) {
      const fs::path there = copy.Path / shipped.path().filename();
      EXPECT_TRUE(fs::exists(there)) << there.filename() << " was erased";
      if (fs::exists(there)) {
        EXPECT_EQ(ReadBytes(there.string()), ReadBytes(shipped.path().string()))
            << there.filename() << " was written over";
      }
    }
  }
}

}  // namespace
