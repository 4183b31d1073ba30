// The longest string object a calculator variable holds: what Calcpack packs
// and what pairlists keeps a deck under.
#pragma once
#include <cstddef>

// A block of the calculator's heap holds 65,520 bytes with its length word.
constexpr std::size_t MaxObjectLength = 65518;
