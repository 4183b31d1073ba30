#include "cmdline/quoting.h"

#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence at the start of s and its code point,
// or 0 when s does not start with one (a stray continuation byte, a sequence
// cut short, an overlong form, a surrogate, past U+10FFFF).
std::size_t DecodeOne(std::string_view s, char32_t& cp) {
  const auto lead = static_cast<unsigned char>(s[0]);
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  const std::size_t n = lead >= 0xC2 && lead <= 0xDF   ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
  if (n == 0 || s.size() < n) return 0;
  char32_t value = lead & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[k]);
    if ((b & 0xC0) != 0x80) return 0;
    value = value << 6 | (b & 0x3F);
  }
  const char32_t lowest = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
  if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  cp = value;
  return n;
}

std::string Escape(const char* form, unsigned value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, form, value);
  return buf;
}

// The escape of the character at the start of s (its length in n), or an
// empty text when it prints as it is.
std::string EscapeAt(std::string_view s, LineBreaks breaks, std::size_t& n) {
  char32_t cp = 0;
  n = DecodeOne(s, cp);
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

std::string QuotedName(std::string_view name) {
  const std::string shown = PrintableText(name, LineBreaks::Escaped);
  if (!name.empty() && shown.find_first_of(" '\"") == std::string::npos) return shown;
  std::string out = "'";
  for (char c : shown)
    if (c == '\'') out += "\\'";
    else out.push_back(c);
  return out + "'";
}
