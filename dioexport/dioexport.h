// The dictionary exporter: the chosen dictionary's records become the
// calculator text file NAME.dat, which the packager turns into NAME.89s.
#pragma once
#include <cstddef>
#include <string>

#include "cmdline/options.h"
#include "platform/base/text.h"

constexpr std::size_t DioexportHeapLimit = 65536;

// The file name in a chosen path: after the last "\" or ":", up to the first
// ".", at most 8 characters.
Text NamePart(const Text& path);

// The script form's output name: the host file name after the last "/",
// without its last extension ("vocabulary.dio" gives "vocabulary").
std::string HostNamePart(const std::string& path);

// The operands must be two numbers (decimal or "$" hexadecimal), the record
// size at least 1, and may name the dictionary as a third (the form without a
// screen, which the result says); anything else is refused before the screen
// is touched.
bool DioexportCheckArguments(const CommandLine& line);

// The whole run once the arguments passed the check: from the clearing of the
// screen to the hand-off, or without a screen on the dictionary named.
void DioexportMain();
