#include "calcpack/charset.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include "calcformat/calcchars.h"
#include "calcformat/calclength.h"
#include "calcpack/refusal.h"
#include "cmdline/quoting.h"
#include "platform/base/codepage.h"
#include "platform/base/windows1252.h"

namespace {

// The text lies between the opening 0x00 and the closing 0x00 0x2D.
constexpr std::size_t TextStart = 1;
std::size_t TextEnd(const Bytes& object) { return object.size() - 2; }

// The first offset from `at` (before `end`) of a byte above 0x7F, or end.
std::size_t AsciiRunEnd(const Bytes& b, std::size_t at, std::size_t end) {
  return ::AsciiRunEnd(std::string_view(reinterpret_cast<const char*>(b.data()), end), at);
}

// The length of the UTF-8 sequence at `at` (before `end`) and its code point,
// or 0 when the bytes there are not valid UTF-8.
std::size_t DecodeUtf8(const Bytes& b, std::size_t at, std::size_t end, char32_t& cp) {
  return ::DecodeUtf8(std::string_view(reinterpret_cast<const char*>(b.data()) + at, end - at), cp);
}

std::string HexByte(std::uint8_t b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X", b);
  return buf;
}

std::string CodePointName(char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

void CountNearForm(std::vector<NearFormUse>& uses, char32_t cp) {
  for (NearFormUse& use : uses)
    if (use.CodePoint == cp) {
      ++use.Count;
      return;
    }
  uses.push_back(NearFormUse{cp, 1});
}

}  // namespace

std::string_view CharsetDescription(CalcCharset set) {
  switch (set) {
    case CalcCharset::Cp437: return "code page 437";
    case CalcCharset::Utf8: return "UTF-8";
    case CalcCharset::Windows1252: return "Windows-1252";
    case CalcCharset::Raw: return "raw bytes";
    case CalcCharset::Auto: break;
  }
  return "auto";
}

CalcCharset ResolveCharset(const Bytes& object, CalcCharset asked) {
  if (asked != CalcCharset::Auto) return asked;
  bool multiByte = false;
  const std::size_t end = TextEnd(object);
  for (std::size_t i = TextStart; i < end;) {
    i = AsciiRunEnd(object, i, end);  // ASCII is UTF-8 of one byte
    if (i == end) break;
    char32_t cp;
    std::size_t n = DecodeUtf8(object, i, end, cp);
    if (n == 0) return CalcCharset::Cp437;
    multiByte = multiByte || n > 1;
    i += n;
  }
  return multiByte ? CalcCharset::Utf8 : CalcCharset::Cp437;
}

ConvertedObject ConvertObject(const Bytes& object, CalcCharset set, const std::string& path,
                              bool nearForms) {
  ConvertedObject out;
  if (set == CalcCharset::Raw) {
    out.Object = object;
    return out;
  }
  const std::size_t end = TextEnd(object);
  out.Object.reserve(object.size());
  out.Object.push_back(object[0]);
  // Texts repeat their few accented letters; each is looked up once, and the
  // last one seen of the same low bits is kept at hand.
  std::unordered_map<char32_t, WrittenChar> known;
  struct Recent {
    char32_t CodePoint = 0;  // 0: none yet (a character here is above 0x7F)
    const WrittenChar* Written = nullptr;
  };
  Recent recent[64];
  std::size_t entry = 0;
  // One character of the text, read from the bytes at..at+length.
  auto write = [&](char32_t cp, std::size_t at, std::size_t length) {
    if (cp < 0x80) {
      if (cp == '|') ++entry;
      out.Object.push_back(static_cast<std::uint8_t>(cp));
      return;
    }
    Recent& r = recent[cp % std::size(recent)];
    if (r.CodePoint != cp) {
      auto [it, isNew] = known.try_emplace(cp);
      if (isNew) it->second = WrittenFormOf(cp, nearForms);
      r = Recent{cp, &it->second};
    }
    const WrittenChar& w = *r.Written;
    if (w.Code != NoCalcChar) {
      out.Object.push_back(static_cast<std::uint8_t>(w.Code));
    } else if (!w.Near.empty()) {
      out.Object.insert(out.Object.end(), w.Near.begin(), w.Near.end());
      CountNearForm(out.NearForms, cp);
    } else {
      out.Missing.push_back(MissingChar{cp, at, length, entry});
      out.Object.push_back('?');
    }
  };
  // ASCII is the calculator's own: a run of it is copied as it is.
  auto copy = [&](std::size_t at, std::size_t n) {
    const auto from = object.begin() + static_cast<std::ptrdiff_t>(at);
    entry += static_cast<std::size_t>(std::count(from, from + static_cast<std::ptrdiff_t>(n), '|'));
    out.Object.insert(out.Object.end(), from, from + static_cast<std::ptrdiff_t>(n));
  };
  if (set == CalcCharset::Cp437 || set == CalcCharset::Windows1252) {
    for (std::size_t i = TextStart; i < end;) {
      const std::size_t run = AsciiRunEnd(object, i, end);
      if (run > i) copy(i, run - i);
      if (run < end) {
        const std::uint8_t b = object[run];
        write(set == CalcCharset::Cp437 ? Cp437CodePoint(b) : Windows1252CodePoint(b), run, 1);
      }
      i = run + 1;
    }
  } else {
    // A decomposed letter (e and U+0301) is one letter to the calculator.
    const std::string_view text(reinterpret_cast<const char*>(object.data()) + TextStart,
                                end - TextStart);
    const std::size_t stop = ForEachCalcRun(
        text, [&](std::size_t at, std::size_t n) { copy(TextStart + at, n); },
        [&](char32_t cp, std::size_t at, std::size_t n) { write(cp, TextStart + at, n); });
    if (stop < text.size())
      Refuse(path + " is not valid UTF-8: the byte 0x" +
             HexByte(static_cast<std::uint8_t>(text[stop])) + " at offset " +
             std::to_string(TextStart + stop) + " begins no character (try --charset=cp437)");
  }
  out.Object.insert(out.Object.end(), object.begin() + static_cast<std::ptrdiff_t>(end),
                    object.end());
  return out;
}

std::string NearFormLine(const std::vector<NearFormUse>& uses) {
  if (uses.empty()) return "";
  std::size_t total = 0;
  std::string list;
  for (const NearFormUse& use : uses) {
    total += use.Count;
    if (!list.empty()) list += ", ";
    // A blank of another width would not show; it is named instead.
    if (IsBlankChar(use.CodePoint)) list += CodePointName(use.CodePoint);
    else AppendUtf8(list, use.CodePoint);
    list += " (" + std::to_string(use.Count) + ")";
  }
  return "Calcpack: " + std::to_string(total) + (total == 1 ? " character" : " characters") +
         " written in a near form: " + list;
}

std::vector<std::string> MissingCharLines(const std::vector<MissingChar>& missing,
                                          const Bytes& input, const std::string& path) {
  std::vector<std::string> lines;
  for (std::size_t k = 0; k < missing.size() && k < MissingLinesShown; ++k) {
    const MissingChar& m = missing[k];
    // A control character (U+0080 to U+009F) is named only: sent to the
    // terminal it could start an escape sequence.
    std::string glyph;
    if (m.CodePoint >= 0xA0) {
      glyph = " \"";
      AppendUtf8(glyph, m.CodePoint);
      glyph += "\"";
    }
    std::string bytes;
    for (std::size_t j = 0; j < m.Length; ++j) {
      if (j > 0) bytes += ' ';
      bytes += HexByte(input[m.Offset + j]);
    }
    std::string where = m.Entry == 0 ? "the header" : "entry " + std::to_string(m.Entry);
    lines.push_back("Calcpack: warning: " + QuotedName(path) + ": " + CodePointName(m.CodePoint) +
                    glyph + " (" + bytes + ") in " + where + " at byte offset " +
                    std::to_string(m.Offset) +
                    " is not in the calculator's character set; written as \"?\"");
  }
  if (missing.size() > MissingLinesShown) {
    const std::size_t more = missing.size() - MissingLinesShown;
    lines.push_back("Calcpack: warning: " + QuotedName(path) + ": " + std::to_string(more) +
                    " more character" + (more == 1 ? "" : "s") +
                    " not in the calculator's character set written as \"?\" (" +
                    std::to_string(missing.size()) + " in all)");
  }
  return lines;
}
