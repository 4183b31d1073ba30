#include "pairlists/givenlists.h"

#include <algorithm>

#include "calcformat/calclength.h"
#include "pairlists/cardcheck.h"
#include "pairlists/unwrittenchars.h"
#include "platform/base/codepage.h"
#include "platform/base/runtime.h"
#include "platform/base/windows1252.h"

namespace {

constexpr char CR = '\r', LF = '\n', CtrlZ = '\x1a';

// The line as UTF-8: the list's own bytes, or its single-byte set decoded.
std::string AsUtf8(std::string_view line, CalcCharset set) {
  switch (set) {
    case CalcCharset::Cp437: return Cp437ToUtf8(line);
    case CalcCharset::Windows1252: return Windows1252ToUtf8(line);
    case CalcCharset::Utf8:
    case CalcCharset::Auto:
    case CalcCharset::Raw: break;
  }
  return std::string(line);
}

// The bytes of the line's longest start that one field holds. In a
// single-byte set each byte is one character, which takes the calculator's
// bytes its UTF-8 form takes there (one, or the length of a near form); a
// raw byte is one byte there.
std::size_t FieldFit(std::string_view line, CalcCharset set) {
  if (set == CalcCharset::Raw) return std::min(line.size(), CalcFieldMax);
  if (set == CalcCharset::Utf8 || set == CalcCharset::Auto)
    return CalcTextFitting(line, CalcFieldMax);
  std::size_t length = 0;
  for (std::size_t k = 0; k < line.size(); ++k) {
    const std::size_t n = static_cast<unsigned char>(line[k]) < 0x80
                              ? 1
                              : CalcTextLength(AsUtf8(line.substr(k, 1), set));
    if (length + n > CalcFieldMax) return k;
    length += n;
  }
  return line.size();
}

}  // namespace

GivenLines SplitGivenList(std::string_view bytes, CalcCharset set, std::string_view file,
                          bool strict) {
  GivenLines list;
  list.File = file;
  list.Set = set;
  std::size_t cut = 0, firstCut = 0;
  for (std::size_t at = 0; at < bytes.size() && bytes[at] != CtrlZ;) {
    std::size_t end = at;
    while (end < bytes.size() && bytes[end] != CR && bytes[end] != LF && bytes[end] != CtrlZ) ++end;
    std::string_view line = bytes.substr(at, end - at);
    // No character takes more than twice its bytes on the calculator (a
    // near form of two letters for one byte of Windows-1252): only a line
    // that could pass a field is counted.
    if (line.size() > CalcFieldMax / 2) {
      const std::size_t fit = FieldFit(line, set);
      if (fit < line.size()) {
        if (cut++ == 0) firstCut = list.Lines.size() + 1;
        line = line.substr(0, fit);
      }
    }
    list.Lines.push_back(line);
    // Past the line end: CR LF, CR or LF; never past a Ctrl-Z.
    at = end;
    if (at < bytes.size() && bytes[at] == CR) {
      ++at;
      if (at < bytes.size() && bytes[at] == LF) ++at;
    } else if (at < bytes.size() && bytes[at] == LF) {
      ++at;
    }
  }
  if (cut == 0) return list;
  const std::string field =
      " the " + std::to_string(CalcFieldMax) + " bytes a field holds on the calculator";
  if (strict) {
    ErrorWrite("pairlists: " + std::string(file) + ":" + std::to_string(firstCut) +
               ": the line is longer than" + field + "; nothing was written (--strict)\n");
    EndProgram(1);
  }
  ErrorWrite("pairlists: " + std::string(file) + ": " + std::to_string(cut) + " line" +
             (cut == 1 ? "" : "s") + " cut at" + field + "; the first: line " +
             std::to_string(firstCut) + "\n");
  return list;
}

bool SayListChars(const GivenLines& list, std::string_view header, bool strict) {
  // Raw bytes are all the calculator's own: none is lacking.
  if (list.Set == CalcCharset::Raw) return false;
  // The lines as the cards of a deck, each a head alone.
  struct ListText {
    struct Line {
      std::string Head, Translation;
    };
    std::string Header;
    std::vector<Line> Cards;
  } text;
  text.Header = std::string(header);
  // Only the lines above ASCII are looked at; the others hold nothing lacking.
  std::vector<std::size_t> numbers;
  for (std::size_t k = 0; k < list.Lines.size(); ++k) {
    const std::string_view line = list.Lines[k];
    bool high = false;
    for (char c : line) high = high || static_cast<unsigned char>(c) >= 0x80;
    if (!high) continue;
    text.Cards.push_back({AsUtf8(line, list.Set), {}});
    numbers.push_back(k + 1);
  }
  return SayUnwrittenChars(text, list.File, strict, [&](std::size_t card) {
    return "line " + std::to_string(numbers[card]);
  });
}
