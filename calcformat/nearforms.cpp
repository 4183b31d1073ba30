#include "calcformat/nearforms.h"

namespace {

struct NearForm {
  char32_t CodePoint;
  std::string_view Written;
};

// Only characters the calculator lacks: it has its own ellipsis (code 0xA0)
// and guillemets, which are therefore not here.
constexpr NearForm NearForms[] = {
    {U'\u00A0', " "},   // no-break space
    {U'\u0152', "OE"},  // Œ
    {U'\u0153', "oe"},  // œ
    {U'\u2013', "-"},   // en dash
    {U'\u2014', "-"},   // em dash
    {U'\u2018', "'"},   // left single quotation mark
    {U'\u2019', "'"},   // right single quotation mark, the apostrophe of aujourd’hui
    {U'\u201C', "\""},  // left double quotation mark
    {U'\u201D', "\""},  // right double quotation mark
};

}  // namespace

std::string_view NearFormOf(char32_t codePoint) {
  for (const NearForm& form : NearForms)
    if (form.CodePoint == codePoint) return form.Written;
  return {};
}
