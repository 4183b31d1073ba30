#include "calcpack/show.h"

#include <cstdio>
#include <ostream>

#include "calcpack/calcchars.h"
#include "calcpack/refusal.h"
#include "calcpack/safeprint.h"
#include "calcpack/tableform.h"
#include "calcpack/varreader.h"

namespace {

std::string Hex4(std::uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(v));
  return buf;
}

}  // namespace

void ShowVariableFile(const std::string& path, bool table, std::ostream& out) {
  const ReadVariable v = ReadVariableFile(path);
  // The object is 0x00, the text, 0x00, 0x2D; the calculator shows the text
  // up to its first 0x00.
  const std::string_view framed(reinterpret_cast<const char*>(v.Object.data()), v.Object.size());
  const std::string_view calcText = framed.substr(1, framed.size() - 3);
  const std::string text = CalcTextAsUtf8(calcText.substr(0, calcText.find('\0')));
  const bool right = v.Stored == v.Computed;
  if (table) {
    out << TableOfText(text, path);
  } else {
    out << "model: " << v.Model << "\n"
        << "folder: " << PrintableCalcName(v.Folder) << "\n"
        << "variable: " << PrintableCalcName(v.Name) << "\n"
        << "type: string (" << v.TypeName << ")\n"
        << "text length: " << calcText.size() << " bytes\n"
        << "checksum: " << Hex4(v.Stored) << (right ? " (right)" : " (wrong)") << "\n"
        << PrintableText(text, LineBreaks::Kept) << "\n";
  }
  if (!right)
    Refuse(path + ": checksum: wrong (stored " + Hex4(v.Stored) + ", computed " + Hex4(v.Computed) +
           ")");
}
