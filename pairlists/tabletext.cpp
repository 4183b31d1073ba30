#include "pairlists/tabletext.h"

#include "platform/codepage.h"

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";

// Windows-1252 differs from Latin-1 only in 0x80 to 0x9F; its five unused
// codes there are taken as the C1 controls of the same number.
const char32_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

std::string FromWindows1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out.push_back(ch);
    } else {
      AppendUtf8(out, b < 0xA0 ? Windows1252High[b - 0x80] : char32_t(b));
    }
  }
  return out;
}

}  // namespace

std::string TableTextUtf8(std::string_view bytes, TableRefusals& refusals) {
  std::size_t firstInvalid = std::string_view::npos;
  bool multiByte = false;
  for (std::size_t i = 0; i < bytes.size();) {
    if (bytes[i] == '\0')
      RefuseTable(refusals, LineAt(bytes, i), "a 0x00 byte, where the calculator's text would end");
    char32_t cp;
    std::size_t n = DecodeUtf8(bytes.substr(i), cp);
    if (n == 0) {
      if (firstInvalid == std::string_view::npos) firstInvalid = i;
      ++i;
      continue;
    }
    multiByte = multiByte || n > 1;
    i += n;
  }
  if (firstInvalid == std::string_view::npos)
    return std::string(bytes.starts_with(Bom) ? bytes.substr(Bom.size()) : bytes);
  if (multiByte)
    RefuseTable(refusals, LineAt(bytes, firstInvalid),
                "a byte that is not UTF-8 in a table that holds UTF-8 characters; save the "
                "table in one encoding");
  return FromWindows1252(bytes);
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
