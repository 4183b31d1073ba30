#include "pairlists/decklength.h"

#include <string>

namespace {

// A field that begins with ASCII (or is empty) joins nothing before it.
bool JoinsNothing(std::string_view field) {
  return field.empty() || static_cast<unsigned char>(field[0]) < 0x80;
}

}  // namespace

std::size_t CalcEntryLength(std::string_view head, std::string_view translation, bool raw) {
  if (raw) return CalcEntryMarksLength + head.size() + translation.size();
  // The "|" and ":" are ASCII and no mark follows them: the fields count on
  // their own, without the entry made whole.
  if (JoinsNothing(head) && JoinsNothing(translation))
    return CalcEntryMarksLength + CalcTextLength(head) + CalcTextLength(translation);
  std::string entry;
  entry.reserve(head.size() + translation.size() + CalcEntryMarksLength);
  entry.append("|").append(head).append(":").append(translation);
  return CalcTextLength(entry);
}
