// Names compared as the flash-card programs compare deck and note type names:
// without regard to case, over all of Unicode (full case folding, so "ß" and
// "ss" are the same name). Bytes that are not UTF-8 compare as themselves.
#pragma once
#include <string>
#include <string_view>

std::string FoldCase(std::string_view utf8);
// <0, 0 or >0 as a's folding sorts before, as or after b's.
int CompareFolded(std::string_view a, std::string_view b);
