#include "calcpack/split.h"

#include <algorithm>

#include "calcformat/calcchars.h"
#include "calcformat/stringobject.h"
#include "calcpack/refusal.h"

namespace {

// How an entry is named when it is refused: its number and its head, as the
// calculator shows it.
std::string EntryName(std::size_t number, const std::uint8_t* at, std::size_t length) {
  const std::uint8_t* end = at + length;
  const std::uint8_t* head = at + 1;
  const std::uint8_t* headEnd = std::find(head, end, CalcHeadEnd);
  return "entry " + std::to_string(number) + " (\"" +
         CalcTextAsUtf8(std::string_view(reinterpret_cast<const char*>(head),
                                         static_cast<std::size_t>(headEnd - head))) +
         "\")";
}

}  // namespace

std::vector<Bytes> SplitObject(const Bytes& object, const std::string& path) {
  const auto* text = object.data() + 1;
  const std::size_t textLength = object.size() - CalcFramingLength;
  const auto* textEnd = text + textLength;
  const auto* headerEnd = std::find(text, textEnd, CalcEntryBar);
  const std::size_t header = static_cast<std::size_t>(headerEnd - text);

  if (CalcFramingLength + header > MaxObjectLength)
    Refuse(path + ": the header before the first entry takes " + std::to_string(header) +
           " bytes, past the " + std::to_string(MaxObjectLength) +
           " bytes a calculator string holds; nothing written");

  std::vector<Bytes> parts;
  auto startPart = [&] {
    parts.emplace_back();
    parts.back().reserve(MaxObjectLength);
    parts.back().push_back(object[0]);
    parts.back().insert(parts.back().end(), text, headerEnd);
  };
  startPart();
  std::size_t number = 0;
  bool partHasEntry = false;
  for (const auto* entry = headerEnd; entry < textEnd;) {
    const auto* next = std::find(entry + 1, textEnd, CalcEntryBar);
    const std::size_t length = static_cast<std::size_t>(next - entry);
    ++number;
    if (CalcFramingLength + header + length > MaxObjectLength)
      Refuse(path + ": " + EntryName(number, entry, length) + " takes " + std::to_string(length) +
             " bytes, which with the header pass the " + std::to_string(MaxObjectLength) +
             " bytes a calculator string holds; nothing written");
    if (partHasEntry && parts.back().size() + length + 2 > MaxObjectLength) {
      if (parts.size() == MaxSplitParts)
        Refuse(path + ": the text needs more than " + std::to_string(MaxSplitParts) +
               " calculator strings; nothing written");
      startPart();
    }
    parts.back().insert(parts.back().end(), entry, next);
    partHasEntry = true;
    entry = next;
  }
  for (Bytes& part : parts) part.insert(part.end(), object.end() - 2, object.end());
  return parts;
}
