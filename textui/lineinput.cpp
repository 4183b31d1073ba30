#include "textui/lineinput.h"

#include <algorithm>

#include "platform/console/keyboard.h"
#include "textui/screen.h"

namespace {

constexpr std::uint8_t KeyNul = 0;
constexpr std::uint8_t KeyBackspace = 8;
constexpr std::uint8_t KeyEnter = 13;
constexpr std::uint8_t Space = 0x20;
constexpr unsigned char FieldFill = 0xDB;  // full block
constexpr unsigned char Marker = 0xFA;     // middle dot
constexpr std::size_t MaxLength = 255;

// The Letters list: A-Z, a-z, the apostrophe and the code page 437 letters
// 0x82 (é), 0x83 (â), 0x84 (ä), 0x85 (à), 0x87 (ç), 0x88 (ê), 0x8A (è),
// 0x8B (ï), 0x8C (î).
bool IsListedLetter(std::uint8_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '\'') return true;
  switch (c) {
    case 0x82:
    case 0x83:
    case 0x84:
    case 0x85:
    case 0x87:
    case 0x88:
    case 0x8A:
    case 0x8B:
    case 0x8C: return true;
    default: return false;
  }
}

bool Has(std::uint8_t classSet, CharClass flag) { return (classSet & flag) != 0; }

// The state of one call and its geometry.
struct Box {
  int FieldStart;  // P + 13: the first blue cell
  int TextStart;   // P + 14: the first character shown
  int FieldEnd;    // C - 13: the last blue cell
  int Width;       // W = C - 28 - P: how many characters are shown at most
  Text Typed;
  std::uint16_t Offset = 0;  // leading characters of the text out of view
};

constexpr std::uint16_t FieldRow = 12;

void RedrawField(const Box& box) {
  HLine(static_cast<std::uint16_t>(box.FieldStart), static_cast<std::uint16_t>(box.FieldEnd),
        FieldRow, FieldFill, 1, 1);
  if (!box.Typed.empty()) {
    Text shown = box.Typed.Sub(box.Offset, static_cast<std::size_t>(std::max(box.Width, 0)));
    shown.Append(Marker);
    PutText(static_cast<std::uint16_t>(box.TextStart), FieldRow, shown, 14, 1);
  }
}

}  // namespace

bool AcceptsKey(std::uint8_t classSet, std::uint8_t c) {
  // 1. The first answer is that of AnyChar.
  bool accepted = Has(classSet, AnyChar);
  if (c == Space) {
    // 2. The space follows NoSpace alone.
    accepted = !Has(classSet, NoSpace);
  } else if (IsListedLetter(c)) {
    // 3.
    if (Has(classSet, Letters)) accepted = true;
  } else if (c >= '0' && c <= '9') {
    // 4.
    if (Has(classSet, Digits)) accepted = true;
  } else if (c == '-') {
    // 5.
    if (Has(classSet, Dash)) accepted = true;
  } else {
    // 6.
    if (Has(classSet, OtherChars)) accepted = true;
  }
  // 7. Enter, NUL and Backspace are never inserted.
  if (c == KeyEnter || c == KeyNul || c == KeyBackspace) accepted = false;
  return accepted;
}

Text LineInput(const Text& prompt, std::uint8_t classSet) {
  // Opening.
  const Text promptCopy = prompt;
  const int columns = ScreenColumns;
  const int promptLength = static_cast<int>(promptCopy.size());
  Box box;
  box.FieldStart = promptLength + 13;
  box.TextStart = promptLength + 14;
  box.FieldEnd = columns - 13;
  box.Width = columns - 28 - promptLength;

  FramedBox(10, 10, static_cast<std::uint16_t>(columns - 11), 14, 15, 7);
  PutText(12, FieldRow, promptCopy, 0, 7);

  box.Typed = Text();
  box.Offset = 0;
  RedrawField(box);

  // Key loop.
  std::uint8_t last = KeyNul;
  do {
    if (!KeyPressed()) {
      // Rather than poll without pause and burn a processor core, wait for
      // input (KeyPressed has flushed the screen) and then test again.
      WaitForKeyInput();
      continue;  // the loop test, with the last key code unchanged
    }
    std::uint8_t c = ReadKey();
    last = c;
    bool accepted = AcceptsKey(classSet, c);

    if (c == KeyBackspace && !box.Typed.empty()) {
      bool wasLonger = static_cast<int>(box.Typed.size()) > box.Width;
      box.Typed.DropLast();
      if (wasLonger) --box.Offset;
      RedrawField(box);
    }
    if (accepted && box.Typed.size() < MaxLength) {
      box.Typed.Append(c);
      if (static_cast<int>(box.Typed.size()) > box.Width) ++box.Offset;
      RedrawField(box);
    }
    if (c == KeyNul) {
      // The first code of an extended key: its second code is read and dropped.
      last = ReadKey();
    }
  } while (last != KeyEnter);

  return box.Typed;
}
