// The flash-card table reader on any bytes, with any separator and columns:
// it ends; a refused table gives one to six lines, each "pairlists: " and a
// place, and exit code 1; a taken table gives a header of two language names
// and cards whose fields are valid UTF-8 of at most 255 calculator bytes, a head never
// empty and holding neither "|" nor ":", a translation without "|", and a
// deck that fits the calculator's string, counted as Calcpack counts it: its
// length is the one Calcpack's conversion of the written text gives.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calcpack/charset.h"
#include "pairlists/cardcheck.h"
#include "pairlists/cardtable.h"
#include "pairlists/decklength.h"
#include "pairlists/pairlists.h"
#include "pairlists/tablerows.h"
#include "platform/base/runtime.h"
#include "platform/start/program.h"
#include "support/seams/capture.h"
#include "support/seams/testprogram.h"

namespace {

constexpr std::size_t MaxText = 65518;

bool ValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

void CheckRefusal(const std::string& errors) {
  std::size_t lines = 0;
  for (std::size_t at = 0; at < errors.size(); ++lines) {
    if (errors.compare(at, 11, "pairlists: ") != 0) std::abort();
    std::size_t end = errors.find('\n', at);
    if (end == std::string::npos) std::abort();
    at = end + 1;
  }
  if (lines < 1 || lines > 6) std::abort();
}

void CheckDeck(const CardDeck& deck) {
  if (deck.Header.rfind("T89:", 0) != 0 || deck.Header.find('\\') == std::string::npos ||
      CalcTextLength(deck.Header) > 255 || !ValidUtf8(deck.Header))
    std::abort();
  std::size_t length = CalcFramingLength + CalcTextLength(deck.Header);
  // The calculator text file as pairlists writes it.
  std::string written(1, '\0');
  written += deck.Header;
  for (const Card& card : deck.Cards) {
    const std::string h(card.Head), t(card.Translation);
    // A field's limit counts the calculator's bytes, not UTF-8's: a field of
    // 255 accented letters or box lines is longer than 255 here.
    if (h.empty() || CalcTextLength(h) > CalcFieldMax || CalcTextLength(t) > CalcFieldMax)
      std::abort();
    if (!ValidUtf8(h) || !ValidUtf8(t)) std::abort();
    if (h.find_first_of("|:") != std::string::npos || t.find('|') != std::string::npos)
      std::abort();
    if (h.find('\0') != std::string::npos || t.find('\0') != std::string::npos) std::abort();
    length += CalcEntryLength(h, t);
    written += "|" + h + ":" + t;
  }
  if (deck.Cards.empty() || length > MaxText) std::abort();
  written += std::string("\0-", 2);
  const Bytes object(written.begin(), written.end());
  if (ConvertObject(object, ResolveCharset(object, CalcCharset::Auto), "t.dat").Object.size() !=
      length)
    std::abort();
}

bool SameRows(const SplitTable& a, const SplitTable& b) {
  if (a.Rows.size() != b.Rows.size() || a.UnclosedQuoteLine != b.UnclosedQuoteLine) return false;
  for (std::size_t k = 0; k < a.Rows.size(); ++k) {
    const TableRow &x = a.Rows[k], &y = b.Rows[k];
    if (x.Line != y.Line ||
        !std::equal(x.Fields.begin(), x.Fields.end(), y.Fields.begin(), y.Fields.end()))
      return false;
  }
  return true;
}

// Where the line-by-line split applies, it gives the general split's rows.
void CheckLineSplit(std::string_view text, const TableOptions& options) {
  const RowRules rules{options.Separator.empty() ? "\t" : options.Separator, options.RowSeparator,
                       false};
  if (SplitsByLines(rules) &&
      !SameRows(SplitLineRows(text, 1, rules.Separator[0]), SplitAnyTableRows(text, 1, rules)))
    std::abort();
}

}  // namespace

// Input: one byte of options (bits 0-2: the separator, none or one of six;
// bit 3: columns 2 and 1; bit 4: --languages; bit 5: rows separated by
// semicolons; bit 6: --header), then the table's bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  TableOptions options;
  const char* const separators[] = {"", "\t", ",", ";", "|", " ", " - ", ""};
  options.Separator = separators[data[0] & 7];
  if ((data[0] & 32) && options.Separator != ";") options.RowSeparator = ";";
  options.Header = (data[0] & 64) != 0;
  if (data[0] & 8) {
    options.HeadColumn = 2;
    options.TranslationColumn = 1;
  }
  if (data[0] & 16) {
    options.HeadLanguage = "Deutsch";
    options.TranslationLanguage = "English";
  }
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckLineSplit(bytes, options);
  CardDeck deck;
  int code = RunTestProgram({}, PairlistsHeapLimit,
                            [&] { deck = ReadCardTable(bytes, "t.tsv", options); });
  if (code == 0) CheckDeck(deck);
  else if (code == 1) CheckRefusal(ErrorsCaptured());
  else std::abort();
  return 0;
}
