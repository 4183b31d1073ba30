#include "pairlists/carddeck.h"

std::string_view Hold(HeldTexts& texts, std::string text) {
  return *texts.emplace_back(std::make_unique<std::string>(std::move(text)));
}
