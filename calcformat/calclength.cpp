#include "calcformat/calclength.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "calcformat/nearforms.h"

namespace {

const ComposingCalls* Calls = nullptr;

// The calls as set; a program that counts a text above ASCII without having
// set them is built wrong, and ends here with that said rather than through
// a null pointer.
const ComposingCalls& Composing() {
  if (Calls == nullptr) {
    std::fputs("the calculator count was used before its composing calls were set\n", stderr);
    std::abort();
  }
  return *Calls;
}

}  // namespace

void SetComposingCalls(const ComposingCalls* calls) { Calls = calls; }

std::size_t CombiningMarksAt(std::string_view s) {
  std::size_t length = 0;
  // ASCII holds no mark: most texts leave here at once. No character below
  // U+0300 (the first combining mark) has a combining class either, so the
  // accented letters of Latin-1 and Latin Extended-A never load the Unicode
  // library.
  while (length < s.size() && static_cast<unsigned char>(s[length]) >= 0x80) {
    char32_t mark;
    const std::size_t n = DecodeUtf8(s.substr(length), mark);
    if (n == 0 || mark < 0x300 || Composing().CombiningClass(mark) == 0) break;
    length += n;
  }
  return length;
}

std::u32string ComposedForm(std::string_view utf8) {
  std::u32string out;
  char* nfc = Composing().Composed(utf8.data(), utf8.size());
  const std::string_view text = nfc != nullptr ? std::string_view(nfc) : utf8;
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp;
    const std::size_t n = DecodeUtf8(text.substr(i), cp);
    if (n == 0) break;
    out.push_back(cp);
    i += n;
  }
  Composing().Free(nfc);
  return out;
}

std::string ComposedName(std::string_view utf8) {
  bool belowMarks = true;
  for (std::size_t i = 0; i < utf8.size() && belowMarks;) {
    char32_t cp;
    const std::size_t n = DecodeUtf8(utf8.substr(i), cp);
    if (n == 0) return std::string(utf8);
    belowMarks = cp < 0x300;
    i += n;
  }
  if (belowMarks) return std::string(utf8);
  std::string out;
  for (char32_t cp : ComposedForm(utf8)) AppendUtf8(out, cp);
  return out;
}

std::size_t CalcTextLength(std::string_view utf8) {
  // A run of ASCII is a byte a character; the last ASCII byte before one
  // above 0x7F may take a combining mark, and is counted with what follows.
  std::size_t ascii = AsciiRunEnd(utf8, 0);
  if (ascii == utf8.size()) return ascii;
  if (ascii > 0) --ascii;
  std::size_t length = ascii;
  for (std::size_t at = ascii; at < utf8.size();) {
    at += ForEachCalcRun(
        utf8.substr(at), [&](std::size_t, std::size_t n) { length += n; },
        [&](char32_t cp, std::size_t, std::size_t) {
          const std::string_view near = NearFormOf(cp);
          length += near.empty() ? 1 : near.size();
        });
    if (at < utf8.size()) {  // a byte that is not UTF-8 counts as one
      ++length;
      ++at;
    }
  }
  return length;
}

std::size_t CalcTextFitting(std::string_view utf8, std::size_t maxLength) {
  std::size_t length = 0, fits = 0;
  bool full = false;
  // A piece of bytes [start, end) that takes n of the calculator's bytes; a
  // piece that does not fit ends the start at its first byte (the pieces of
  // one character and its marks all begin there).
  auto add = [&](std::size_t start, std::size_t end, std::size_t n) {
    if (full) return;
    if (length + n > maxLength) {
      full = true;
      fits = start;
      return;
    }
    length += n;
    fits = end;
  };
  for (std::size_t at = 0; at < utf8.size() && !full;) {
    const std::size_t base = at;
    at += ForEachCalcRun(
        utf8.substr(at),
        [&](std::size_t offset, std::size_t n) {
          // Plain ASCII is a byte a character: the run fits up to the room left.
          const std::size_t room = full ? 0 : std::min(n, maxLength - length);
          add(base + offset, base + offset + room, room);
          if (room < n) full = true;
        },
        [&](char32_t cp, std::size_t offset, std::size_t n) {
          const std::string_view near = NearFormOf(cp);
          add(base + offset, base + offset + n, near.empty() ? 1 : near.size());
        });
    if (at < utf8.size() && !full) {  // a byte that is not UTF-8 counts as one
      add(at, at + 1, 1);
      ++at;
    }
  }
  return full ? fits : utf8.size();
}
