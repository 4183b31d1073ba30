#include "calctext/hostcalcname.h"

#include "platform/base/codepage.h"

std::string CalcNameOf(std::string_view raw) { return CalcNameOf(raw, Cp437CodePoint); }
