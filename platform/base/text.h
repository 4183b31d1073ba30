// Text: the system's string, 0 to 255 characters of code page 437.
// Every way of building or growing a Text cuts at 255, so the cut lives here only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

struct Text {
  static constexpr std::size_t Capacity = 255;

  // Only the first Len bytes of Ch are ever written or read: a Text made or
  // copied costs the bytes it holds, not its capacity.
  std::uint8_t Len = 0;
  unsigned char Ch[Capacity];

  Text() {}
  Text(const Text& t) : Len(t.Len) { std::memcpy(Ch, t.Ch, Len); }
  Text& operator=(const Text& t) {
    Len = t.Len;
    std::memmove(Ch, t.Ch, Len);
    return *this;
  }
  Text(const char* s) : Text(std::string_view(s)) {}
  Text(std::string_view s);
  Text(const unsigned char* bytes, std::size_t n);

  std::size_t size() const { return Len; }
  bool empty() const { return Len == 0; }
  unsigned char operator[](std::size_t i) const { return Ch[i]; }  // 0-based
  const unsigned char* data() const { return Ch; }

  void Append(unsigned char c);
  void Append(const Text& t);
  void Truncate(std::size_t n) {
    if (n < Len) Len = static_cast<std::uint8_t>(n);
  }
  void DropLast() {
    if (Len > 0) --Len;
  }

  // The characters as a byte string (code page 437, no conversion).
  std::string Str() const { return std::string(reinterpret_cast<const char*>(Ch), Len); }
  // Characters from position `from` (0-based), at most `n` of them.
  Text Sub(std::size_t from, std::size_t n = Capacity) const;
};

Text operator+(Text a, const Text& b);
bool operator==(const Text& a, const Text& b);
