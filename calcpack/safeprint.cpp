#include "calcpack/safeprint.h"

#include "calcformat/calcchars.h"

std::string PrintableCalcName(std::string_view calcName) {
  return PrintableText(CalcTextAsUtf8(calcName), LineBreaks::Escaped);
}
