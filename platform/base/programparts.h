// Parts of a program kept in a library of their own, loaded only when a run
// needs them, so that what they bring with them (large libraries) costs
// nothing at the start of every other run. A part is looked for beside the
// running program (the build folder), then where the parts are installed.
#pragma once
#include <string>

// The address of symbol in the part fileName. A part that cannot be found or
// loaded, or lacks the symbol, ends the program with exit 1 and a line,
// begun with the program's name, that says which and why.
void* ProgramPartSymbol(const char* program, const std::string& fileName, const char* symbol);
