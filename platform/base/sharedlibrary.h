// System libraries that only some runs need, loaded on first need rather
// than at the start of every run, so that a run that never calls them pays
// nothing for their mappings, relocations and start-up.
#pragma once

// The address of symbol in the shared library soname ("libglib-2.0.so.0"):
// in the copy the process has already loaded when there is one (a program
// that links the library itself), else in one loaded now. A library that
// cannot be loaded, or lacks the symbol, ends the program with exit 1 and a
// line, begun with the program's name, that says which and why.
void* SharedLibrarySymbol(const char* soname, const char* symbol);
