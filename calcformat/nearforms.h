// Near forms: characters common in French word lists (curly quotes, dashes,
// the oe ligature, the no-break space) that the calculator's character set
// lacks, each with the ASCII text it is written as instead of "?". Calcpack
// writes them so; pairlists counts them at their written length.
#pragma once
#include <string_view>

// The written form of a character the calculator lacks, or an empty view
// when the character has no near form.
std::string_view NearFormOf(char32_t codePoint);
