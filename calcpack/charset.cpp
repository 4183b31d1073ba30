#include "calcpack/charset.h"

#include <cstdio>
#include <unordered_map>

#include "calcpack/calcchars.h"
#include "calcpack/refusal.h"
#include "platform/codepage.h"

namespace {

// The text lies between the opening 0x00 and the closing 0x00 0x2D.
constexpr std::size_t TextStart = 1;
std::size_t TextEnd(const Bytes& object) { return object.size() - 2; }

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

}  // namespace

std::string_view CharsetDescription(TextCharset set) {
  switch (set) {
    case TextCharset::Cp437: return "code page 437";
    case TextCharset::Utf8: return "UTF-8";
    case TextCharset::Raw: return "raw bytes";
    case TextCharset::Auto: break;
  }
  return "auto";
}

TextCharset ResolveCharset(const Bytes& object, TextCharset asked) {
  if (asked != TextCharset::Auto) return asked;
  bool multiByte = false;
  const std::size_t end = TextEnd(object);
  for (std::size_t i = TextStart; i < end;) {
    char32_t cp;
    std::size_t n = DecodeUtf8(object, i, end, cp);
    if (n == 0) return TextCharset::Cp437;
    multiByte = multiByte || n > 1;
    i += n;
  }
  return multiByte ? TextCharset::Utf8 : TextCharset::Cp437;
}

ConvertedObject ConvertObject(const Bytes& object, TextCharset set, const std::string& path) {
  ConvertedObject out;
  if (set == TextCharset::Raw) {
    out.Object = object;
    return out;
  }
  const std::size_t end = TextEnd(object);
  out.Object.reserve(object.size());
  out.Object.push_back(object[0]);
  // Texts repeat their few accented letters; each is looked up once.
  std::unordered_map<char32_t, int> known;
  std::size_t entry = 0;
  for (std::size_t i = TextStart; i < end;) {
    const std::uint8_t b = object[i];
    if (b < 0x80) {
      if (b == '|') ++entry;
      out.Object.push_back(b);
      ++i;
      continue;
    }
    char32_t cp;
    std::size_t n = 1;
    if (set == TextCharset::Utf8) {
      n = DecodeUtf8(object, i, end, cp);
      if (n == 0)
        Refuse(path + " is not valid UTF-8: the byte 0x" + HexByte(b) + " at offset " +
               std::to_string(i) + " begins no character (try --charset=cp437)");
    } else {
      cp = Cp437CodePoint(b);
    }
    auto [it, isNew] = known.try_emplace(cp, 0);
    if (isNew) it->second = CalcCharFor(cp);
    if (it->second == NoCalcChar) {
      out.Missing.push_back(MissingChar{cp, i, n, entry});
      out.Object.push_back('?');
    } else {
      out.Object.push_back(static_cast<std::uint8_t>(it->second));
    }
    i += n;
  }
  out.Object.insert(out.Object.end(), object.begin() + static_cast<std::ptrdiff_t>(end),
                    object.end());
  return out;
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
    lines.push_back("Calcpack: warning: " + path + ": " + CodePointName(m.CodePoint) + glyph +
                    " (" + bytes + ") in " + where + " at byte offset " + std::to_string(m.Offset) +
                    " is not in the calculator's character set; written as \"?\"");
  }
  if (missing.size() > MissingLinesShown) {
    const std::size_t more = missing.size() - MissingLinesShown;
    lines.push_back("Calcpack: warning: " + path + ": " + std::to_string(more) + " more character" +
                    (more == 1 ? "" : "s") +
                    " not in the calculator's character set written as \"?\" (" +
                    std::to_string(missing.size()) + " in all)");
  }
  return lines;
}
