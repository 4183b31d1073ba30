#include "calcpack/textlines.h"

#include <algorithm>

#include "calcformat/stringobject.h"
#include "calcpack/refusal.h"

namespace {

constexpr std::string_view Shown = " : ";  // between head and translation
// The string object's marks as the text's characters.
constexpr char EntryBar = static_cast<char>(CalcEntryBar);
constexpr char HeadEnd = static_cast<char>(CalcHeadEnd);
constexpr char LanguageBar = '\\';
constexpr char LineEnd = '\r';  // 0x0D, the calculator's own as ours

// A translation with a blank after each comma that no blank follows (and
// that does not end it): "friend,boyfriend" reads "friend, boyfriend".
std::string SpacedList(std::string_view list) {
  std::string out;
  out.reserve(list.size() + std::count(list.begin(), list.end(), ','));
  for (std::size_t k = 0; k < list.size(); ++k) {
    out += list[k];
    if (list[k] == ',' && k + 1 < list.size() && list[k + 1] != ' ') out += ' ';
  }
  return out;
}

// SpacedList undone for every text it can give: the blank after a comma
// goes where exactly one blank stands between the comma and another
// character. Two blanks, or one at the end, were there before.
std::string UnspacedList(std::string_view list) {
  std::string out;
  out.reserve(list.size());
  for (std::size_t k = 0; k < list.size(); ++k) {
    out += list[k];
    if (list[k] == ',' && k + 2 < list.size() && list[k + 1] == ' ' && list[k + 2] != ' ') ++k;
  }
  return out;
}

void RefuseLineEnd(std::string_view text, const std::string& path) {
  const std::size_t at = text.find(LineEnd);
  if (at == std::string_view::npos) return;
  const std::size_t entry = std::count(text.begin(), text.begin() + at, EntryBar);
  Refuse(path + ": " + (entry == 0 ? std::string("the header") : "entry " + std::to_string(entry)) +
         " holds the byte 0x0D, a line end, which would cut its line in a text variable; "
         "nothing written");
}

}  // namespace

std::vector<std::string> WordListLines(const Bytes& stringObject, const std::string& path) {
  // The text between the opening byte and the closing and type bytes.
  const std::string_view text(reinterpret_cast<const char*>(stringObject.data()) + 1,
                              stringObject.size() - 3);
  RefuseLineEnd(text, path);
  std::size_t bar = text.find(EntryBar);
  std::string_view header = text.substr(0, bar);
  if (header.starts_with(CalcHeaderStart)) header.remove_prefix(CalcHeaderStart.size());
  std::vector<std::string> lines(1);
  for (char c : header)
    if (c == LanguageBar) lines[0] += Shown;
    else lines[0] += c;

  while (bar != std::string_view::npos) {
    const std::size_t next = text.find(EntryBar, bar + 1);
    const std::string_view entry =
        text.substr(bar + 1, next == std::string_view::npos ? next : next - bar - 1);
    bar = next;
    if (entry.empty() && bar == std::string_view::npos) break;  // a last "|"
    const std::size_t colon = entry.find(HeadEnd);
    if (colon == std::string_view::npos) lines.emplace_back(entry);
    else
      lines.push_back(std::string(entry.substr(0, colon))
                          .append(Shown)
                          .append(SpacedList(entry.substr(colon + 1))));
  }
  return lines;
}

std::string WordListTextOfLines(const std::vector<std::string>& lines) {
  std::string text(CalcHeaderStart);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = lines[n];
    if (n > 0) text += EntryBar;
    const std::size_t shown = line.find(Shown);
    if (shown == std::string_view::npos) {
      text += line;
      continue;
    }
    text += line.substr(0, shown);
    text += n == 0 ? LanguageBar : HeadEnd;
    const std::string_view rest = line.substr(shown + Shown.size());
    text += n == 0 ? std::string(rest) : UnspacedList(rest);
  }
  // A last "|" makes no line: an empty last line is an empty entry before one.
  if (lines.size() > 1 && lines.back().empty()) text += EntryBar;
  return text;
}
