#include "pairlists/decklength.h"

#include <string>

std::size_t CalcEntryLength(std::string_view head, std::string_view translation) {
  std::string entry;
  entry.reserve(head.size() + translation.size() + CalcEntryMarksLength);
  entry.append("|").append(head).append(":").append(translation);
  return CalcTextLength(entry);
}
