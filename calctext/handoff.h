// The one road from a run's calculator text to its variable file, for the
// screen and the script forms alike: NAME.dat written and closed, then
// handed to the packager.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "calctext/calctext.h"
#include "calctext/packoptions.h"
#include "platform/base/text.h"

// Where the text goes. The screen form: the name typed (a DOS name, in the
// current folder) and the packager's words before its operands. The script
// form: the name given on the command line (host text, a name or a path,
// made exactly as given) and what the packager is asked.
struct CalcTextTarget {
  Text Typed;
  std::vector<std::string> ScreenWords;
  std::string Given;
  PackOptions Packing;
};

// Writes NAME.dat through write and hands it off. The screen form (Given
// empty) creates the file first and write puts each piece to it as it is
// made, as DOS would; the script form makes the whole text in memory
// (sizeHint bytes reserved) before the file is created and written in one
// request, so that a refusal on the way leaves nothing behind. Then the
// file is closed, closed() runs (a reader the caller still holds), and the
// packager is run.
void WriteAndHandOff(const CalcTextTarget& target, const std::function<void(CalcTextOut)>& write,
                     std::size_t sizeHint = 0, const std::function<void()>& closed = {});
