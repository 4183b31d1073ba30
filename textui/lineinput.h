// Line input box: a modal one-line entry window with a character
// filter, Backspace as the only editing key, a field that scrolls sideways,
// and Enter as the only way out. It is driven by the keyboard alone: a
// terminal's mouse pointer is the terminal's own, so the box has no pointer
// to hide while it writes.
#pragma once
#include <cstdint>

#include "platform/base/text.h"

// One byte of flags saying which characters the box accepts; a class set is
// any combination of them (64 and 128 have no effect).
enum CharClass : std::uint8_t {
  Digits = 1,      // "0" to "9"
  Letters = 2,     // A-Z, a-z, the apostrophe and nine code page 437 letters
  NoSpace = 4,     // refuses the space; while clear the space is accepted
  OtherChars = 8,  // every character that is not the space, a letter, a digit or "-"
  Dash = 16,       // "-"
  AnyChar = 32,    // every character; the space still follows NoSpace
};

// The accept decision of the key loop, the seven steps in their order:
// whether the key code c is inserted under the class set.
bool AcceptsKey(std::uint8_t classSet, std::uint8_t c);

// Shows the box with the prompt (1 to 51 characters) and returns the whole
// typed text (0 to 255 characters) once Enter is pressed. The box stays on
// the screen.
Text LineInput(const Text& prompt, std::uint8_t classSet);
