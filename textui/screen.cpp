/*
 * Packs characters and colours into two-byte cells and writes them into VideoMemory. Every drawing
 * routine ends in Store, directly or through the run helpers and the simpler routines. The only
 * state defined here is CurrentFrame, which FramedBox reads on each call, so it must be filled
 * before the first box. Coordinates go into the offset unchecked, so callers must keep them on the
 * screen.
 */
#include "textui/screen.h"

#include "platform/console/video.h"

FrameSet CurrentFrame = {};

namespace {

// The attribute byte goes above the character: 'A' (0x41) in foreground 14 on background 4 gives 4
// * 16 + 14 = 0x4E, so the cell is 0x4E41. Colours must stay within 0 to 15, or the foreground
// spills into the background bits.
std::uint16_t CellValue(unsigned char ch, std::uint8_t foreground, std::uint8_t background) {
  std::uint8_t attribute = static_cast<std::uint8_t>(background * 16 + foreground);
  return static_cast<std::uint16_t>(attribute * 256 + ch);
}

// The byte offset of a cell, rows found through BytesPerRow.
unsigned CellOffset(std::uint16_t column, std::uint16_t row) {
  // Column 2 of row 1 is at 160 + 4 = 164.
  return unsigned(row) * BytesPerRow + 2u * column;
}

// The low byte goes first, so the character takes the even offset and its attribute the odd one
// after it.
void Store(unsigned offset, std::uint16_t value) {
  VideoMemory[offset] = static_cast<std::uint8_t>(value & 0xFF);
  VideoMemory[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// A run of consecutive cells of one value; a count of 0 or less writes nothing.
void StoreRun(unsigned offset, int count, std::uint16_t value) {
  for (int i = 0; i < count; ++i) Store(offset + 2u * i, value);
}

}  // namespace

void PutCell(std::uint16_t column, std::uint16_t row, unsigned char ch, std::uint8_t foreground,
             std::uint8_t background) {
  Store(CellOffset(column, row), CellValue(ch, foreground, background));
}

void FillArea(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
              unsigned char ch, std::uint8_t foreground, std::uint8_t background) {
  std::uint16_t value = CellValue(ch, foreground, background);
  // Signed arithmetic lets x2 = x1 - 1 give a width of 0 instead of wrapping to a huge count.
  int width = int(x2) - int(x1) + 1;
  for (unsigned row = y1; row <= y2; ++row) StoreRun(CellOffset(x1, row), width, value);
}

void HLine(std::uint16_t x1, std::uint16_t x2, std::uint16_t y, unsigned char ch,
           std::uint8_t foreground, std::uint8_t background) {
  StoreRun(CellOffset(x1, y), int(x2) - int(x1) + 1, CellValue(ch, foreground, background));
}

void VLine(std::uint16_t x, std::uint16_t y1, std::uint16_t y2, unsigned char ch,
           std::uint8_t foreground, std::uint8_t background) {
  std::uint16_t value = CellValue(ch, foreground, background);
  unsigned offset = CellOffset(x, y1);
  for (unsigned row = y1; row < y2; ++row, offset += BytesPerRow) Store(offset, value);
}

void PutText(std::uint16_t x, std::uint16_t y, const Text& text, std::uint8_t foreground,
             std::uint8_t background) {
  PutChars(x, y, text.data(), text.size(), foreground, background);
}

void PutChars(std::uint16_t x, std::uint16_t y, const unsigned char* chars, std::size_t n,
              std::uint8_t foreground, std::uint8_t background) {
  unsigned offset = CellOffset(x, y);
  for (std::size_t i = 0; i < n; ++i, offset += 2)
    Store(offset, CellValue(chars[i], foreground, background));
}

void FramedBox(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
               std::uint8_t frameColour, std::uint8_t boxColour) {
  const FrameSet& f = CurrentFrame;
  // Must come first, since it also covers the cells of the ring.
  FillArea(x1, y1, x2, y2, 0xDB, boxColour, boxColour);
  HLine(x1, x2, y1, f.Slot[4], frameColour, boxColour);
  HLine(x1, x2, y2, f.Slot[4], frameColour, boxColour);
  VLine(x1, y1, y2, f.Slot[5], frameColour, boxColour);
  VLine(x2, y1, y2, f.Slot[5], frameColour, boxColour);
  // The corners go last because the runs above have already written over those cells.
  PutCell(x1, y1, f.Slot[0], frameColour, boxColour);
  PutCell(x2, y1, f.Slot[2], frameColour, boxColour);
  PutCell(x1, y2, f.Slot[1], frameColour, boxColour);
  PutCell(x2, y2, f.Slot[3], frameColour, boxColour);
}
