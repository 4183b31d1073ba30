#include "dioexport/arguments.h"

std::vector<Text> TailWords(const Text& tail) {
  std::vector<Text> words;
  Text word;
  for (std::size_t i = 0; i <= tail.size(); ++i) {
    if (i == tail.size() || tail[i] <= 0x20) {
      if (!word.empty()) words.push_back(word);
      word = Text();
    } else {
      word.Append(tail[i]);
    }
  }
  return words;
}

namespace {

int DigitValue(unsigned char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : -1;
}

}  // namespace

std::optional<std::int32_t> ArgumentNumber(const Text& word) {
  std::size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
  int base = 10;
  if (i < word.size() && word[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == word.size()) return std::nullopt;
  // Decimal: the magnitude may reach 2^31 only for a negative number.
  // Hexadecimal: any 32-bit pattern.
  const std::uint64_t limit =
      base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  std::uint64_t value = 0;
  for (; i < word.size(); ++i) {
    int d = DigitValue(word[i], base);
    if (d < 0) return std::nullopt;
    value = value * base + d;
    if (value > limit) return std::nullopt;
  }
  std::uint32_t pattern = static_cast<std::uint32_t>(value);
  if (negative) pattern = 0u - pattern;
  return static_cast<std::int32_t>(pattern);
}
