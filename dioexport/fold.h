// Word folding: the French accented small letters of code page 437 become
// their plain letters, then every byte gets bit 0x20 set (A-Z to a-z). The
// length never changes.
#pragma once
#include "platform/base/text.h"

unsigned char FoldByte(unsigned char c);
Text FoldWord(const Text& word);
