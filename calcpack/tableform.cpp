#include "calcpack/tableform.h"

#include <algorithm>
#include <vector>

#include "calcformat/stringobject.h"
#include "calcpack/refusal.h"
#include "calcpack/safeprint.h"

namespace {

std::vector<std::string_view> Split(std::string_view s, char at) {
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    const std::size_t to = s.find(at, from);
    parts.push_back(s.substr(from, to == std::string_view::npos ? to : to - from));
    if (to == std::string_view::npos) return parts;
    from = to + 1;
  }
}

[[noreturn]] void RefuseShape(const std::string& path, const std::string& why) {
  Refuse(path + ": the text is not a word list of entries head:translation (" + why + ")");
}

// A language name the #languages line can carry and the pairer takes back.
void CheckLanguage(std::string_view name, const std::string& path) {
  if (name.empty()) RefuseShape(path, "a language name is empty");
  if (name.find_first_of(",:") != std::string_view::npos)
    RefuseShape(path, "the language name " + QuotedName(name) + " holds \",\" or \":\"");
}

// A control character (but tab and newline, which a field is quoted for)
// could not be read back from the table as the same text.
void RefuseUnprintable(std::string_view text, const std::string& path) {
  std::string escape;
  const std::size_t at = FirstUnprintable(text, escape);
  if (at == std::string_view::npos) return;
  const std::size_t entry = std::count(text.begin(), text.begin() + at, '|');
  Refuse(path + ": " + (entry == 0 ? std::string("the header") : "entry " + std::to_string(entry)) +
         " holds " + escape + ", which a table cannot hold");
}

}  // namespace

std::string TableField(std::string_view field) {
  const bool quoted = field.find_first_of("\"\t\r\n") != std::string_view::npos ||
                      field.starts_with(' ') || field.ends_with(' ') || field.starts_with('#');
  if (!quoted) return std::string(field);
  std::string out = "\"";
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string TableOfText(std::string_view text, const std::string& path) {
  RefuseUnprintable(text, path);
  if (!text.starts_with(CalcHeaderStart)) RefuseShape(path, "it does not begin with T89:");
  std::vector<std::string_view> entries = Split(text, '|');
  const std::vector<std::string_view> languages =
      Split(entries[0].substr(CalcHeaderStart.size()), '\\');
  if (languages.size() != 2)
    RefuseShape(path, "the header names no two languages as HEAD\\TRANSLATION");
  for (std::string_view name : languages) CheckLanguage(name, path);
  // dioexport ends its text with a "|" that starts no entry; a header line
  // keeps it, so that the table packs into the same variable again.
  const bool trailingBar = entries.size() > 1 && entries.back().empty();
  if (trailingBar) entries.pop_back();

  std::string table =
      "#languages:" + std::string(languages[0]) + "," + std::string(languages[1]) + "\n";
  if (trailingBar) table += "#trailing bar:true\n";
  for (std::size_t n = 1; n < entries.size(); ++n) {
    const std::size_t colon = entries[n].find(':');
    if (colon == std::string_view::npos)
      RefuseShape(path, "entry " + std::to_string(n) + " has no \":\"");
    table += TableField(entries[n].substr(0, colon)) + "\t" +
             TableField(entries[n].substr(colon + 1)) + "\n";
  }
  return table;
}
