// The table of Unicode case folding that names are compared by: each
// character whose folding differs from itself, in order, and its folding.
#pragma once
#include <cstddef>

struct CaseFold {
  char32_t From;
  const char* To;  // UTF-8, one to three characters
};

extern const CaseFold CaseFoldTable[];
extern const std::size_t CaseFoldCount;
