// How many bytes a deck's text takes on the calculator, counted before it is
// written, so that a deck too long for one string is refused with the number
// of cards that fit: CalcTextLength, as Calcpack counts, and the framing.
#pragma once
#include <cstddef>
#include <string_view>

#include "calcformat/calclength.h"
#include "calcformat/stringobject.h"

// The bytes of one entry, "|head:translation", counted whole: a combining
// mark at the start of a field joins the "|" or ":" before it, as it does in
// the written text.
// raw: the fields are the calculator's own bytes, each byte one.
std::size_t CalcEntryLength(std::string_view head, std::string_view translation, bool raw = false);

// A field's bytes on the calculator: CalcTextLength, or its own size when
// raw.
inline std::size_t CalcFieldLength(std::string_view text, bool raw) {
  return raw ? text.size() : CalcTextLength(text);
}
