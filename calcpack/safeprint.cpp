#include "calcpack/safeprint.h"

#include "calctext/calcchars.h"

std::string PrintableCalcName(std::string_view calcName) {
  return PrintableText(CalcTextAsUtf8(calcName), LineBreaks::Escaped);
}
