#include "pairlists/htmlclean.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "calcformat/utf8.h"
#include "pairlists/htmlentities.h"

namespace {

bool IsAsciiLetter(char c) { return static_cast<unsigned char>((c | 0x20) - 'a') < 26; }
bool IsAsciiDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; }

// Whether s begins with the lower-case ASCII `word` in any case.
bool StartsWithNoCase(std::string_view s, std::string_view word) {
  if (s.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (Lower(s[i]) != word[i]) return false;
  return true;
}

// Where the text after the first `close` (any case) from `from` begins, or the
// end of s when there is none. Every close begins with a byte that is no
// letter, which is looked for as it is.
std::size_t After(std::string_view s, std::size_t from, std::string_view close) {
  while (from + close.size() <= s.size()) {
    const void* at = std::memchr(s.data() + from, close[0], s.size() - close.size() + 1 - from);
    if (at == nullptr) break;
    const std::size_t i = static_cast<std::size_t>(static_cast<const char*>(at) - s.data());
    if (StartsWithNoCase(s.substr(i + 1), close.substr(1))) return i + close.size();
    from = i + 1;
  }
  return s.size();
}

struct Markup {
  std::size_t Length = 0;  // 0: s does not begin with markup
  bool Blank = false;      // it shows as a blank
};

// A comment, a tag ("<" then a letter, "/", "!" or "?", up to ">"), a style
// or script element whole, a sound or a typing box at the start of s.
Markup MarkupAt(std::string_view s) {
  if (s[0] == '[') {
    if (s.substr(0, 7) == "[sound:") return {After(s, 7, "]"), false};
    if (s.substr(0, 7) == "[[type:") return {After(s, 7, "]]"), false};
    return {};
  }
  if (s[0] != '<' || s.size() < 2) return {};
  if (s.substr(0, 4) == "<!--") return {After(s, 4, "-->"), false};
  if (!(IsAsciiLetter(s[1]) || s[1] == '/' || s[1] == '!' || s[1] == '?')) return {};
  const void* found = std::memchr(s.data(), '>', s.size());
  if (found == nullptr) return {};
  const auto close = static_cast<std::size_t>(static_cast<const char*>(found) - s.data());
  const bool closing = s[1] == '/';
  const std::size_t start = closing ? 2 : 1;
  std::size_t end = start;
  while (end < close && (IsAsciiLetter(s[end]) || IsAsciiDigit(s[end]))) ++end;
  const std::string_view name = s.substr(start, end - start);
  auto is = [&](std::string_view word) {
    return name.size() == word.size() && StartsWithNoCase(name, word);
  };
  if (!closing && is("style")) return {After(s, After(s, close + 1, "</style"), ">"), false};
  if (!closing && is("script")) return {After(s, After(s, close + 1, "</script"), ">"), false};
  return {close + 1, is("br") || is("div")};
}

// The character of a numeric entity's digits ("233", "xE9"), or none.
bool NumericEntity(std::string_view digits, char32_t& cp) {
  int base = 10;
  if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
    base = 16;
    digits.remove_prefix(1);
  }
  unsigned long value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return false;
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  cp = static_cast<char32_t>(value);
  return true;
}

// The names are compared in place, without measuring each one first; no name
// holds a NUL, and none is as long as its room.
const char* NamedEntity(std::string_view name) {
  if (name.size() >= sizeof HtmlEntity::Name || std::memchr(name.data(), 0, name.size()))
    return nullptr;
  const HtmlEntity* end = HtmlEntityTable + HtmlEntityCount;
  const HtmlEntity* at =
      std::lower_bound(HtmlEntityTable, end, name, [](const HtmlEntity& e, std::string_view n) {
        // Byte order, as the table is sorted; a name that ends first is less.
        for (std::size_t i = 0; i < n.size(); ++i) {
          const auto a = static_cast<unsigned char>(e.Name[i]),
                     b = static_cast<unsigned char>(n[i]);
          if (a != b) return a < b;
        }
        return false;
      });
  return at != end && std::strncmp(at->Name, name.data(), name.size()) == 0 &&
                 at->Name[name.size()] == '\0'
             ? at->Text
             : nullptr;
}

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// The entity at the start of s ("&" ... ";"): its length, and its text, or
// blank set for one that shows as a blank; 0 when s begins with none.
std::size_t EntityAt(std::string_view s, std::string& text, bool& blank) {
  const void* found = std::memchr(s.data(), ';', std::min<std::size_t>(s.size(), 41));
  if (found == nullptr) return 0;
  const auto semicolon = static_cast<std::size_t>(static_cast<const char*>(found) - s.data());
  if (semicolon < 2) return 0;
  const std::string_view name = s.substr(1, semicolon - 1);
  text.clear();
  blank = false;
  if (name[0] == '#') {
    char32_t cp = 0;
    if (!NumericEntity(name.substr(1), cp)) return 0;
    if (IsControl(cp) || cp == 0xA0) blank = true;
    else AppendUtf8(text, cp);
    return semicolon + 1;
  }
  const char* named = NamedEntity(name);
  if (named == nullptr) return 0;
  if (std::strcmp(named, "\xC2\xA0") == 0 ||
      (named[0] != '\0' && IsControl(static_cast<unsigned char>(named[0]))))
    blank = true;
  else text = named;
  return semicolon + 1;
}

}  // namespace

// The bytes that may begin markup, an entity or a blank, which end a run of
// plain text.
constexpr auto RunStops = [] {
  std::array<bool, 256> stops{};
  for (int c = 0; c <= ' '; ++c) stops[c] = true;
  for (char c : {'\x7F', '<', '[', '&'}) stops[static_cast<unsigned char>(c)] = true;
  return stops;
}();

std::size_t AppendCleanHtml(std::string& out, std::string_view field) {
  const std::size_t start = out.size();
  std::string entity;
  bool blankWanted = false;
  auto put = [&](std::string_view text) {
    if (blankWanted && out.size() > start) out.push_back(' ');
    blankWanted = false;
    out.append(text);
  };
  for (std::size_t i = 0; i < field.size();) {
    const auto c = static_cast<unsigned char>(field[i]);
    if (c == ' ' || c < 0x20 || c == 0x7F) {
      blankWanted = true;
      ++i;
      continue;
    }
    if (c == '<' || c == '[') {
      if (const Markup m = MarkupAt(field.substr(i)); m.Length != 0) {
        blankWanted = blankWanted || m.Blank;
        i += m.Length;
        continue;
      }
    } else if (c == '&') {
      bool blank = false;
      if (const std::size_t n = EntityAt(field.substr(i), entity, blank)) {
        if (blank) blankWanted = true;
        else put(entity);
        i += n;
        continue;
      }
    }
    // A run of plain text up to the next character that may begin markup.
    // A single blank between two runs of plain text stays as it is, so the
    // runs go in one piece.
    std::size_t end = i + 1;
    while (end < field.size()) {
      if (!RunStops[static_cast<unsigned char>(field[end])]) ++end;
      else if (field[end] == ' ' && end + 1 < field.size() &&
               !RunStops[static_cast<unsigned char>(field[end + 1])])
        end += 2;
      else break;
    }
    put(field.substr(i, end - i));
    i = end;
  }
  return out.size() - start;
}

std::string CleanHtml(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  AppendCleanHtml(out, field);
  return out;
}
