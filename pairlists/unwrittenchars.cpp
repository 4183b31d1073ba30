#include "pairlists/unwrittenchars.h"

#include <cstdio>

#include "calcformat/calcchars.h"
#include "calcformat/calclength.h"

std::string CharInWords(char32_t cp) {
  if (cp < 0xA0 || IsBlankChar(cp)) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
    return name;
  }
  std::string out;
  AppendUtf8(out, cp);
  return out;
}

void TallyChars(CharTally& tally, std::string_view utf8, std::size_t place) {
  // ASCII alone holds nothing to count, and most fields are ASCII alone.
  if (AsciiRunEnd(utf8, 0) == utf8.size()) return;
  for (std::size_t at = 0; at < utf8.size();) {
    at += ForEachCalcRun(
        utf8.substr(at), [](std::size_t, std::size_t) {},
        [&](char32_t cp, std::size_t, std::size_t) {
          if (cp < 0x80) return;
          std::size_t* seen;
          bool isNew;
          if (cp < 0x100) {
            seen = &tally.LatinSeen[cp - 0x80];
            isNew = *seen == CharTally::NotSeen;
            if (isNew) *seen = KeptChar;
          } else {
            const auto [found, inserted] = tally.Seen.try_emplace(cp, KeptChar);
            seen = &found->second;
            isNew = inserted;
          }
          if (!isNew) {
            if (*seen != KeptChar) ++tally.Chars[*seen].Count;
            return;
          }
          const WrittenChar w = WrittenFormOf(cp, tally.NearForms);
          if (w.Code != NoCalcChar) return;
          *seen = tally.Chars.size();
          tally.Chars.push_back(UnwrittenChar{cp, w.Near, 1, place});
        });
    if (at < utf8.size()) ++at;  // a byte that is not UTF-8
  }
}

std::size_t UnwrittenCount(const CharTally& tally) {
  std::size_t n = 0;
  for (const UnwrittenChar& c : tally.Chars) n += c.Count;
  return n;
}
