#include "calcpack/textvar.h"

#include <algorithm>
#include <cassert>

#include "calcpack/refusal.h"

namespace {

constexpr std::uint8_t PlainLine = 0x20;
constexpr std::uint8_t LineBreak = 0x0D;
constexpr std::uint8_t TextEnd = 0x00;
constexpr std::uint8_t TextTag = 0xE0;
constexpr std::uint16_t CursorAtTop = 1;
// The cursor offset and the tag around the lines.
constexpr std::size_t TextFraming = 3;
// A line's command byte and its end.
constexpr std::size_t LineFraming = 2;

// The object of the header line followed by the lines from begin to end.
Bytes TextObject(const std::string& header, const std::string* begin, const std::string* end) {
  Bytes out;
  std::size_t length = TextFraming + LineFraming + header.size();
  for (const std::string* line = begin; line != end; ++line) length += LineFraming + line->size();
  assert(length <= MaxObjectLength);
  out.reserve(length);
  out.push_back(static_cast<std::uint8_t>(CursorAtTop >> 8));
  out.push_back(static_cast<std::uint8_t>(CursorAtTop & 0xFF));
  auto put = [&](const std::string& line, bool last) {
    assert(line.find_first_of(std::string{'\r', '\0'}) == std::string::npos);
    out.push_back(PlainLine);
    out.insert(out.end(), line.begin(), line.end());
    out.push_back(last ? TextEnd : LineBreak);
  };
  put(header, begin == end);
  for (const std::string* line = begin; line != end; ++line) put(*line, line + 1 == end);
  out.push_back(TextTag);
  assert(out.size() == length);
  return out;
}

[[noreturn]] void RefuseDamaged(const std::string& where, const std::string& why) {
  Refuse(where + " is damaged: " + why);
}

}  // namespace

std::size_t TextObjectLength(const std::vector<std::string>& lines) {
  std::size_t length = TextFraming;
  for (const std::string& line : lines) length += LineFraming + line.size();
  return length;
}

void CheckTextLength(std::size_t length, const std::string& path) {
  if (length <= MaxObjectLength) return;
  Refuse(path + " takes " + std::to_string(length) + " bytes as a text variable, past the " +
         std::to_string(MaxObjectLength) +
         " bytes one can hold; --split writes it as several texts and a group file");
}

Bytes BuildTextObject(const std::vector<std::string>& lines) {
  if (lines.empty()) return {CursorAtTop >> 8, CursorAtTop & 0xFF, TextTag};
  return TextObject(lines[0], lines.data() + 1, lines.data() + lines.size());
}

std::vector<Bytes> SplitTextLines(const std::vector<std::string>& lines, const std::string& path) {
  assert(!lines.empty());
  const std::string& header = lines[0];
  const std::size_t headed = TextFraming + LineFraming + header.size();
  if (headed > MaxObjectLength)
    Refuse(path + ": the header line takes " + std::to_string(header.size()) +
           " bytes, past what a text variable holds beside it; nothing written");

  // Each part: the header, then as many whole lines as fit.
  std::vector<Bytes> parts;
  const std::string* begin = lines.data() + 1;
  const std::string* const end = lines.data() + lines.size();
  std::size_t length = headed;
  for (const std::string* line = begin; line != end; ++line) {
    const std::size_t adds = LineFraming + line->size();
    if (headed + adds > MaxObjectLength)
      Refuse(path + ": line " + std::to_string(line - lines.data() + 1) + " takes " +
             std::to_string(line->size()) + " bytes, which with the header pass the " +
             std::to_string(MaxObjectLength) + " bytes a text variable holds; nothing written");
    if (line != begin && length + adds > MaxObjectLength) {
      if (parts.size() + 1 == MaxSplitParts)
        Refuse(path + ": the text needs more than " + std::to_string(MaxSplitParts) +
               " calculator text variables; nothing written");
      parts.push_back(TextObject(header, begin, line));
      begin = line;
      length = headed;
    }
    length += adds;
  }
  parts.push_back(TextObject(header, begin, end));
  return parts;
}

std::vector<std::string> TextObjectLines(const Bytes& object, const std::string& where) {
  const std::size_t n = object.size();
  if (n < TextFraming)
    RefuseDamaged(where, std::to_string(n) + " bytes, where the cursor and the tag take 3");
  if (object[n - 1] != TextTag) RefuseDamaged(where, "it does not end with the tag 0xE0");
  std::vector<std::string> lines;
  const auto* at = object.data() + 2;
  const auto* const end = object.data() + n - 1;
  bool ended = false;
  while (at < end && !ended) {
    // The file library ends a text whose last line has its line break so:
    // 0x00 where the next line's command byte would be.
    if (*at == TextEnd && at + 1 == end) break;
    const auto* text = at + 1;  // past the command byte
    const auto* stop =
        std::find_if(text, end, [](std::uint8_t b) { return b == LineBreak || b == TextEnd; });
    if (stop == end) RefuseDamaged(where, "its last line is not ended by 0x00");
    lines.emplace_back(text, stop);
    at = stop + 1;
    ended = *stop == TextEnd;
    if (ended && at != end)
      RefuseDamaged(where, std::to_string(end - at) + " bytes follow the end of its last line");
  }
  if (at == end && !ended && !lines.empty())
    RefuseDamaged(where, "its last line is not ended by 0x00");
  return lines;
}
