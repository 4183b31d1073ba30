#include "pairlists/cardcheck.h"

#include <utility>

namespace {

constexpr std::size_t FieldMax = 255;

}  // namespace

std::string CardTextProblem(const Card& card) {
  for (const auto& [name, text] : {std::pair<const char*, const std::string&>{"head", card.Head},
                                   {"translation", card.Translation}}) {
    if (text.size() > FieldMax)
      return std::string("the ") + name + " is " + std::to_string(text.size()) +
             " bytes long; a field holds at most " + std::to_string(FieldMax);
    if (text.find('|') != std::string::npos)
      return std::string("the ") + name + " holds \"|\", which separates the calculator's entries";
  }
  if (card.Head.find(':') != std::string::npos)
    return "the head holds \":\", which ends a head in the calculator's text";
  return {};
}
