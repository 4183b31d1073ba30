// Cell stores, runs and framed boxes, read back from VideoMemory.
#include <gtest/gtest.h>

#include "platform/console/video.h"
#include "textui/screen.h"

namespace {

struct Cell {
  unsigned char Ch;
  std::uint8_t Attr;
};

Cell At(int column, int row) {
  int offset = row * 160 + column * 2;
  return {VideoMemory[offset], VideoMemory[offset + 1]};
}

// A screen of a marker cell everywhere, so that every cell written shows.
void Blank() {
  for (int i = 0; i < VideoCells; ++i) {
    VideoMemory[2 * i] = '.';
    VideoMemory[2 * i + 1] = 0x00;
  }
}

int CellsWritten() {
  int n = 0;
  for (int i = 0; i < VideoCells; ++i)
    if (VideoMemory[2 * i] != '.' || VideoMemory[2 * i + 1] != 0x00) ++n;
  return n;
}

TEST(Screen, PutCellOffsetsAndAttributes) {
  struct Case {
    int Column, Row, Fg, Bg, Offset, Attr;
  } cases[] = {
      {0, 0, 14, 1, 0, 0x1E},   {79, 24, 7, 0, 3998, 0x07}, {0, 1, 0, 7, 160, 0x70},
      {5, 3, 15, 2, 490, 0x2F}, {79, 0, 12, 4, 158, 0x4C},
  };
  for (const Case& c : cases) {
    Blank();
    PutCell(c.Column, c.Row, 0x41, c.Fg, c.Bg);
    EXPECT_EQ(VideoMemory[c.Offset], 0x41) << c.Column << "," << c.Row;
    EXPECT_EQ(VideoMemory[c.Offset + 1], c.Attr) << c.Column << "," << c.Row;
    EXPECT_EQ(CellsWritten(), 1);
  }
}

TEST(Screen, RunsWriteExactlyTheirCells) {
  struct Case {
    const char* Name;
    void (*Draw)();
    int Cells;
  } cases[] = {
      {"HLine one cell", [] { HLine(4, 4, 2, 'x', 15, 1); }, 1},
      {"HLine x2 = x1 - 1", [] { HLine(4, 3, 2, 'x', 15, 1); }, 0},
      {"HLine ten cells", [] { HLine(70, 79, 2, 'x', 15, 1); }, 10},
      {"VLine half-open rows", [] { VLine(5, 3, 4, 'x', 15, 1); }, 1},
      {"VLine 3 to 14", [] { VLine(5, 3, 14, 'x', 15, 1); }, 11},
      {"FillArea one row", [] { FillArea(2, 6, 9, 6, 'x', 15, 1); }, 8},
      {"FillArea x2 = x1 - 1", [] { FillArea(2, 6, 1, 9, 'x', 15, 1); }, 0},
      {"FillArea block", [] { FillArea(33, 7, 47, 17, ' ', 15, 1); }, 15 * 11},
      {"PutText one char", [] { PutText(3, 3, Text("a"), 15, 1); }, 1},
  };
  for (const Case& c : cases) {
    Blank();
    c.Draw();
    EXPECT_EQ(CellsWritten(), c.Cells) << c.Name;
  }
  Blank();
  VLine(5, 3, 4, 'x', 15, 1);
  EXPECT_EQ(At(5, 3).Ch, 'x');
  EXPECT_EQ(At(5, 4).Ch, '.');
}

TEST(Screen, PutTextOneAttributeAcrossItsCells) {
  Blank();
  PutText(12, 12, Text("abc"), 0, 7);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(At(12 + i, 12).Ch, "abc"[i]);
    EXPECT_EQ(At(12 + i, 12).Attr, 0x70);
  }
  EXPECT_EQ(At(15, 12).Ch, '.');
  EXPECT_EQ(CellsWritten(), 3);
}

TEST(Screen, HLineRunsIntoTheNextRowThroughTheLinearBuffer) {
  Blank();
  HLine(78, 81, 0, 'x', 15, 1);
  EXPECT_EQ(At(78, 0).Ch, 'x');
  EXPECT_EQ(At(79, 0).Ch, 'x');
  EXPECT_EQ(At(0, 1).Ch, 'x');
  EXPECT_EQ(At(1, 1).Ch, 'x');
}

// The box ring: expected characters per frame for the corners and edges.
void ExpectBox(const FrameSet& frame, int x1, int y1, int x2, int y2, std::uint8_t fg,
               std::uint8_t bg) {
  const std::uint8_t ring = static_cast<std::uint8_t>(bg * 16 + fg);
  const std::uint8_t inside = static_cast<std::uint8_t>(bg * 16 + bg);
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      unsigned char want;
      if (x == x1 && y == y1) want = frame.Slot[0];
      else if (x == x1 && y == y2) want = frame.Slot[1];
      else if (x == x2 && y == y1) want = frame.Slot[2];
      else if (x == x2 && y == y2) want = frame.Slot[3];
      else if (y == y1 || y == y2) want = frame.Slot[4];
      else if (x == x1 || x == x2) want = frame.Slot[5];
      else want = 0xDB;
      bool border = x == x1 || x == x2 || y == y1 || y == y2;
      ASSERT_EQ(At(x, y).Ch, want) << x << "," << y;
      ASSERT_EQ(At(x, y).Attr, border ? ring : inside) << x << "," << y;
    }
  }
}

TEST(Screen, FramedBoxRingInBothFrames) {
  for (const FrameSet* frame : {&DoubleFrame, &SingleFrame}) {
    Blank();
    CurrentFrame = *frame;
    FramedBox(10, 10, 69, 14, 15, 7);
    ExpectBox(*frame, 10, 10, 69, 14, 15, 7);
    EXPECT_EQ(CellsWritten(), 60 * 5);
  }
  // The double frame's ring as drawn: ╔ ═ ╗ on top, ║ on the sides, ╚ ═ ╝ below.
  CurrentFrame = DoubleFrame;
  FramedBox(10, 10, 69, 14, 15, 7);
  EXPECT_EQ(At(10, 10).Ch, 0xC9);
  EXPECT_EQ(At(40, 10).Ch, 0xCD);
  EXPECT_EQ(At(69, 10).Ch, 0xBB);
  EXPECT_EQ(At(69, 12).Ch, 0xBA);
  EXPECT_EQ(At(10, 14).Ch, 0xC8);
  EXPECT_EQ(At(69, 14).Ch, 0xBC);
  EXPECT_EQ(At(11, 11).Attr, 0x77);
  EXPECT_EQ(At(10, 10).Attr, 0x7F);
}

TEST(Screen, TwoByTwoBoxIsFourCorners) {
  Blank();
  CurrentFrame = DoubleFrame;
  FramedBox(31, 6, 32, 7, 12, 4);
  EXPECT_EQ(At(31, 6).Ch, 0xC9);
  EXPECT_EQ(At(32, 6).Ch, 0xBB);
  EXPECT_EQ(At(31, 7).Ch, 0xC8);
  EXPECT_EQ(At(32, 7).Ch, 0xBC);
  EXPECT_EQ(CellsWritten(), 4);
  for (int x : {31, 32})
    for (int y : {6, 7}) EXPECT_EQ(At(x, y).Attr, 0x4C);
}

}  // namespace
