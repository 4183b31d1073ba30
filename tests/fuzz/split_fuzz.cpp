// A long text split into parts, on any text: every part is a whole string of
// at most 65518 bytes that starts with the text's header, the parts' entries
// are the text's own in order, each part is as full as it goes, and the group
// file of the parts reads back as exactly those parts; a refusal comes only
// for a header or an entry too long for one string, or for too many parts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "calcformat/calcname.h"
#include "calcpack/groupfile.h"
#include "calcpack/groupreader.h"
#include "calcpack/refusal.h"
#include "calcpack/split.h"
#include "scratch.h"

namespace {

constexpr std::size_t MaxObject = 65518;

std::string TextOf(const Bytes& object) {
  return std::string(object.begin() + 1, object.end() - 2);
}

// The text's header (before its first "|") and its entries, "|" included.
std::vector<std::string> EntriesOf(const std::string& text, std::string& header) {
  std::size_t at = text.find('|');
  header = text.substr(0, at);
  std::vector<std::string> entries;
  while (at != std::string::npos) {
    const std::size_t next = text.find('|', at + 1);
    entries.push_back(text.substr(at, next == std::string::npos ? next : next - at));
    at = next;
  }
  return entries;
}

}  // namespace

// Input: one byte, how many times the rest is repeated less one, then the
// text (a 0x00 in it becomes 0x01, as no string holds one).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string piece(reinterpret_cast<const char*>(data + 1), size - 1);
  for (char& c : piece)
    if (c == '\0') c = '\x01';
  std::string text;
  for (unsigned k = 0; k <= data[0]; ++k) text += piece;
  Bytes object{0x00};
  object.insert(object.end(), text.begin(), text.end());
  object.push_back(0x00);
  object.push_back(0x2D);

  std::string header;
  const std::vector<std::string> entries = EntriesOf(text, header);
  bool tooLong = header.size() + 3 > MaxObject;
  for (const std::string& e : entries)
    tooLong = tooLong || header.size() + e.size() + 3 > MaxObject;
  std::vector<Bytes> parts;
  try {
    parts = SplitObject(object, "t.dat");
  } catch (const PackRefusal& refusal) {
    if (!tooLong && refusal.Message.find("more than 99") == std::string::npos) std::abort();
    return 0;
  }
  if (tooLong || parts.empty() || parts.size() > MaxSplitParts) std::abort();

  std::vector<std::string> joined;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const Bytes& part = parts[k];
    if (part.size() > MaxObject || part.size() < 3 || part[0] != 0x00 ||
        part[part.size() - 2] != 0x00 || part.back() != 0x2D)
      std::abort();
    std::string partHeader;
    const std::vector<std::string> partEntries = EntriesOf(TextOf(part), partHeader);
    if (partHeader != header || (partEntries.empty() && !entries.empty())) std::abort();
    if (k + 1 < parts.size()) {
      std::string next;
      if (part.size() + EntriesOf(TextOf(parts[k + 1]), next)[0].size() <= MaxObject) std::abort();
    }
    joined.insert(joined.end(), partEntries.begin(), partEntries.end());
  }
  if (joined != entries) std::abort();

  if (parts.size() >= 2) {
    std::vector<GroupVariable> variables;
    for (std::size_t k = 0; k < parts.size(); ++k)
      variables.push_back(GroupVariable{CalcPartName("words", k + 1), parts[k]});
    const Bytes group = BuildGroupFile(variables, "main", CalcForm::Ti89, 3);
    const std::string path = ScratchWrite("t.89g", std::string(group.begin(), group.end()));
    const std::vector<ReadVariable> read = ReadGroupFile(path);
    if (read.size() != parts.size()) std::abort();
    for (std::size_t k = 0; k < parts.size(); ++k)
      if (read[k].Object != parts[k] || read[k].Name != variables[k].Name ||
          read[k].Folder != "main" || read[k].Stored != read[k].Computed)
        std::abort();
  }
  return 0;
}
