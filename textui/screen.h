// Text screen cells and boxes: the screen geometry, the frame sets, and the
// six routines that store cells straight into the screen buffer. None of them
// reads the screen back, clips, checks a coordinate or moves the cursor.
#pragma once
#include <cstdint>

#include "platform/base/text.h"

constexpr std::uint16_t VideoSegment = 0xB800;
constexpr std::uint16_t ScreenColumns = 80;
constexpr std::uint16_t ScreenRows = 25;
constexpr std::uint16_t BytesPerRow = 160;
constexpr std::uint16_t ScreenBytes = 4000;

// Ten box-drawing characters: the four corners (top-left, bottom-left,
// top-right, bottom-right), the horizontal and vertical runs, the four tees
// (left, right, top, bottom).
struct FrameSet {
  unsigned char Slot[10];
};

constexpr FrameSet DoubleFrame = {{0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA, 0xCC, 0xB9, 0xCB, 0xCA}};
constexpr FrameSet SingleFrame = {{0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xB3, 0xC3, 0xB4, 0xC2, 0xC1}};

// The frame FramedBox draws with; a program copies a FrameSet into it at start.
extern FrameSet CurrentFrame;

void PutCell(std::uint16_t column, std::uint16_t row, unsigned char ch, std::uint8_t foreground,
             std::uint8_t background);
// Columns x1 to x2 of rows y1 to y2, both inclusive; x2 = x1 - 1 writes nothing.
void FillArea(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
              unsigned char ch, std::uint8_t foreground, std::uint8_t background);
// Columns x1 to x2 of row y, inclusive; x2 = x1 - 1 writes nothing.
void HLine(std::uint16_t x1, std::uint16_t x2, std::uint16_t y, unsigned char ch,
           std::uint8_t foreground, std::uint8_t background);
// Column x, rows y1 to y2 - 1.
void VLine(std::uint16_t x, std::uint16_t y1, std::uint16_t y2, unsigned char ch,
           std::uint8_t foreground, std::uint8_t background);
void PutText(std::uint16_t x, std::uint16_t y, const Text& text, std::uint8_t foreground,
             std::uint8_t background);
// The n characters at chars, as PutText writes a Text of them.
void PutChars(std::uint16_t x, std::uint16_t y, const unsigned char* chars, std::size_t n,
              std::uint8_t foreground, std::uint8_t background);
// The whole rectangle: solid colour b inside, a ring of CurrentFrame's
// characters in frame colour f on b around it.
void FramedBox(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
               std::uint8_t frameColour, std::uint8_t boxColour);
