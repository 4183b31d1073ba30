// The Calcpack command: `Calcpack [--charset=SET] [--strict] IN.dat OUT.89s
// FOLDER` wraps the calculator text file IN, its text converted to the
// calculator's character set, into a variable file OUT holding one string
// variable, named after OUT, in the calculator folder FOLDER.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

// The usage text, several lines, each ending in a line end.
extern const char* const CalcpackUsage;

// One whole run on the given words (argv without the program name). Prints to
// out the one success line (or the help or the version), to err a warning for
// each character the calculator lacks and a note when the variable name
// differs from OUT's file name, or the line that says why the run was refused
// (under --strict after the warnings). Returns the exit code: 0 done (and for
// --help and --version), 1 refused, 2 wrong usage.
int RunCalcpack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
