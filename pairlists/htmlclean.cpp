#include "pairlists/htmlclean.h"

#include <cctype>
#include <charconv>

#include "platform/codepage.h"

namespace {

bool IsAsciiLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// A tag starts with "<" and a letter, "/" or "!"; its length up to and
// including ">", or 0 when there is none.
std::size_t TagLength(std::string_view s) {
  if (s.size() < 2 || !(IsAsciiLetter(s[1]) || s[1] == '/' || s[1] == '!')) return 0;
  const std::size_t close = s.find('>');
  return close == std::string_view::npos ? 0 : close + 1;
}

// True for <br>, <br/>, <div ...>, </div>: the tags that break a line.
bool BreaksLine(std::string_view tag) {
  std::size_t i = 1;
  if (i < tag.size() && tag[i] == '/') ++i;
  std::string name;
  while (i < tag.size() && IsAsciiLetter(tag[i]))
    name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(tag[i++]))));
  return name == "br" || name == "div";
}

// The character of a numeric entity's digits ("233", "xE9"), or 0.
char32_t NumericEntity(std::string_view digits) {
  int base = 10;
  if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
    base = 16;
    digits.remove_prefix(1);
  }
  unsigned long value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return 0;
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return static_cast<char32_t>(value);
}

// The text of a named entity we decode; empty for any other name.
std::string_view NamedEntity(std::string_view name) {
  const struct {
    std::string_view Name, Text;
  } entities[] = {{"amp", "&"},   {"lt", "<"},   {"gt", ">"},
                  {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
  for (const auto& e : entities)
    if (e.Name == name) return e.Text;
  return {};
}

// Appends what the entity at the start of s stands for; its length, or 0
// when s begins with none.
std::size_t TakeEntity(std::string_view s, std::string& out) {
  const std::size_t semicolon = s.find(';');
  if (semicolon == std::string_view::npos || semicolon < 2 || semicolon > 10) return 0;
  const std::string_view name = s.substr(1, semicolon - 1);
  if (name[0] == '#') {
    char32_t cp = NumericEntity(name.substr(1));
    if (cp == 0) return 0;
    AppendUtf8(out, cp);
    return semicolon + 1;
  }
  std::string_view text = NamedEntity(name);
  if (text.empty()) return 0;
  out += text;
  return semicolon + 1;
}

}  // namespace

std::string CleanHtml(std::string_view field) {
  std::string out;
  // Blanks, and tags that break a line, stand between two texts as one blank,
  // as a browser shows them.
  bool blankWanted = false;
  for (std::size_t i = 0; i < field.size();) {
    if (field[i] == ' ' || field[i] == '\t') {
      blankWanted = true;
      ++i;
      continue;
    }
    if (field[i] == '<') {
      if (std::size_t n = TagLength(field.substr(i))) {
        blankWanted = blankWanted || BreaksLine(field.substr(i, n));
        i += n;
        continue;
      }
    }
    if (blankWanted && !out.empty() && out.back() != ' ') out.push_back(' ');
    blankWanted = false;
    if (field[i] == '&') {
      if (std::size_t n = TakeEntity(field.substr(i), out)) {
        i += n;
        continue;
      }
    }
    out.push_back(field[i++]);
  }
  return out;
}
