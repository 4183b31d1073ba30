// Calcpack's command line as a Linux user expects it: options and operands in
// any order, "--" to end the options, long options abbreviated, and every
// mistake refused with one line and a pointer to --help (exit 2).
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "calcpack/charset.h"
#include "cmdline/options.h"

// What a run is asked to do.
enum class CalcpackAction { Pack, Show, Send, Help, Version };

struct CalcpackCommand {
  CalcpackAction Action = CalcpackAction::Pack;
  CalcCharset Charset = CalcCharset::Auto;
  bool Strict = false;
  bool QuietChars = false;            // --quiet-chars: no line about near forms or "?"
  bool Table = false;                 // --show --table
  bool Split = false;                 // --split: several variables and a group file
  bool Archive = false;               // --archive: every variable archived
  std::string Variable;               // --variable: instead of OUT's file name
  bool Send = false;                  // --send: the files written, or the FILEs, are sent
  std::string Cable;                  // --cable, as the link library names it ("SilverLink")
  std::string Model;                  // --model, as the link software names it ("TI89")
  std::vector<std::string> Operands;  // IN OUT FOLDER, the one FILE of --show, the FILEs to send
};

// The usage text (--help), several lines, each ending in a line end.
extern const char* const CalcpackUsage;

// The options Calcpack takes.
extern const std::vector<OptionSpec> CalcpackOptions;

// The command the words ask for (argv without the program name). Wrong usage
// is refused with exit code 2 (a PackRefusal, see RefuseUsage); getopt's own
// messages about options are already on standard error by then.
CalcpackCommand ParseCalcpackLine(const std::vector<std::string>& args);

// Refuses the command line: the line says what is wrong (empty when getopt
// has said it already); RunCalcpack adds the pointer to --help.
[[noreturn]] void RefuseUsage(std::string message);

// Ends a run whose output went to out: when out could not be written whole,
// says so on err and gives exit code 1; else gives code back.
int CheckedOutput(int code, std::ostream& out, std::ostream& err);
