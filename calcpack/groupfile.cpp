#include "calcpack/groupfile.h"

#include <cassert>

namespace {

constexpr std::uint8_t FolderTypeId = 0x1F;
constexpr std::size_t TableAt = 0x3C;
constexpr std::size_t TableEntryLength = 16;
// Around each object: the four zero bytes, the length word, the checksum.
constexpr std::size_t DataOverhead = 4 + 2 + 2;

}  // namespace

Bytes BuildGroupFile(const std::vector<GroupVariable>& variables, std::string_view folder,
                     CalcForm form, std::uint8_t attribute) {
  assert(variables.size() >= 2 && variables.size() <= MaxSplitParts);
  assert(!folder.empty() && folder.size() <= CalcNameMax);
  const std::size_t entries = variables.size() + 1;
  const std::size_t dataAt = TableAt + TableEntryLength * entries + 4 + 2;
  std::size_t size = dataAt;
  for (const GroupVariable& v : variables) size += DataOverhead + v.Object.size();

  Bytes out;
  out.reserve(size);
  PutFileHeader(out, folder, form, variables[0].Type);
  PutLittle16(out, static_cast<std::uint16_t>(entries));
  // The folder's entry: where its first variable's data starts, and how many
  // variables it holds.
  PutLittle32(out, static_cast<std::uint32_t>(dataAt));
  PutPadded(out, folder, CalcNameMax);
  out.push_back(FolderTypeId);
  out.push_back(0x00);
  PutLittle16(out, static_cast<std::uint16_t>(variables.size()));
  std::size_t at = dataAt;
  for (const GroupVariable& v : variables) {
    assert(!v.Name.empty() && v.Name.size() <= CalcNameMax);
    assert(v.Object.size() <= MaxObjectLength);
    PutLittle32(out, static_cast<std::uint32_t>(at));
    PutPadded(out, v.Name, CalcNameMax);
    out.push_back(v.Type);
    out.push_back(attribute);
    PutLittle16(out, 0);
    at += DataOverhead + v.Object.size();
  }
  PutLittle32(out, static_cast<std::uint32_t>(size));
  out.push_back(0xA5);
  out.push_back(0x5A);
  assert(out.size() == dataAt);
  for (const GroupVariable& v : variables) PutVariableData(out, v.Object);

  assert(out.size() == size);
  return out;
}
