// The words for the error numbers a program can end with, for the line that
// explains a runtime error report: the DOS error numbers the file services
// give, and the runtime's own (disk full, critical errors, heap).
#pragma once
#include <string>

// The meaning in a few lower-case words, e.g. "file not found" for 2; a
// number without words of its own is named by its number.
std::string ErrorMeaning(int errorNumber);
