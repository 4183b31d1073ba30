#include "calcpack/groupreader.h"

#include <cstdio>

#include "calcpack/objectfile.h"
#include "calcpack/refusal.h"
#include "calcpack/safeprint.h"

namespace {

constexpr std::size_t EntriesAt = 0x3A;
constexpr std::size_t TableAt = 0x3C;
constexpr std::size_t TableEntryLength = 16;
constexpr std::uint8_t FolderTypeId = 0x1F;
// The longest group a text split in parts makes, with room for other files'
// folder entries.
constexpr std::size_t MaxGroupFileLength =
    TableAt + 6 + (2 * MaxSplitParts + 1) * (TableEntryLength + 8 + MaxObjectLength);

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::size_t Little16At(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

std::size_t Little32At(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::size_t>(b[at + 3]) << 24);
}

// A name field: up to 8 characters, ended by the first 0x00.
std::string NameAt(const Bytes& b, std::size_t at) {
  std::string name;
  for (std::size_t k = 0; k < 8 && b[at + k] != 0; ++k)
    name.push_back(static_cast<char>(b[at + k]));
  return name;
}

std::string Hex2(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", v);
  return buf;
}

[[noreturn]] void RefuseDamaged(const std::string& path, const std::string& what) {
  Refuse(path + " is not a whole group file: " + what);
}

// The model as libtifiles names it, from the signature and the extension.
std::string ModelOf(const Bytes& file, const std::string& path) {
  const std::string signature(file.begin(), file.begin() + 8);
  const std::string extension = LowerAscii(path.substr(path.size() - 4));
  if (signature == "**TI89**" && extension == ".89g") return "TI89";
  if (signature == "**TI92P*" && extension == ".9xg") return "TI92+";
  if (signature == "**TI92P*" && extension == ".v2g") return "V200";
  Refuse(path + " is not a group file of the TI-89 family (.89g, .9xg, .v2g)");
}

}  // namespace

bool IsGroupPath(std::string_view path) {
  if (path.size() < 4) return false;
  const std::string extension = LowerAscii(path.substr(path.size() - 4));
  return extension == ".89g" || extension == ".9xg" || extension == ".v2g";
}

std::vector<ReadVariable> ReadGroupFile(const std::string& path) {
  const Bytes file = ReadInputFile(path, MaxGroupFileLength, "a group file");
  const std::size_t has = file.size();
  if (has < TableAt + 6) RefuseDamaged(path, "it has " + std::to_string(has) + " bytes");
  const std::string model = ModelOf(file, path);
  const std::size_t entries = Little16At(file, EntriesAt);
  const std::size_t tableEnd = TableAt + TableEntryLength * entries;
  if (entries == 0 || tableEnd + 6 > has)
    RefuseDamaged(path, "its table of " + std::to_string(entries) + " entries does not fit");
  const std::size_t size = Little32At(file, tableEnd);
  if (size != has)
    RefuseDamaged(path, "it has " + std::to_string(has) + " bytes, where its header says " +
                            std::to_string(size));

  std::vector<ReadVariable> variables;
  std::string folder = NameAt(file, 0x0A);
  for (std::size_t at = TableAt; at < tableEnd; at += TableEntryLength) {
    const std::string name = NameAt(file, at + 4);
    const std::string shown = PrintableCalcName(name);
    const std::uint8_t type = file[at + 12];
    if (type == FolderTypeId) {
      folder = name;
      continue;
    }
    if (type != StringTypeId && type != TextTypeId)
      Refuse(path + ": the variable " + shown + " is not a string or a text (type " + Hex2(type) +
             ")");
    const bool text = type == TextTypeId;
    const std::size_t data = Little32At(file, at);
    if (data > has || has - data < 4 + 2 + 3 + 2)
      RefuseDamaged(path, "the data of " + shown + " lies outside it");
    const std::size_t length = (file[data + 4] << 8) | file[data + 5];
    const std::size_t objectAt = data + 6;
    if (length < 3 || objectAt + length + 2 > has)
      RefuseDamaged(path, (text ? "the text " : "the string ") + shown + " is cut short");
    ReadVariable v;
    v.Model = model;
    v.Folder = folder;
    v.Name = name;
    v.Type = type;
    v.Attribute = file[at + 13];
    v.TypeName = text ? "TEXT" : "STR";
    v.Object.assign(file.begin() + static_cast<std::ptrdiff_t>(objectAt),
                    file.begin() + static_cast<std::ptrdiff_t>(objectAt + length));
    CheckVariableObject(v, path, " " + shown);
    v.Stored = static_cast<std::uint16_t>(Little16At(file, objectAt + length));
    v.Computed = ObjectChecksum(v.Object);
    variables.push_back(std::move(v));
  }
  if (variables.empty()) RefuseDamaged(path, "it holds no variable");
  return variables;
}
