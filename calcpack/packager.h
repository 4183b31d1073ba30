// The Calcpack command: `Calcpack [OPTION]... IN.dat OUT.89s
// FOLDER` wraps the calculator text file IN, its text converted to the
// calculator's character set, into a variable file OUT holding one string
// variable, named after OUT, in the calculator folder FOLDER; `Calcpack
// --show [--table] FILE` shows what a variable file holds.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

// One whole run on the given words (argv without the program name). Prints to
// out the one success line (or the help, the version, the shown file), to err
// the line counting near forms, a warning for each character written as "?"
// and a note when the variable name differs from OUT's file name, or the line
// that says why the run was refused (under --strict after the warnings).
// Returns the exit code: 0 done (and for --help and --version), 1 refused or
// output not written, 2 wrong usage.
int RunCalcpack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
