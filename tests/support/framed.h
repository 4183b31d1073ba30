// A calculator text as the programs write it, 0x00, the text, 0x00, 0x2D,
// made from the string object's own marks, for the tests that hand Calcpack
// or its readers a text of their own.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calcformat/stringobject.h"

inline std::string Framed(std::string_view text) {
  std::string framed(1, static_cast<char>(CalcOpeningByte));
  framed += text;
  framed += static_cast<char>(CalcClosingByte);
  framed += static_cast<char>(CalcTypeByte);
  return framed;
}

inline std::vector<std::uint8_t> FramedBytes(std::string_view text) {
  const std::string framed = Framed(text);
  return std::vector<std::uint8_t>(framed.begin(), framed.end());
}
