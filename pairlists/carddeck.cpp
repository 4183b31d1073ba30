#include "pairlists/carddeck.h"

#include <algorithm>

std::string_view Hold(HeldTexts& texts, std::string text) {
  return *texts.emplace_back(std::make_unique<std::string>(std::move(text)));
}

std::string_view HoldSideBySide(HeldTexts& texts, std::string_view a, std::string_view b) {
  constexpr std::size_t Room = std::size_t{1} << 20;
  const std::size_t n = a.size() + b.size();
  // Appending within the capacity moves nothing, so the views already given
  // into the text stay good.
  if (texts.empty() || texts.back()->capacity() - texts.back()->size() < n) {
    texts.push_back(std::make_unique<std::string>());
    texts.back()->reserve(std::max(Room, n));
  }
  std::string& text = *texts.back();
  const std::size_t at = text.size();
  text.append(a).append(b);
  return std::string_view(text).substr(at, n);
}
