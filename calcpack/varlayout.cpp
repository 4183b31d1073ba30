#include "calcpack/varlayout.h"

#include <string_view>

#include "calcpack/refusal.h"

namespace {

constexpr std::size_t EntriesAt = 0x3A;
constexpr std::size_t TableAt = 0x3C;
constexpr std::size_t EntrySize = 16;
constexpr std::uint8_t FolderType = 0x1F;

// The signatures of the calculators' files; only the TI-89 family's are read.
constexpr std::string_view Signatures[] = {"**TI73**", "**TI82**", "**TI83**",
                                           "**TI83F*", "**TI85**", "**TI86**",
                                           "**TI89**", "**TI92**", "**TI92P*"};

std::size_t Little16At(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

std::size_t Little32At(const Bytes& b, std::size_t at) {
  return Little16At(b, at) | (Little16At(b, at + 2) << 16);
}

std::string PaddedAt(const Bytes& b, std::size_t at) {
  std::string s;
  for (std::size_t i = at; i < at + CalcNameMax && b[i] != 0; ++i) s.push_back(char(b[i]));
  return s;
}

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// The model the extension names, or empty when it names no variable file of
// the family: "89", "9x" or "v2", then a variable's letter; applications,
// backups, groups (groupreader.h) and the system are not variable files.
std::string_view ExtensionModel(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  const std::string ext = LowerAscii(path.substr(dot + 1));
  if (ext.size() != 3 || std::string_view("elmctsdaipfxyz").find(ext[2]) == std::string::npos)
    return {};
  const std::string_view family = std::string_view(ext).substr(0, 2);
  if (family == "89") return "TI89";
  if (family == "9x") return "TI92+";
  if (family == "v2") return "V200";
  return {};
}

[[noreturn]] void RefuseTruncated(const std::string& path, std::size_t has, std::size_t says,
                                  const char* what) {
  Refuse(path + " is truncated: " + std::to_string(has) + " bytes, where " + what + " needs " +
         std::to_string(says));
}

// A file of one variable: the bytes are all there that the header and the
// length word say.
void CheckSingleLength(const Bytes& file, const std::string& path) {
  constexpr std::size_t FileSizeAt = 0x4C, LengthWordAt = 0x56, ObjectAt = 0x58;
  const std::size_t has = file.size();
  if (has < ObjectAt) RefuseTruncated(path, has, ObjectAt + 2, "the smallest variable file");
  const std::size_t fileSize = Little32At(file, FileSizeAt);
  if (fileSize > has) RefuseTruncated(path, has, fileSize, "its header");
  const std::size_t length = (file[LengthWordAt] << 8) | file[LengthWordAt + 1];
  if (ObjectAt + length + 2 > has)
    RefuseTruncated(path, has, ObjectAt + length + 2, "its string's length word");
}

// The variable whose table entry is at `entry`: its data at the entry's
// offset, past four zero bytes.
LaidOutVariable VariableAt(const Bytes& file, std::size_t entry, const std::string& folder,
                           const std::string& path) {
  LaidOutVariable v;
  v.Folder = folder;
  v.Name = PaddedAt(file, entry + 4);
  v.Type = file[entry + 12];
  v.Attribute = file[entry + 13];
  const std::size_t at = Little32At(file, entry) + 4;
  if (at + 2 > file.size()) RefuseTruncated(path, file.size(), at + 2, "its table");
  const std::size_t length = (file[at] << 8) | file[at + 1];
  const std::size_t end = at + 2 + length;
  if (end + 2 > file.size())
    RefuseTruncated(path, file.size(), end + 2, "its string's length word");
  v.Data.assign(file.begin() + long(at), file.begin() + long(end));
  v.Stored = static_cast<std::uint16_t>(Little16At(file, end));
  return v;
}

}  // namespace

std::string VariableTypeName(std::uint8_t type) {
  switch (type) {
    case 0x00: return "EXPR";
    case 0x04: return "LIST";
    case 0x06: return "MAT";
    case 0x0A: return "DATA";
    case 0x0B: return "TEXT";
    case 0x0C: return "STR";
    case 0x0D: return "GDB";
    case 0x0E: return "FIG";
    case 0x10: return "PIC";
    case 0x12: return "PRGM";
    case 0x13: return "FUNC";
    case 0x14: return "MAC";
    case 0x1C: return "OTH";
    case 0x1F: return "DIR";
    case 0x21: return "ASM";
    default: return "";
  }
}

VariableFileLayout ReadVariableLayout(const Bytes& file, const std::string& path, bool named) {
  bool signed_ = false;
  const std::string_view head(reinterpret_cast<const char*>(file.data()),
                              file.size() < 8 ? file.size() : 8);
  for (std::string_view s : Signatures) signed_ = signed_ || head == s;
  if (!signed_) Refuse(path + " is not a calculator variable file (it has no TI file signature)");
  const std::string_view extension = ExtensionModel(path);
  const bool family = head == "**TI89**" || head == "**TI92P*";
  // A file read through a pipe has no extension of its own: its signature
  // alone tells its form.
  if ((named && extension.empty()) || !family)
    Refuse(path + " is not a variable file of the TI-89 family (.89s, .9xs, .v2s)");

  VariableFileLayout layout;
  // The TI-92 Plus and the Voyage 200 share a signature: the extension tells them.
  layout.Model = head == "**TI89**" ? "TI89" : extension == "V200" ? "V200" : "TI92+";
  if (file.size() < TableAt + 2 || Little16At(file, EntriesAt) == 1) CheckSingleLength(file, path);
  const std::size_t entries = Little16At(file, EntriesAt);
  const std::size_t tableEnd = TableAt + entries * EntrySize;
  if (tableEnd + 6 > file.size()) RefuseTruncated(path, file.size(), tableEnd + 6, "its table");
  std::string folder = PaddedAt(file, 0x0A);
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t entry = TableAt + i * EntrySize;
    if (file[entry + 12] == FolderType && entries > 1) folder = PaddedAt(file, entry + 4);
    else layout.Variables.push_back(VariableAt(file, entry, folder, path));
  }
  return layout;
}
