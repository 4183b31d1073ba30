#include "calcpack/varreader.h"

#include <cstdio>

#include "calcpack/objectfile.h"
#include "calcpack/refusal.h"
#include "calcpack/safeprint.h"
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

// The variable's data: the length word, then a string object.
void CheckStringData(const Bytes& data, const std::string& path) {
  const std::size_t n = data.size();
  if (n < 5 || static_cast<std::size_t>((data[0] << 8) | data[1]) != n - 2)
    Refuse(path + ": the string's length word does not match its " + std::to_string(n) + " bytes");
  if (data[2] != 0x00 || data[n - 2] != 0x00 || data[n - 1] != 0x2D)
    Refuse(path + ": the string object is damaged: it must begin with 0x00 and end with 0x00 0x2D");
}

}  // namespace

ReadVariable ReadVariableFile(const std::string& given) {
  bool regular = false;
  const Bytes file = ReadInputFile(given, MaxFileLength, "a variable file", &regular);
  const std::string path = ShownPath(given);
  VariableFileLayout layout = ReadVariableLayout(file, path, regular);
  const std::size_t entries = layout.Variables.size();
  if (entries != 1)
    Refuse(path + " holds " + std::to_string(entries) + " variables; one string is shown");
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
  if (v.Type != StringTypeId)
    Refuse(path + ": the variable " + PrintableCalcName(v.Name) + " is not a string (type " +
           Hex(v.Type, 2) + (v.TypeName.empty() ? "" : " " + v.TypeName) + ")");
  CheckStringData(v.Object, path);
  std::uint32_t sum = 0;
  for (std::uint8_t b : v.Object) sum += b;
  v.Computed = static_cast<std::uint16_t>(sum & 0xFFFF);
  v.Object.erase(v.Object.begin(), v.Object.begin() + 2);
  return v;
}
