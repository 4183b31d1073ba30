#include "pairlists/tableheader.h"

#include <cctype>
#include <charconv>

#include "calcformat/calclength.h"
#include "cmdline/quoting.h"

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The end of the line that begins at `at`: the offset of its CR or LF.
std::size_t LineEnd(std::string_view text, std::size_t at) {
  std::size_t end = text.find_first_of("\r\n", at);
  return end == std::string_view::npos ? text.size() : end;
}

// The offset just past the line end at `end`.
std::size_t NextLine(std::string_view text, std::size_t end) {
  if (end < text.size() && text[end] == '\r') {
    ++end;
    if (end < text.size() && text[end] == '\n') ++end;
  } else if (end < text.size()) {
    ++end;  // an LF
  }
  return end;
}

bool IsHeaderLine(std::string_view line) {
  return line.starts_with('#') && line.find(':') != std::string_view::npos;
}

bool TrueOrFalse(const std::string& key, std::string_view value, std::size_t line,
                 TableRefusals& refusals) {
  const std::string v = Lower(value);
  if (v != "true" && v != "false")
    RefuseTable(refusals, line,
                "the " + key + " line must say true or false, not " + QuotedName(value));
  return v == "true";
}

int ColumnNumber(std::string_view value, std::size_t line, TableRefusals& refusals) {
  int n = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (error != std::errc() || end != value.data() + value.size() || n < 1)
    RefuseTable(refusals, line,
                "a column number must be a whole number from 1 up, not " + QuotedName(value));
  return n;
}

void TakeLanguages(TableHeader& header, std::string_view value, std::size_t line,
                   TableRefusals& refusals) {
  const std::size_t comma = value.find(',');
  std::string_view head = comma == std::string_view::npos ? "" : TrimBlanks(value.substr(0, comma));
  std::string_view translation =
      comma == std::string_view::npos ? "" : TrimBlanks(value.substr(comma + 1));
  // A second comma would put a third name into the translation's, which the
  // calculator text's header could not give back as two.
  if (head.empty() || translation.empty() || translation.find(',') != std::string_view::npos)
    RefuseTable(refusals, line, "the languages line must name two languages: HEAD,TRANSLATION");
  if (const std::string problem = LanguagesProblem(head, translation); !problem.empty())
    RefuseTable(refusals, line, problem);
  header.HeadLanguage = head;
  header.TranslationLanguage = translation;
}

void TakeHeaderLine(TableHeader& header, std::string_view line, std::size_t lineNumber,
                    TableRefusals& refusals) {
  const std::size_t colon = line.find(':');
  const std::string key = Lower(TrimBlanks(line.substr(1, colon - 1)));
  const std::string_view value = TrimBlanks(line.substr(colon + 1));
  if (key == "separator") {
    // A tab or a blank written as itself is all the value there is.
    const std::string_view raw = line.substr(colon + 1);
    header.Separator = SeparatorNamed(raw.size() == 1 ? raw : value);
    if (header.Separator.empty())
      RefuseTable(
          refusals, lineNumber,
          "unknown separator " + QuotedName(value) + "; use Tab, Comma, Semicolon, Pipe or Space");
  } else if (key == "html") {
    header.Html = TrueOrFalse(key, value, lineNumber, refusals);
  } else if (key == "trailing bar") {
    header.TrailingBar = TrueOrFalse(key, value, lineNumber, refusals);
  } else if (key == "notetype column" || key == "deck column" || key == "tags column" ||
             key == "guid column") {
    header.OtherColumns.push_back(ColumnNumber(value, lineNumber, refusals));
  } else if (key == "languages") {
    TakeLanguages(header, value, lineNumber, refusals);
  }
}

}  // namespace

std::string SeparatorNamed(std::string_view name) {
  const struct {
    const char* Name;
    const char* Separator;
  } names[] = {{"tab", "\t"}, {"comma", ","}, {"semicolon", ";"}, {"pipe", "|"}, {"space", " "}};
  const std::string lower = Lower(name);
  for (const auto& n : names)
    if (lower == n.Name) return n.Separator;
  if (name.size() == 1 && std::string_view("\t,;| ").find(name[0]) != std::string_view::npos)
    return std::string(name);
  return {};
}

std::string LanguagesProblem(std::string_view head, std::string_view translation) {
  if ((std::string(head) + std::string(translation)).find_first_of("\\|:") != std::string::npos)
    return "a language name may not hold \"\\\", \"|\" or \":\"";
  // "T89:", the two names and the backslash between them make a header of
  // at most 255 of the calculator's bytes.
  if (CalcTextLength(head) + CalcTextLength(translation) > 250)
    return "the two language names are longer than 250 of the calculator's bytes together";
  return {};
}

TableHeader ReadTableHeader(std::string_view text, TableRefusals& refusals) {
  TableHeader header;
  std::size_t at = 0, line = 1;
  while (at < text.size()) {
    const std::size_t end = LineEnd(text, at);
    const std::string_view content = text.substr(at, end - at);
    if (!IsHeaderLine(content)) break;
    header.Present = true;
    TakeHeaderLine(header, content, line, refusals);
    at = NextLine(text, end);
    ++line;
  }
  header.CardsAt = at;
  header.CardsLine = line;
  return header;
}
