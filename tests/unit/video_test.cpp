// The presenter: the DOS-to-ANSI colour mapping, the glyphs, and the diff
// flush, whose bytes are fed to a real terminal emulator (libvterm) and must
// draw exactly what VideoMemory holds.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/console/video.h"
#include "support/hex.h"
#include "support/pty.h"
#include "support/seams/capture.h"
#include "textui/screen.h"

namespace {

void SetCell(int column, int row, std::uint8_t ch, std::uint8_t attribute) {
  VideoMemory[row * 160 + column * 2] = ch;
  VideoMemory[row * 160 + column * 2 + 1] = attribute;
}

// Each test starts from a cleared screen that the capture has seen.
class VideoTest : public testing::Test {
 protected:
  void SetUp() override {
    CaptureOutput(true);
    ConsoleCaptured().clear();
    VideoSetTerminalSize(80, 25);
    VideoCaptureFlushes(&writes);
    ClearScreen();
    VideoFlush();
    writes.clear();
  }
  void TearDown() override {
    VideoCaptureFlushes(nullptr);
    VideoSetTerminalSize(80, 25);
  }

  // Every flush so far, fed to the emulator.
  void FeedAll(Emulator& e) {
    for (auto& w : writes) e.Feed(w);
  }

  // The emulator shows exactly what VideoMemory holds.
  void ExpectShowsVideoMemory(const Emulator& e, int rows = 25) {
    int wrong = 0;
    for (int row = 0; row < rows; ++row)
      for (int col = 0; col < 80; ++col) {
        std::uint8_t ch = VideoMemory[row * 160 + col * 2];
        std::uint8_t attribute = VideoMemory[row * 160 + col * 2 + 1];
        ScreenCell cell = e.Cell(col, row);
        int expectCh = ch == 0 ? ' ' : ch;
        if (cell.Cp437 != expectCh || cell.Attribute() != attribute) {
          if (++wrong <= 10)
            ADD_FAILURE() << "cell (" << col << "," << row << "): shows " << cell.Cp437 << " in "
                          << cell.Attribute() << ", VideoMemory holds " << int(ch) << " in "
                          << int(attribute);
        }
        // 0x07 in the terminal's own colours, every other attribute in
        // palette colours (light grey on blue is not the default grey).
        if ((cell.FgAnsi == -1) != (attribute == 0x07) ||
            (cell.BgAnsi == -1) != (attribute == 0x07)) {
          if (++wrong <= 10)
            ADD_FAILURE() << "cell (" << col << "," << row << ") in " << int(attribute)
                          << " drawn in colours " << cell.FgAnsi << " on " << cell.BgAnsi;
        }
      }
    EXPECT_EQ(wrong, 0);
  }

  std::vector<std::string> writes;
};

// DOS colour n as SGR foreground; background is the same plus 10.
constexpr int ForegroundSgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

TEST(Colours, EveryAttribute) {
  for (int attribute = 0; attribute < 256; ++attribute) {
    std::string expected = attribute == 0x07
                               ? std::string("\x1b[0m")
                               : "\x1b[0;" + std::to_string(ForegroundSgr[attribute & 15]) + ";" +
                                     std::to_string(ForegroundSgr[attribute >> 4] + 10) + "m";
    EXPECT_EQ(AttributeSgr(static_cast<std::uint8_t>(attribute)), expected)
        << "attribute " << attribute;
  }
}

TEST(Colours, NamedCases) {
  EXPECT_EQ(AttributeSgr(0x07), "\x1b[0m");        // the terminal's own colours
  EXPECT_EQ(AttributeSgr(0x1E), "\x1b[0;93;44m");  // yellow on blue
  EXPECT_EQ(AttributeSgr(0x1F), "\x1b[0;97;44m");  // white on blue
  EXPECT_EQ(AttributeSgr(0x4E), "\x1b[0;93;41m");  // yellow on red
  EXPECT_EQ(AttributeSgr(0x0C), "\x1b[0;91;40m");  // light red on black
  EXPECT_EQ(AttributeSgr(0x03), "\x1b[0;36;40m");  // cyan
  EXPECT_EQ(AttributeSgr(0x06), "\x1b[0;33;40m");  // brown
  EXPECT_EQ(AttributeSgr(0x70), "\x1b[0;30;47m");  // black on light grey
  EXPECT_EQ(AttributeSgr(0x17), "\x1b[0;37;44m");  // grey on blue is not the default
  EXPECT_EQ(AttributeSgr(0x00), "\x1b[0;30;40m");
  EXPECT_EQ(AttributeSgr(0xF0), "\x1b[0;30;107m");  // bright white background
  EXPECT_EQ(AttributeSgr(0x9F), "\x1b[0;97;104m");  // bit 7 is a bright background
}

TEST(Colours, TextAttributeIsDosDefault) { EXPECT_EQ(TextAttribute(), 0x07); }

TEST(Glyphs, AFewCodes) {
  EXPECT_STREQ(Cp437Glyph(0xC9), "\u2554");  // ╔
  EXPECT_STREQ(Cp437Glyph(0xCD), "\u2550");  // ═
  EXPECT_STREQ(Cp437Glyph(0xBA), "\u2551");  // ║
  EXPECT_STREQ(Cp437Glyph(0xDA), "\u250C");  // ┌
  EXPECT_STREQ(Cp437Glyph(0xDB), "\u2588");  // █
  EXPECT_STREQ(Cp437Glyph(0xFA), "\u00B7");  // ·
  EXPECT_STREQ(Cp437Glyph(0x82), "\u00E9");  // é
  EXPECT_STREQ(Cp437Glyph(0x01), "\u263A");  // ☺
  EXPECT_STREQ(Cp437Glyph(0x1F), "\u25BC");  // ▼
  EXPECT_STREQ(Cp437Glyph(0x7F), "\u2302");  // ⌂
  EXPECT_STREQ(Cp437Glyph(0x00), " ");
  EXPECT_STREQ(Cp437Glyph('A'), "A");
}

TEST_F(VideoTest, ClearScreenFillsAndClearsTheTerminal) {
  SetCell(5, 5, 'x', 0x1E);
  ClearScreen();
  for (int i = 0; i < VideoCells; ++i) {
    ASSERT_EQ(VideoMemory[2 * i], 0x20);
    ASSERT_EQ(VideoMemory[2 * i + 1], 0x07);
  }
  EXPECT_EQ(CursorColumn(), 0);
  EXPECT_EQ(CursorRow(), 0);
  VideoFlush();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_NE(writes[0].find("\x1b[H\x1b[2J"), std::string::npos) << Hex(writes[0]);
  EXPECT_EQ(writes[0].find("\x1b[?1049h"), std::string::npos);
  // Homed, and nothing else to draw: a blank screen is what ESC[2J leaves.
  EXPECT_LT(writes[0].size(), 40u) << Hex(writes[0]);
}

TEST_F(VideoTest, NothingChangedSendsNothing) {
  VideoFlush();
  VideoFlush();
  EXPECT_TRUE(writes.empty());
}

TEST_F(VideoTest, OneCellChangedIsOneSmallWrite) {
  SetCell(30, 10, 'X', 0x1E);
  VideoFlush();
  ASSERT_EQ(writes.size(), 1u);
  // To the cell, its colours from the default ones, the glyph, back to the
  // default colours and to the BIOS cursor, which stays where it was: not
  // hidden and shown again.
  EXPECT_EQ(Hex(writes[0]), Hex("\x1b[11;31H\x1b[93;44mX\x1b[m\x1b[H"));

  Emulator e;
  FeedAll(e);
  ExpectShowsVideoMemory(e);
  EXPECT_EQ(e.CursorColumn(), 0);
  EXPECT_EQ(e.CursorRow(), 0);
}

TEST_F(VideoTest, BoxDrawnAsGlyphsAndColours) {
  CurrentFrame = DoubleFrame;
  FramedBox(20, 8, 59, 16, 15, 1);
  PutText(22, 12, "Press any key", 14, 1);
  VideoFlush();
  ASSERT_EQ(writes.size(), 1u);
  Emulator e;
  FeedAll(e);
  ExpectShowsVideoMemory(e);
  ScreenCell corner = e.Cell(20, 8);
  EXPECT_EQ(corner.Utf8, "\u2554");
  EXPECT_EQ(corner.FgAnsi, 15);
  EXPECT_EQ(corner.BgAnsi, 4);  // DOS blue is ANSI 4
  EXPECT_EQ(corner.BgDos, 1);
  EXPECT_EQ(e.RowCp437(12).substr(22, 13), "Press any key");
}

TEST_F(VideoTest, FlushesDrawWhatVideoMemoryHolds) {
  std::mt19937 random(437);
  Emulator e;
  for (int round = 0; round < 6; ++round) {
    int changes = round == 0 ? VideoCells : 1 + int(random() % 300);
    for (int k = 0; k < changes; ++k) {
      int cell = round == 0 ? k : int(random() % VideoCells);
      std::uint8_t attribute = random() % 4 == 0 ? 0x07 : std::uint8_t(random());
      SetCell(cell % 80, cell / 80, std::uint8_t(random()), attribute);
    }
    // The corners, the last column (the terminal waits there to wrap) and the
    // bottom-right cell (writing it must not scroll).
    SetCell(79, 0, 0xBB, 0x1F);
    SetCell(0, 1, 0xBA, 0x1F);
    SetCell(79, 24, 0xBC, 0x4E);
    SetCell(0, 24, 0xC8, 0x4E);
    SetCursor(int(random() % 80), int(random() % 25));
    VideoFlush();
    FeedAll(e);
    writes.clear();
    ExpectShowsVideoMemory(e);
    EXPECT_EQ(e.CursorColumn(), CursorColumn());
    EXPECT_EQ(e.CursorRow(), CursorRow());
    EXPECT_TRUE(e.CursorVisible());
  }
}

TEST_F(VideoTest, InvalidateRedrawsEverything) {
  CurrentFrame = DoubleFrame;
  FramedBox(2, 2, 40, 10, 14, 4);
  VideoFlush();
  writes.clear();
  // A terminal whose contents were lost (a resize): the next flush clears it
  // and draws every cell again.
  Emulator e;
  e.Feed("garbage all over\r\n\x1b[0;31;42mmore garbage");
  VideoInvalidate();
  VideoFlush();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_NE(writes[0].find("\x1b[H\x1b[2J"), std::string::npos);
  FeedAll(e);
  ExpectShowsVideoMemory(e);
}

TEST_F(VideoTest, ZeroIsABlank) {
  SetCell(3, 3, 0x00, 0x07);  // looks the same as the blank the clearing left
  VideoFlush();
  EXPECT_TRUE(writes.empty());
  SetCell(4, 3, 0x00, 0x1F);
  VideoFlush();
  ASSERT_EQ(writes.size(), 1u);
  Emulator e;
  FeedAll(e);
  EXPECT_EQ(e.Cell(4, 3).Utf8, " ");
  EXPECT_EQ(e.Cell(4, 3).BgDos, 1);
}

TEST_F(VideoTest, SetCursorMovesOnlyTheCursor) {
  SetCursor(10, 5);
  VideoFlush();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], "\x1b[6;11H");
  VideoFlush();
  EXPECT_EQ(writes.size(), 1u);  // it is already there
}

TEST_F(VideoTest, ConsoleWriteFlushesFirstAndLeavesTheCursor) {
  SetCell(1, 1, 'A', 0x1F);
  ConsoleWrite("Runtime error 002 at 0002:0010.\n");
  ASSERT_EQ(writes.size(), 1u);  // the flush came first
  EXPECT_EQ(ConsoleCaptured(), "Runtime error 002 at 0002:0010.\n");
  // The cursor now stands after the console output; a later flush draws its
  // cells between a cursor save and restore and does not move it.
  SetCell(2, 2, 'B', 0x1F);
  VideoFlush();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1].substr(0, 2),
            "\x1b"
            "7")
      << Hex(writes[1]);
  EXPECT_EQ(writes[1].substr(writes[1].size() - 2),
            "\x1b"
            "8")
      << Hex(writes[1]);
  // The colours after other output are unknown: set whole.
  EXPECT_NE(writes[1].find("\x1b[0;97;44mB"), std::string::npos) << Hex(writes[1]);
  VideoFlush();
  EXPECT_EQ(writes.size(), 2u);
}

// One step of a list's highlight bar (rows of 15 cells, white on blue, the
// bar white on green) sends the two rows and nothing else: each row's text in
// its colours, only the colour that changes, and the cursor back home without
// being hidden and shown again.
TEST_F(VideoTest, HighlightStepSendsOnlyTheTwoRows) {
  const char* names[3] = {" \\..           ", " FR.DIO        ", " DE.DIO        "};
  for (int r = 0; r < 3; ++r) PutText(33, 7 + r, names[r], 15, r == 0 ? 2 : 1);
  VideoFlush();
  PutText(33, 7, names[0], 15, 1);
  PutText(33, 8, names[1], 15, 2);
  VideoFlush();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(Hex(writes[1]), Hex(std::string("\x1b[8;34H\x1b[97;44m") + names[0] +
                                "\x1b[9;34H\x1b[42m" + names[1] + "\x1b[m\x1b[H"));
  Emulator e;
  FeedAll(e);
  ExpectShowsVideoMemory(e);
}

TEST_F(VideoTest, CursorHiddenOnlyWhileItMoves) {
  SetCell(3, 3, 'a', 0x1F);
  SetCursor(10, 5);
  VideoFlush();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].substr(0, 6), "\x1b[?25l") << Hex(writes[0]);
  EXPECT_EQ(writes[0].substr(writes[0].size() - 13), "\x1b[6;11H\x1b[?25h") << Hex(writes[0]);
  SetCell(4, 3, 'b', 0x1F);  // the cursor stays at (10, 5)
  VideoFlush();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1].find("\x1b[?25"), std::string::npos) << Hex(writes[1]);
  Emulator e;
  FeedAll(e);
  ExpectShowsVideoMemory(e);
  EXPECT_EQ(e.CursorColumn(), 10);
  EXPECT_EQ(e.CursorRow(), 5);
}

// On a 24-row terminal the screen's last row is never sent and nothing scrolls.
TEST_F(VideoTest, TwentyFourRowTerminal) {
  VideoSetTerminalSize(80, 24);
  std::mt19937 random(24);
  for (int i = 0; i < VideoCells; ++i)
    SetCell(i % 80, i / 80, std::uint8_t('A' + random() % 26), std::uint8_t(random()));
  SetCursor(5, 24);
  VideoFlush();
  Emulator e(80, 24);
  FeedAll(e);
  ExpectShowsVideoMemory(e, 24);
  EXPECT_EQ(e.CursorColumn(), 5);
  EXPECT_EQ(e.CursorRow(), 23);  // the BIOS cursor's row 24 is not there
  for (auto& w : writes) EXPECT_EQ(w.find("\x1b[25"), std::string::npos) << Hex(w);
}

// Below 80 x 24 the terminal shows one line that says so, and nothing of the
// screen; big enough again, the whole screen is drawn anew.
TEST_F(VideoTest, TooSmallTerminalShowsOneLineThenTheWholeScreen) {
  CurrentFrame = DoubleFrame;
  FramedBox(31, 6, 49, 18, 12, 4);
  VideoFlush();
  Emulator e;
  FeedAll(e);
  writes.clear();

  for (auto [columns, rows, shown] : {std::tuple{60, 20, "Make the terminal at least 80 x 24"},
                                      std::tuple{80, 23, "Make the terminal at least 80 x 24"},
                                      std::tuple{20, 10, "Make the terminal a"}}) {
    VideoSetTerminalSize(columns, rows);
    e.Resize(columns, rows);
    VideoInvalidate();  // as after every resize
    VideoFlush();
    FeedAll(e);
    writes.clear();
    EXPECT_EQ(e.RowText(0), shown + std::string(columns - std::strlen(shown), ' '));
    for (int row = 1; row < rows; ++row)
      EXPECT_EQ(e.RowText(row), std::string(columns, ' '))
          << columns << " x " << rows << " row " << row;
  }
  // Changes meanwhile send nothing; the cursor parks under the line.
  SetCell(33, 7, 'x', 0x1F);
  VideoFlush();
  EXPECT_TRUE(writes.empty());
  VideoParkCursor();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], "\x1b[2H");
  writes.clear();

  VideoSetTerminalSize(80, 24);
  e.Resize(80, 24);
  VideoInvalidate();
  VideoFlush();
  FeedAll(e);
  ExpectShowsVideoMemory(e, 24);
  EXPECT_EQ(e.Cell(33, 7).Utf8, "x");
}

struct ParkCase {
  const char* Name;
  int TerminalRows;
  int Row;  // the lowest row given a non-blank cell, -1 none
  std::uint8_t Ch, Attribute;
  const char* Sent;
};

// The cursor goes to column 1 of the row below the lowest row that shows
// anything but blanks, at most to the terminal's last row.
TEST_F(VideoTest, ParkingUnderTheWindow) {
  const ParkCase cases[] = {
      {"a window down to row 18", 25, 18, 0xBC, 0x4C, "\x1b[20H"},
      {"nothing drawn", 25, -1, 0, 0, "\x1b[H"},
      {"a blue blank counts", 25, 10, ' ', 0x11, "\x1b[12H"},
      {"a NUL in 0x07 is blank", 25, 10, 0x00, 0x07, "\x1b[H"},
      {"the last row drawn on", 25, 24, 'x', 0x07, "\x1b[25H"},
      {"24 rows, the last drawn on", 24, 23, 'x', 0x07, "\x1b[24H"},
      {"40 rows", 40, 24, 'x', 0x07, "\x1b[26H"},
  };
  for (const ParkCase& c : cases) {
    SCOPED_TRACE(c.Name);
    VideoSetTerminalSize(80, c.TerminalRows);
    ClearScreen();
    if (c.Row >= 0) SetCell(40, c.Row, c.Ch, c.Attribute);
    VideoFlush();
    writes.clear();
    VideoParkCursor();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(Hex(writes[0]), Hex(c.Sent));
    writes.clear();
  }
}

// Parked once: the error report written afterwards stays where it is, and a
// second parking (the end after the report) does not move the cursor over it.
TEST_F(VideoTest, ParkedUntilTheNextDrawing) {
  SetCell(40, 18, 'x', 0x1F);
  VideoFlush();
  writes.clear();
  VideoParkCursor();
  ConsoleWrite("Runtime error 005 at 0002:0010.\n");
  VideoFlush();
  VideoParkCursor();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], "\x1b[20H");
  // Drawing again (a program that goes on) and ending parks anew.
  SetCell(40, 20, 'z', 0x1F);
  VideoFlush();
  VideoParkCursor();
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[2], "\x1b[22H");
}

TEST(VideoTestMode, FlushWithoutCaptureDoesNothing) {
  CaptureOutput(true);
  ConsoleCaptured().clear();
  ClearScreen();
  VideoFlush();  // no terminal: nothing happens, nothing breaks
  ConsoleWrite("^C\n");
  EXPECT_EQ(ConsoleCaptured(), "^C\n");
}

}  // namespace
