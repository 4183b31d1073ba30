// What the script forms of both programs ask of the packager besides the
// text: the calculator's side of the variable (its name, its folder, the
// model, a string or a text), whether a long text is split or the variables
// archived, and whether what is written is then sent to the calculator. They
// are checked, with the output name, before any file is made.
#pragma once
#include <string>
#include <vector>

#include "cmdline/options.h"

struct PackOptions {
  bool Split = false;              // --split
  bool Archive = false;            // --archive
  bool Text = false;               // --text: a text variable for the Text Editor
  std::string Variable;            // --variable; empty: the output name's last part
  std::string Folder = "main";     // --folder
  std::string Extension = ".89s";  // of --model, ending in "t" with --text
  std::string Charset;             // the packager's --charset; empty: its own guess
  bool Strict = false;             // the packager's --strict: no near form, no "?"
  bool QuietChars = false;         // the packager's --quiet-chars: the caller said them
  bool Send = false;               // --send: the files written go to the calculator
  std::string Cable;               // --cable, as typed; empty: the first USB cable found
};

// The packager's exit status when it wrote the files but could not send them
// (--send): it has said why in one line, and the files stay as written.
constexpr int WrittenNotSentStatus = 3;

// A program's own options followed by the options above.
std::vector<OptionSpec> WithPackOptions(std::vector<OptionSpec> own);

// The options given. A wrong folder or model is refused (exit 2), and so is
// any of them on a run with a screen, whose hand-off stays the same words.
PackOptions TakePackOptions(const CommandLine& line, bool withScreen);

// Refuses (exit 2), before anything is written, an output name (host text,
// a path or a name in the working folder) whose variable Calcpack would
// refuse: the calculator name made of --variable, or else of the name's last
// part, is empty, begins with a digit or is one the calculator keeps. A
// folder on the path that is not there is refused too.
void CheckOutputName(const std::string& name, const PackOptions& options);

// The words that ask the packager for these options, before its operands.
std::vector<std::string> PackOptionWords(const PackOptions& options);
