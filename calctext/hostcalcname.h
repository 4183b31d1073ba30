// The calculator name of a name as the host gives it: a file name or a word
// typed, in UTF-8 or in code page 437, the host's own set, folded by the
// calculator's name rules.
#pragma once
#include <string>
#include <string_view>

#include "calcformat/calcname.h"

// The calculator name of raw (UTF-8 when it is valid UTF-8 holding a
// multi-byte character, code page 437 otherwise), as CalcNameOf in
// calcformat/calcname.h folds it.
std::string CalcNameOf(std::string_view raw);
