#include "calcpack/show.h"

#include <cstdio>
#include <ostream>
#include <vector>

#include "calcformat/calcchars.h"
#include "calcpack/groupreader.h"
#include "calcpack/objectfile.h"
#include "calcpack/refusal.h"
#include "calcpack/safeprint.h"
#include "calcpack/tableform.h"
#include "calcpack/textlines.h"
#include "calcpack/varreader.h"

namespace {

std::string Hex4(std::uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(v));
  return buf;
}

}  // namespace

namespace {

bool IsText(const ReadVariable& v) { return v.Type == TextTypeId; }

// A text's lines, in UTF-8.
std::vector<std::string> ShownLines(const ReadVariable& v) {
  std::vector<std::string> lines;
  for (const std::string& line : v.Lines) lines.push_back(CalcTextAsUtf8(line));
  return lines;
}

// The text the calculator shows for a string object (0x00, the text, 0x00,
// 0x2D): up to the text's first 0x00, in UTF-8. For a text, the word list's
// text its lines stand for.
std::string ShownText(const ReadVariable& v) {
  if (IsText(v)) return WordListTextOfLines(ShownLines(v));
  const std::string_view framed(reinterpret_cast<const char*>(v.Object.data()), v.Object.size());
  const std::string_view calcText = framed.substr(1, framed.size() - 3);
  return CalcTextAsUtf8(calcText.substr(0, calcText.find('\0')));
}

// What --show prints of the variable's text: a string's as the calculator
// shows it, a text's line by line, each kept on its own line of the report.
std::string ShownBody(const ReadVariable& v) {
  if (!IsText(v)) return PrintableText(ShownText(v), LineBreaks::Kept);
  std::string body;
  for (const std::string& line : ShownLines(v))
    body += (body.empty() ? "" : "\n") + PrintableText(line, LineBreaks::Escaped);
  return body;
}

// The parts of a split text as one: the first part whole, then the entries
// of every other part, whose header is the same.
std::string JoinedText(const std::vector<ReadVariable>& parts) {
  std::string text;
  for (const ReadVariable& v : parts) {
    const std::string part = ShownText(v);
    if (text.empty()) text = part;
    else if (const std::size_t bar = part.find('|'); bar != std::string::npos)
      text += part.substr(bar);
  }
  return text;
}

}  // namespace

void ShowVariableFile(const std::string& path, bool table, std::ostream& out) {
  const std::vector<ReadVariable> variables =
      IsGroupPath(path) ? ReadGroupFile(path) : std::vector<ReadVariable>{ReadVariableFile(path)};
  const std::string shown = ShownPath(path);
  if (table) out << TableOfText(JoinedText(variables), shown);
  for (std::size_t k = 0; k < variables.size() && !table; ++k) {
    const ReadVariable& v = variables[k];
    if (variables.size() > 1)
      out << (k == 0 ? "" : "\n") << "part " << k + 1 << " of " << variables.size() << "\n";
    out << "model: " << v.Model << "\n"
        << "folder: " << PrintableCalcName(v.Folder) << "\n"
        << "variable: " << PrintableCalcName(v.Name) << "\n"
        << "type: " << (IsText(v) ? "text (" : "string (") << v.TypeName << ")\n";
    if (IsText(v)) out << "lines: " << v.Lines.size() << "\n";
    out << "text length: " << v.Object.size() - 3 << " bytes\n"
        << "checksum: " << Hex4(v.Stored) << (v.Stored == v.Computed ? " (right)" : " (wrong)")
        << "\n"
        << ShownBody(v) << "\n";
  }
  for (const ReadVariable& v : variables)
    if (v.Stored != v.Computed)
      Refuse(shown + ": checksum" +
             (variables.size() > 1 ? " of " + PrintableCalcName(v.Name) : std::string()) +
             ": wrong (stored " + Hex4(v.Stored) + ", computed " + Hex4(v.Computed) + ")");
}
