#include "platform/base/text.h"

#include <algorithm>
#include <cstring>

Text::Text(std::string_view s) : Text(reinterpret_cast<const unsigned char*>(s.data()), s.size()) {}

Text::Text(const unsigned char* bytes, std::size_t n) {
  Len = static_cast<std::uint8_t>(std::min(n, Capacity));
  if (Len) std::memcpy(Ch, bytes, Len);
}

void Text::Append(unsigned char c) {
  if (Len < Capacity) Ch[Len++] = c;
}

void Text::Append(const Text& t) {
  std::size_t n = std::min<std::size_t>(t.Len, Capacity - Len);
  std::memcpy(Ch + Len, t.Ch, n);
  Len = static_cast<std::uint8_t>(Len + n);
}

Text Text::Sub(std::size_t from, std::size_t n) const {
  if (from >= Len) return Text();
  return Text(Ch + from, std::min<std::size_t>(n, Len - from));
}

Text operator+(Text a, const Text& b) {
  a.Append(b);
  return a;
}

bool operator==(const Text& a, const Text& b) {
  return a.Len == b.Len && std::memcmp(a.Ch, b.Ch, a.Len) == 0;
}
