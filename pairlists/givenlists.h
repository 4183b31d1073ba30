// The word lists a script names, taken whole: their lines split as the
// screen form's line reader splits them, each cut at what one field of the
// calculator's text holds (255 of the calculator's bytes, counted in the
// list's character set, so that 200 accented letters of UTF-8 arrive whole;
// under raw each byte is one),
// a cut said on the error stream, and the characters the calculator lacks
// said by the line that holds them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "pairlists/tabletext.h"

struct GivenLines {
  std::string File;  // the name the lines on the error stream give
  CalcCharset Set = CalcCharset::Auto;
  std::vector<std::string_view> Lines;  // into the list's bytes, each cut to fit
};

// The lines of bytes: each ends at CR LF, CR, LF or the end, and a Ctrl-Z
// ends the list. A line longer than a field is cut, and the cuts counted in
// one line ("pairlists: FILE: 2 lines cut at the 255 bytes a field holds on
// the calculator; the first: line 7"); under --strict the first refuses the
// run (exit 1) before anything is written.
GivenLines SplitGivenList(std::string_view bytes, CalcCharset set, std::string_view file,
                          bool strict);

// The characters the calculator lacks in the lines (and in header, for the
// first list), said by line as for a table; under --strict they end the run.
// True when a line was said.
bool SayListChars(const GivenLines& list, std::string_view header, bool strict);
