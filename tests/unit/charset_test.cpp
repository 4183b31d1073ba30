// The terminal's codeset and NO_COLOR: the form of each cell, whole flushes
// read back byte for byte and through libvterm, typed bytes of a codeset
// other than UTF-8, and the frame held back while keys wait.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/console/charset.h"
#include "platform/console/keyboard.h"
#include "platform/console/video.h"
#include "support/hex.h"
#include "support/pty.h"
#include "support/seams/capture.h"
#include "textui/screen.h"

namespace {

constexpr const char* Ascii = "ANSI_X3.4-1968";  // the codeset of C and POSIX
constexpr const char* Latin1 = "ISO-8859-1";

struct FormCase {
  const char* Codeset;
  bool Colours;
  std::uint8_t Code, Attribute;
  std::string Bytes;
  bool LineDrawing;
  int Style;
};

// clang-format off
const FormCase Forms[] = {
    // UTF-8 with colours: the code page 437 glyph in the cell's attribute.
    {"UTF-8", true, 0xC9, 0x4C, "\xE2\x95\x94", false, 0x4C},
    {"UTF-8", true, 0xDB, 0x44, "\xE2\x96\x88", false, 0x44},
    // Lines through the line-drawing set, double ones as single, shades as 'a'.
    {Ascii, true, 0xC9, 0x4C, "l", true, 0x4C},
    {Ascii, true, 0xBC, 0x4C, "j", true, 0x4C},
    {Ascii, true, 0xCD, 0x4C, "q", true, 0x4C},
    {Ascii, true, 0xBA, 0x4C, "x", true, 0x4C},
    {Ascii, true, 0xC5, 0x07, "n", true, 0x07},
    {Latin1, true, 0xB0, 0x07, "a", true, 0x07},
    {Latin1, true, 0xB2, 0x07, "a", true, 0x07},
    // A full block: a blank in its foreground colour.
    {Ascii, true, 0xDB, 0x44, " ", false, 0x44},
    {Latin1, true, 0xDB, 0x7E, " ", false, 0xEE},
    // Other glyphs in the codeset, '?' where it lacks them.
    {Ascii, true, 'A', 0x1F, "A", false, 0x1F},
    {Ascii, true, 0x82, 0x1F, "?", false, 0x1F},
    {Latin1, true, 0x82, 0x1F, "\xE9", false, 0x1F},
    {Latin1, true, 0xFA, 0x1E, "\xB7", false, 0x1E},
    {Latin1, true, 0x01, 0x07, "?", false, 0x07},
    {Latin1, true, 0x00, 0x07, " ", false, 0x07},
    // Without colours: the cursor bar and the input field reverse, the rest plain.
    {"UTF-8", false, 'A', 0x2F, "A", false, StyleReverse},
    {"UTF-8", false, 'A', 0x1E, "A", false, StyleReverse},
    {"UTF-8", false, 0xDB, 0x11, " ", false, StyleReverse},
    {"UTF-8", false, 'A', 0x1F, "A", false, 0x07},
    {"UTF-8", false, 0xDB, 0x77, "\xE2\x96\x88", false, 0x07},
    {"UTF-8", false, 0xC9, 0x7F, "\xE2\x95\x94", false, 0x07},
    {Ascii, false, 0xDB, 0x77, " ", false, StyleReverse},
    {Ascii, false, 0xC9, 0x4C, "l", true, 0x07},
};
// clang-format on

std::string Cells(const Emulator& e, int row, int from, int to) {
  std::string s;
  for (int c = from; c <= to; ++c) s += e.Cell(c, row).Utf8;
  return s;
}

// Each test sets its codeset; the rest of the suite runs in UTF-8 with colours.
struct CharsetTest : testing::Test {
  std::vector<std::string> writes;
  void SetUp() override {
    CaptureOutput(true);
    VideoSetTerminalSize(80, 25);
    VideoCaptureFlushes(&writes);
  }
  void TearDown() override {
    VideoCaptureFlushes(nullptr);
    CharsetSet("UTF-8", true);
  }
  // A cleared screen with the chooser's window and an é in the list colours,
  // flushed whole.
  std::string DrawWindow() {
    ClearScreen();
    CurrentFrame = DoubleFrame;
    FramedBox(31, 6, 49, 18, 12, 4);
    PutText(33, 7, Text(" \x82t\x82 "), 15, 2);
    PutText(33, 8, Text(" LIST "), 15, 1);
    writes.clear();
    VideoFlush();
    return writes.empty() ? std::string() : writes[0];
  }
};

TEST_F(CharsetTest, CellForms) {
  for (const FormCase& c : Forms) {
    CharsetSet(c.Codeset, c.Colours);
    CellForm form = CellOut(c.Code, c.Attribute);
    SCOPED_TRACE(std::string(c.Codeset) + (c.Colours ? "" : " no colour") + " code " +
                 std::to_string(c.Code) + " in " + std::to_string(c.Attribute));
    EXPECT_EQ(Hex(form.Bytes), Hex(c.Bytes));
    EXPECT_EQ(form.LineDrawing, c.LineDrawing);
    EXPECT_EQ(form.Style, c.Style);
  }
}

TEST_F(CharsetTest, AsciiFrameIsLineDrawingAndReadsBackAsSingleLines) {
  CharsetSet(Ascii, true);
  std::string bytes = DrawWindow();
  for (unsigned char b : bytes) ASSERT_LT(b, 0x80) << Hex(bytes);
  // The top frame: into the line set, the corner, 17 lines and the corner.
  EXPECT_NE(bytes.find("\x1b(0lqqqqqqqqqqqqqqqqqk"), std::string::npos) << Hex(bytes);
  // The flush ends in the ASCII set, before the cursor goes home.
  EXPECT_LT(bytes.rfind("\x1b(0"), bytes.rfind("\x1b(B")) << Hex(bytes);
  Emulator e;
  e.Feed(bytes);
  EXPECT_EQ(e.Cell(31, 6).CodePoint, U'┌');
  EXPECT_EQ(e.Cell(49, 6).CodePoint, U'┐');
  EXPECT_EQ(e.Cell(31, 18).CodePoint, U'└');
  EXPECT_EQ(e.Cell(40, 18).CodePoint, U'─');
  EXPECT_EQ(e.Cell(31, 12).CodePoint, U'│');
  // The fill a blank in red, the text after the frame in ASCII.
  EXPECT_EQ(e.Cell(32, 12).CodePoint, U' ');
  EXPECT_EQ(e.Cell(32, 12).BgDos, 4);
  EXPECT_EQ(Cells(e, 7, 33, 37), " ?t? ");
  EXPECT_EQ(Cells(e, 8, 33, 38), " LIST ");
  // What comes after the flush is not drawn in lines.
  e.Feed("q");
  EXPECT_EQ(e.Cell(e.CursorColumn() - 1, e.CursorRow()).CodePoint, U'q');
}

TEST_F(CharsetTest, Latin1FrameAndLetters) {
  CharsetSet(Latin1, true);
  std::string bytes = DrawWindow();
  EXPECT_NE(bytes.find("\x1b(0lqqqqqqqqqqqqqqqqqk"), std::string::npos) << Hex(bytes);
  EXPECT_NE(bytes.find(" \xE9t\xE9 "), std::string::npos) << Hex(bytes);
  for (unsigned char b : bytes) EXPECT_TRUE(b < 0x80 || b == 0xE9) << Hex(bytes);
}

TEST_F(CharsetTest, Utf8FlushIsUnchanged) {
  std::string before = DrawWindow();
  CharsetSet("UTF-8", true);
  EXPECT_EQ(Hex(DrawWindow()), Hex(before));
  EXPECT_EQ(before.find("\x1b("), std::string::npos);
  EXPECT_NE(before.find("\xE2\x95\x94"), std::string::npos);
}

// Every SGR parameter list in bytes that sets a colour (30-49, 90-107).
std::vector<std::string> ColourSequences(const std::string& bytes) {
  std::vector<std::string> found;
  static const std::regex sgr("\x1b\\[([0-9;]*)m");
  for (std::sregex_iterator it(bytes.begin(), bytes.end(), sgr), end; it != end; ++it) {
    std::string params = (*it)[1];
    std::size_t from = 0;
    while (from <= params.size()) {
      std::size_t to = params.find(';', from);
      if (to == std::string::npos) to = params.size();
      int n = to > from ? std::stoi(params.substr(from, to - from)) : 0;
      if ((n >= 30 && n <= 49) || (n >= 90 && n <= 107)) found.push_back(it->str());
      from = to + 1;
    }
  }
  return found;
}

TEST_F(CharsetTest, NoColourDrawsPlainAndReverseOnly) {
  for (const char* codeset : {"UTF-8", Ascii}) {
    SCOPED_TRACE(codeset);
    CharsetSet(codeset, true);
    EXPECT_FALSE(ColourSequences(DrawWindow()).empty());
    CharsetSet(codeset, false);
    std::string bytes = DrawWindow();
    EXPECT_TRUE(ColourSequences(bytes).empty()) << Hex(bytes);
    Emulator e;
    e.Feed(bytes);
    // The bar (white on green) reverse, the list and frame in the default colours.
    for (int c = 33; c <= 37; ++c) EXPECT_TRUE(e.Cell(c, 7).Reverse) << c;
    for (int c : {31, 33, 36}) {
      EXPECT_FALSE(e.Cell(c, 8).Reverse) << c;
      EXPECT_EQ(e.Cell(c, 8).FgAnsi, -1) << c;
      EXPECT_EQ(e.Cell(c, 8).BgAnsi, -1) << c;
    }
    // The fill: full blocks in UTF-8, reverse blanks otherwise.
    EXPECT_EQ(e.Cell(32, 12).CodePoint, codeset == Ascii ? U' ' : U'█');
    EXPECT_EQ(e.Cell(32, 12).Reverse, codeset == Ascii);
  }
}

TEST_F(CharsetTest, TypedBytesOfTheCodeset) {
  struct Case {
    const char* Codeset;
    std::string Bytes;
    std::vector<int> Codes;
  };
  const Case cases[] = {
      {Latin1, "\xE9", {0x82}},                     // é
      {Latin1, "a\xE7\x1b[B", {'a', 0x87, 0, 80}},  // ç between keys
      {Latin1, "\xA4", {}},                         // ¤: code page 437 lacks it
      {Ascii, "\xE9z", {'z'}},                      // not ASCII: dropped alone
      {"UTF-8", "\xC3\xA9", {0x82}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Codeset) + " " + Hex(c.Bytes));
    CharsetSet(c.Codeset, true);
    KeyDecoder decoder;
    std::vector<int> codes;
    DecodeBytes(decoder, c.Bytes, codes);
    DecodeTimeout(decoder, codes);
    EXPECT_EQ(codes, c.Codes);
  }
}

TEST_F(CharsetTest, FrameHeldWhileKeysWaitForAThirtiethOfASecondAtMost) {
  ClearScreen();
  VideoFlush();
  writes.clear();
  PutText(0, 0, Text("A"), 7, 0);
  VideoFlushOrHold(true);
  EXPECT_TRUE(writes.empty());
  PutText(0, 0, Text("B"), 7, 0);
  VideoFlushOrHold(false);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_NE(writes[0].find('B'), std::string::npos);

  writes.clear();
  PutText(0, 0, Text("C"), 7, 0);
  VideoFlushOrHold(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  VideoFlushOrHold(true);
  EXPECT_EQ(writes.size(), 1u) << "a frame held back longer than 1/30 s is sent";
}

}  // namespace
