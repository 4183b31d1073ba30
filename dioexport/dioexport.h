// The dictionary exporter: the chosen dictionary's records become the
// calculator text file NAME.dat, which the packager turns into NAME.89s.
#pragma once
#include <cstddef>

#include "platform/text.h"

constexpr std::size_t DioexportHeapLimit = 65536;

// The file name in a chosen path: after the last "\" or ":", up to the first
// ".", at most 8 characters.
Text NamePart(const Text& path);

// The command line must be two numbers (decimal or "$" hexadecimal); anything
// else is refused with the usage line before the screen is touched.
void DioexportCheckArguments();

// The whole run once the arguments passed the check, from the clearing of the
// screen to the hand-off.
void DioexportMain();
