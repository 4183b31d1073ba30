// Text taken from a file, made safe to print on a terminal or anywhere else:
// control characters and bytes that are not UTF-8 are shown as escapes, so
// that nothing a file holds can move the cursor, switch the character set or
// reach the reader as a byte the output cannot hold.
#pragma once
#include <string>
#include <string_view>

#include "cmdline/quoting.h"

// A folder or variable name as the file holds it (the calculator's character
// set), in UTF-8 and made safe to print on one line.
std::string PrintableCalcName(std::string_view calcName);
