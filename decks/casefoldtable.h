// The table of Unicode case folding that names are compared by: each
// character whose folding differs from itself, in order, and its folding.
#pragma once
#include <cstddef>

// The texts are held in place, not pointed to, so that the table needs no
// relocation when a program starts and costs nothing until it is read.
struct CaseFold {
  char32_t From;
  char To[8];  // UTF-8, one to three characters
};

extern const CaseFold CaseFoldTable[];
extern const std::size_t CaseFoldCount;
