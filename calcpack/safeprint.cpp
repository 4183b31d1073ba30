#include "calcpack/safeprint.h"

#include <cstdio>

#include "calctext/calcchars.h"
#include "platform/console/codepage.h"

namespace {

std::string Escape(const char* form, unsigned value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, form, value);
  return buf;
}

// The escape of the character at the start of s (its length in n), or an
// empty text when it prints as it is.
std::string EscapeAt(std::string_view s, LineBreaks breaks, std::size_t& n) {
  char32_t cp = 0;
  n = DecodeUtf8(s, cp);
  if (n == 0) {
    n = 1;
    return Escape("\\x%02x", static_cast<unsigned char>(s[0]));
  }
  if ((cp == '\t' || cp == '\n') && breaks == LineBreaks::Kept) return {};
  if (cp < 0x20 || cp == 0x7F) return Escape("\\x%02x", cp);
  if (cp >= 0x80 && cp <= 0x9F) return Escape("\\u%04x", cp);
  return {};
}

}  // namespace

std::string PrintableText(std::string_view utf8, LineBreaks breaks) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0, n = 0; i < utf8.size(); i += n) {
    const std::string escape = EscapeAt(utf8.substr(i), breaks, n);
    if (escape.empty()) out.append(utf8.substr(i, n));
    else out += escape;
  }
  return out;
}

std::size_t FirstUnprintable(std::string_view utf8, std::string& escape) {
  for (std::size_t i = 0, n = 0; i < utf8.size(); i += n) {
    escape = EscapeAt(utf8.substr(i), LineBreaks::Kept, n);
    if (!escape.empty()) return i;
  }
  return std::string_view::npos;
}

std::string PrintableCalcName(std::string_view calcName) {
  return PrintableText(CalcTextAsUtf8(calcName), LineBreaks::Escaped);
}
