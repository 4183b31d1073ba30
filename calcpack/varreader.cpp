#include "calcpack/varreader.h"

#include <cstdio>

#include "calcformat/stringobject.h"
#include "calcpack/objectfile.h"
#include "calcpack/refusal.h"
#include "calcpack/safeprint.h"
#include "calcpack/textvar.h"
#include "calcpack/varlayout.h"

namespace {

// The longest file a string variable can make: its header, the length word,
// the longest object and the checksum.
constexpr std::size_t MaxFileLength = 0x58 + 0xFFFF + 2;

std::string Hex(unsigned value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, value);
  return buf;
}

// The variable's data: the length word, then the object, which holds at
// least its framing (a string's three bytes, a text's cursor and tag).
void CheckLengthWord(const Bytes& data, const std::string& what, const std::string& path) {
  const std::size_t n = data.size();
  if (n < 2 + 3 || static_cast<std::size_t>((data[0] << 8) | data[1]) != n - 2)
    Refuse(path + ": the " + what + "'s length word does not match its " + std::to_string(n) +
           " bytes");
}

}  // namespace

void CheckVariableObject(ReadVariable& v, const std::string& path, const std::string& inGroup) {
  const std::string shown = PrintableCalcName(v.Name);
  if (v.Type == TextTypeId) {
    v.Lines = TextObjectLines(v.Object, path + ": the text object" + inGroup);
    return;
  }
  if (v.Type != StringTypeId)
    Refuse(path + ": the variable " + shown + " is not a string or a text (type " + Hex(v.Type, 2) +
           (v.TypeName.empty() ? "" : " " + v.TypeName) + ")");
  const std::size_t n = v.Object.size();
  if (n < CalcFramingLength || v.Object[0] != CalcOpeningByte ||
      v.Object[n - 2] != CalcClosingByte || v.Object[n - 1] != CalcTypeByte)
    Refuse(path + ": the string object" + inGroup +
           " is damaged: it must begin with 0x00 and end with 0x00 0x2D");
}

ReadVariable ReadVariableFile(const std::string& given) {
  bool regular = false;
  const Bytes file = ReadInputFile(given, MaxFileLength, "a variable file", &regular);
  const std::string path = ShownPath(given);
  VariableFileLayout layout = ReadVariableLayout(file, path, regular);
  const std::size_t entries = layout.Variables.size();
  if (entries != 1)
    Refuse(path + " holds " + std::to_string(entries) + " variables; one string or text is shown");
  LaidOutVariable& e = layout.Variables[0];
  ReadVariable v;
  v.Model = layout.Model;
  v.Folder = e.Folder;
  v.Name = e.Name;
  v.Type = e.Type;
  v.Attribute = e.Attribute;
  v.TypeName = VariableTypeName(e.Type);
  v.Object = std::move(e.Data);
  v.Stored = e.Stored;
  if (v.Type == StringTypeId || v.Type == TextTypeId)
    CheckLengthWord(v.Object, v.Type == TextTypeId ? "text" : "string", path);
  std::uint32_t sum = 0;
  for (std::uint8_t b : v.Object) sum += b;
  v.Computed = static_cast<std::uint16_t>(sum & 0xFFFF);
  if (v.Object.size() >= 2) v.Object.erase(v.Object.begin(), v.Object.begin() + 2);
  CheckVariableObject(v, path, "");
  return v;
}
