// The command line: words of the command tail, and their conversion to
// 32-bit signed numbers.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/base/text.h"

// The words of a command tail, separated by any run of bytes at or below 0x20.
std::vector<Text> TailWords(const Text& tail);

// An optional sign, then decimal digits or "$" and hexadecimal digits (a
// 32-bit pattern: $FFFFFFFF is -1). Anything else, a missing digit, or a
// value that does not fit is no number.
std::optional<std::int32_t> ArgumentNumber(const Text& word);
