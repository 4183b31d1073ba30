// The words --charset takes and the set of a text's bytes 0x80 to 0xFF each
// names, in one table for Calcpack and pairlists, with the one refusal that
// lists every word. It needs nothing of ours.
#pragma once
#include <string>
#include <string_view>

// Raw takes every byte as the calculator's own code, unchanged.
enum class CalcCharset { Auto, Cp437, Utf8, Windows1252, Raw };

struct CharsetWord {
  std::string_view Word;
  CalcCharset Set;
};

inline constexpr CharsetWord CharsetWords[] = {
    {"auto", CalcCharset::Auto}, {"cp437", CalcCharset::Cp437},
    {"utf8", CalcCharset::Utf8}, {"windows-1252", CalcCharset::Windows1252},
    {"raw", CalcCharset::Raw},
};

// The entry of a word, or null for a word that names no set.
inline const CharsetWord* CharsetNamed(std::string_view word) {
  for (const CharsetWord& w : CharsetWords)
    if (w.Word == word) return &w;
  return nullptr;
}

// The word of a set, as the packager is told it.
inline std::string_view CharsetWordOf(CalcCharset set) {
  for (const CharsetWord& w : CharsetWords)
    if (w.Set == set) return w.Word;
  return "auto";
}

// "invalid argument 'WORD' for '--charset'; use auto, ... or raw": every
// word of the table.
inline std::string CharsetRefusal(std::string_view word) {
  std::string words;
  const std::size_t count = sizeof CharsetWords / sizeof CharsetWords[0];
  for (std::size_t k = 0; k < count; ++k) {
    if (k > 0) words += k + 1 == count ? " or " : ", ";
    words += CharsetWords[k].Word;
  }
  return "invalid argument '" + std::string(word) + "' for '--charset'; use " + words;
}
