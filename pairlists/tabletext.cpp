#include "pairlists/tabletext.h"

#include "platform/base/codepage.h"
#include "platform/base/windows1252.h"

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";
constexpr char CtrlZ = 0x1A;

// The first byte that is not UTF-8, npos when there is none; multiByte says
// whether the bytes hold a valid multi-byte character anywhere.
std::size_t FirstInvalidUtf8(std::string_view bytes, bool& multiByte) {
  multiByte = false;
  std::size_t invalid = std::string_view::npos;
  for (std::size_t i = 0; i < bytes.size();) {
    i = AsciiRunEnd(bytes, i);  // ASCII is UTF-8 of one byte
    if (i == bytes.size()) break;
    char32_t cp;
    const std::size_t n = DecodeUtf8(bytes.substr(i), cp);
    if (n == 0 && invalid == std::string_view::npos) invalid = i;
    multiByte = multiByte || n > 1;
    i += n == 0 ? 1 : n;
  }
  return invalid;
}

// Whether the file's 0x00 bytes all stand at places of one parity and fill
// most of them, as UTF-16 text of a Latin script puts them.
bool LooksLikeUtf16(std::string_view bytes) {
  const std::size_t n = std::min<std::size_t>(bytes.size(), 4096) & ~std::size_t{1};
  std::size_t zeros[2] = {0, 0};
  for (std::size_t i = 0; i < n; ++i)
    if (bytes[i] == '\0') ++zeros[i % 2];
  const std::size_t half = n / 2;
  return half > 0 && ((zeros[0] == 0 && zeros[1] * 10 >= half * 9) ||
                      (zeros[1] == 0 && zeros[0] * 10 >= half * 9));
}

}  // namespace

bool StartsAsUtf16(std::string_view bytes) {
  return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") || LooksLikeUtf16(bytes);
}

namespace {

void DecodeUtf16(std::string_view units, bool bigEndian, std::string& text,
                 TableRefusals& refusals) {
  auto unit = [&](std::size_t at) {
    const auto a = static_cast<unsigned char>(units[at]);
    const auto b = static_cast<unsigned char>(units[at + 1]);
    return static_cast<char32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  };
  if (units.size() % 2 != 0)
    RefuseTable(refusals, LineAt(text, text.size()),
                "the file is UTF-16 (it begins with a byte-order mark) but ends in half a "
                "character");
  text.clear();
  text.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); i += 2) {
    char32_t cp = unit(i);
    if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < units.size() && unit(i + 2) >= 0xDC00 &&
        unit(i + 2) < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      RefuseTable(refusals, LineAt(text, text.size()),
                  "a lone UTF-16 surrogate; the file is not UTF-16 text");
    }
    AppendUtf8(text, cp);
  }
}

}  // namespace

bool Utf16Decoded(std::string_view bytes, std::string& text, TableRefusals& refusals) {
  const bool little = bytes.starts_with("\xFF\xFE");
  const bool big = bytes.starts_with("\xFE\xFF");
  if (little || big) {
    DecodeUtf16(bytes.substr(2), big, text, refusals);
    return true;
  }
  if (LooksLikeUtf16(bytes))
    RefuseTable(refusals, 1,
                "the file looks like UTF-16 without a byte-order mark (every second byte is "
                "0x00); save it as UTF-8, or as UTF-16 with its mark");
  return false;
}

bool HoldsUtf8(std::string_view bytes) {
  bool multiByte = false;
  return FirstInvalidUtf8(bytes, multiByte) == std::string_view::npos && multiByte;
}

std::string TableTextUtf8(std::string_view bytes, TableRefusals& refusals, CalcCharset charset) {
  std::string decoded;
  if (charset != CalcCharset::Raw && Utf16Decoded(bytes, decoded, refusals)) {
    bytes = decoded;
    charset = CalcCharset::Utf8;
  }
  bytes = bytes.substr(0, bytes.find(CtrlZ));
  if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos)
    RefuseTable(refusals, LineAt(bytes, nul), "a 0x00 byte, where the calculator's text would end");
  bool multiByte = false;
  const std::size_t invalid = FirstInvalidUtf8(bytes, multiByte);
  switch (charset) {
    case CalcCharset::Cp437: return Cp437ToUtf8(bytes);
    case CalcCharset::Windows1252: return Windows1252ToUtf8(bytes);
    case CalcCharset::Raw: return std::string(bytes);
    case CalcCharset::Utf8:
      if (invalid != std::string_view::npos)
        RefuseTable(refusals, LineAt(bytes, invalid), "a byte that is not UTF-8 (--charset=utf8)");
      break;
    case CalcCharset::Auto:
      if (invalid == std::string_view::npos) break;
      if (multiByte)
        RefuseTable(refusals, LineAt(bytes, invalid),
                    "a byte that is not UTF-8 in a table that holds UTF-8 characters; save the "
                    "table in one encoding, or name it with --charset");
      return Windows1252ToUtf8(bytes);
  }
  return std::string(bytes.starts_with(Bom) ? bytes.substr(Bom.size()) : bytes);
}

void CountByte(LineCount& count, unsigned char byte) {
  if (byte == '\r' || (byte == '\n' && !count.AfterCr)) ++count.Line;
  count.AfterCr = byte == '\r';
}

std::size_t LineAt(std::string_view text, std::size_t offset) {
  LineCount count;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i)
    CountByte(count, static_cast<unsigned char>(text[i]));
  return count.Line;
}
