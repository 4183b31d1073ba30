// The line input box, run in-process. The keyboard is a key script;
// a script that runs out ends the program with KeyScriptEnded, which leaves
// the screen as the box had drawn it up to that key.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/runtime.h"
#include "platform/console/keyboard.h"
#include "platform/console/video.h"
#include "platform/start/program.h"
#include "support/seams/keyscript.h"
#include "support/seams/testprogram.h"
#include "textui/lineinput.h"
#include "textui/screen.h"

namespace {

const char* const PairerPrompt = "Output filename (without extension) : ";  // 38 characters
constexpr int Row = 12;

struct Outcome {
  int ExitCode = 0;
  bool Returned = false;
  Text Result;
};

Outcome RunBox(const std::vector<int>& keys, std::uint8_t classSet = 7,
               const Text& prompt = PairerPrompt) {
  std::memset(VideoMemory, 0, sizeof VideoMemory);
  CurrentFrame = DoubleFrame;
  KeyScript(keys);
  Outcome out;
  out.ExitCode = RunTestProgram({}, 200000, [&] {
    out.Result = LineInput(prompt, classSet);
    out.Returned = true;
  });
  KeyScriptClear();
  return out;
}

std::vector<int> Chars(const std::string& s) {
  std::vector<int> keys;
  for (unsigned char c : s) keys.push_back(c);
  return keys;
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<int> Repeat(int code, int n) { return std::vector<int>(n, code); }

unsigned char CellChar(int column, int row) { return VideoMemory[row * 160 + column * 2]; }
std::uint8_t CellAttr(int column, int row) { return VideoMemory[row * 160 + column * 2 + 1]; }

// The characters of columns from..to (inclusive) of a row.
std::string RowChars(int row, int from, int to) {
  std::string s;
  for (int c = from; c <= to; ++c) s += static_cast<char>(CellChar(c, row));
  return s;
}

// Checks the field of a prompt of length p: columns p+13 to 67 blue on blue
// full blocks except the text shown from p+14 and the marker after it, in
// yellow on blue.
void ExpectField(const std::string& shown, int p = 38) {
  SCOPED_TRACE("field showing \"" + shown + "\"");
  int textStart = p + 14;
  for (int col = p + 13; col <= 67; ++col) {
    int i = col - textStart;
    if (i >= 0 && i < static_cast<int>(shown.size())) {
      EXPECT_EQ(CellChar(col, Row), static_cast<unsigned char>(shown[i])) << "column " << col;
      EXPECT_EQ(CellAttr(col, Row), 0x1E) << "column " << col;
    } else if (!shown.empty() && i == static_cast<int>(shown.size())) {
      EXPECT_EQ(CellChar(col, Row), 0xFA) << "marker column " << col;
      EXPECT_EQ(CellAttr(col, Row), 0x1E) << "marker column " << col;
    } else {
      EXPECT_EQ(CellChar(col, Row), 0xDB) << "column " << col;
      EXPECT_EQ(CellAttr(col, Row), 0x11) << "column " << col;
    }
  }
}

class LineInputTest : public ::testing::Test {
 protected:
  void TearDown() override { KeyScriptClear(); }
};

// ---------------------------------------------------------------- accept table

TEST(CharClassTest, FlagValues) {
  EXPECT_EQ(Digits, 1);
  EXPECT_EQ(Letters, 2);
  EXPECT_EQ(NoSpace, 4);
  EXPECT_EQ(OtherChars, 8);
  EXPECT_EQ(Dash, 16);
  EXPECT_EQ(AnyChar, 32);
  std::uint8_t set = Digits | Letters | NoSpace;
  EXPECT_EQ(set, 7);
}

struct AcceptRow {
  const char* Name;
  std::uint8_t Code;
  // Expected answer for the class sets of AcceptSets, in order.
  const char* Answers;
};

// 0, the single flags, 7 (the pairer's), 32 and 36, and the two bits without effect.
const std::uint8_t AcceptSets[] = {0, 1, 2, 4, 8, 16, 32, 7, 36, 64, 128};

// clang-format off
const AcceptRow AcceptTable[] = {
    //                     sets: 0  1  2  4  8 16 32  7 36 64 128
    {"a", 'a',                   "0  0  1  0  0  0  1  1  1  0  0"},
    {"Z", 'Z',                   "0  0  1  0  0  0  1  1  1  0  0"},
    {"5", '5',                   "0  1  0  0  0  0  1  1  1  0  0"},
    {"apostrophe", '\'',         "0  0  1  0  0  0  1  1  1  0  0"},
    {"0x82 e acute", 0x82,       "0  0  1  0  0  0  1  1  1  0  0"},
    {"0x86 a ring", 0x86,        "0  0  0  0  1  0  1  0  1  0  0"},
    {"0x89 e diaeresis", 0x89,   "0  0  0  0  1  0  1  0  1  0  0"},
    {"0x93 o circumflex", 0x93,  "0  0  0  0  1  0  1  0  1  0  0"},
    {"0x97 u grave", 0x97,       "0  0  0  0  1  0  1  0  1  0  0"},
    {"space", ' ',               "1  1  1  0  1  1  1  0  0  1  1"},
    {"dash", '-',                "0  0  0  0  0  1  1  0  1  0  0"},
    {"dot", '.',                 "0  0  0  0  1  0  1  0  1  0  0"},
    {"underscore", '_',          "0  0  0  0  1  0  1  0  1  0  0"},
    {"Esc", 27,                  "0  0  0  0  1  0  1  0  1  0  0"},
    {"Tab", 9,                   "0  0  0  0  1  0  1  0  1  0  0"},
    {"LF, Ctrl-J", 10,           "0  0  0  0  1  0  1  0  1  0  0"},
    {"0xFF", 0xFF,               "0  0  0  0  1  0  1  0  1  0  0"},
    {"Enter", 13,                "0  0  0  0  0  0  0  0  0  0  0"},
    {"NUL", 0,                   "0  0  0  0  0  0  0  0  0  0  0"},
    {"Backspace", 8,             "0  0  0  0  0  0  0  0  0  0  0"},
};
// clang-format on

TEST(AcceptsKeyTest, Table) {
  for (const AcceptRow& row : AcceptTable) {
    std::string answers;
    for (char ch : std::string(row.Answers))
      if (ch != ' ') answers += ch;
    ASSERT_EQ(answers.size(), std::size(AcceptSets)) << row.Name;
    for (std::size_t i = 0; i < answers.size(); ++i)
      EXPECT_EQ(AcceptsKey(AcceptSets[i], row.Code), answers[i] == '1')
          << row.Name << " with class set " << int(AcceptSets[i]);
  }
}

// From 0x80 up only the nine listed letters are Letters; every other code is
// one of the OtherChars.
TEST(AcceptsKeyTest, CodesFrom0x80Up) {
  const std::string listed = "\x82\x83\x84\x85\x87\x88\x8A\x8B\x8C";
  for (int c = 0x80; c <= 0xFF; ++c) {
    bool letter = listed.find(static_cast<char>(c)) != std::string::npos;
    SCOPED_TRACE("code " + std::to_string(c));
    EXPECT_EQ(AcceptsKey(7, c), letter);
    EXPECT_EQ(AcceptsKey(Letters, c), letter);
    EXPECT_EQ(AcceptsKey(OtherChars, c), !letter);
    EXPECT_EQ(AcceptsKey(Letters | OtherChars, c), true);
    EXPECT_TRUE(AcceptsKey(32, c));
    EXPECT_TRUE(AcceptsKey(36, c));
    EXPECT_FALSE(AcceptsKey(0, c));
    EXPECT_FALSE(AcceptsKey(Digits | Dash | NoSpace, c));
  }
}

// Every class set against every code, checked against the data model's
// table read as a rule of its own.
TEST(AcceptsKeyTest, EverySetEveryCode) {
  const std::string listed = "\x82\x83\x84\x85\x87\x88\x8A\x8B\x8C";
  for (int set = 0; set < 256; ++set) {
    for (int c = 0; c < 256; ++c) {
      bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '\'' ||
                    (c >= 0x80 && listed.find(static_cast<char>(c)) != std::string::npos);
      bool digit = c >= '0' && c <= '9';
      bool expected;
      if (c == 13 || c == 0 || c == 8) expected = false;
      else if (c == ' ') expected = !(set & 4);
      else
        expected = (set & 32) || (letter && (set & 2)) || (digit && (set & 1)) ||
                   (c == '-' && (set & 16)) || (!letter && !digit && c != '-' && (set & 8));
      ASSERT_EQ(AcceptsKey(set, c), expected) << "set " << set << " code " << c;
    }
  }
}

// ---------------------------------------------------------------- the box

TEST_F(LineInputTest, OpeningDrawsBoxPromptAndEmptyField) {
  Outcome out = RunBox({});
  EXPECT_EQ(out.ExitCode, KeyScriptEnded);
  EXPECT_FALSE(out.Returned);
  // Frame white on light grey, columns 10 to 69, rows 10 to 14.
  EXPECT_EQ(CellChar(10, 10), 0xC9);
  EXPECT_EQ(CellChar(69, 10), 0xBB);
  EXPECT_EQ(CellChar(10, 14), 0xC8);
  EXPECT_EQ(CellChar(69, 14), 0xBC);
  EXPECT_EQ(CellChar(40, 10), 0xCD);
  EXPECT_EQ(CellChar(40, 14), 0xCD);
  EXPECT_EQ(CellChar(10, 12), 0xBA);
  EXPECT_EQ(CellChar(69, 12), 0xBA);
  for (int col = 10; col <= 69; ++col) {
    EXPECT_EQ(CellAttr(col, 10), 0x7F);
    EXPECT_EQ(CellAttr(col, 14), 0x7F);
  }
  // Interior light grey.
  for (int col = 11; col <= 68; ++col) {
    EXPECT_EQ(CellChar(col, 11), 0xDB);
    EXPECT_EQ(CellAttr(col, 11), 0x77);
    EXPECT_EQ(CellChar(col, 13), 0xDB);
    EXPECT_EQ(CellAttr(col, 13), 0x77);
  }
  EXPECT_EQ(CellAttr(11, Row), 0x77);
  // The prompt black on light grey from column 12, one grey cell after it.
  EXPECT_EQ(RowChars(Row, 12, 49), PairerPrompt);
  for (int col = 12; col <= 49; ++col) EXPECT_EQ(CellAttr(col, Row), 0x70);
  EXPECT_EQ(CellChar(50, Row), 0xDB);
  EXPECT_EQ(CellAttr(50, Row), 0x77);
  // A plain blue field 51 to 67, grey at 68.
  ExpectField("");
  EXPECT_EQ(CellAttr(68, Row), 0x77);
  // Nothing outside the box.
  EXPECT_EQ(CellChar(9, 12), 0);
  EXPECT_EQ(CellChar(70, 12), 0);
  EXPECT_EQ(CellChar(40, 9), 0);
  EXPECT_EQ(CellChar(40, 15), 0);
}

TEST_F(LineInputTest, ScrollSequenceWithThePairersPrompt) {
  const std::string fifteen = "abcdefghijklmno";
  {
    RunBox(Chars("ab"));
    ExpectField("ab");
  }
  {
    RunBox(Chars(fifteen.substr(0, 14)));
    ExpectField("abcdefghijklmn");
    EXPECT_EQ(CellChar(66, Row), 0xFA);
  }
  {
    RunBox(Chars(fifteen));
    ExpectField("bcdefghijklmno");
  }
  {
    RunBox(Chars(fifteen) + std::vector<int>{8});
    ExpectField("abcdefghijklmn");
  }
  {
    RunBox(Chars(fifteen) + Repeat(8, 12));
    ExpectField("abc");
  }
  {
    RunBox(Chars(fifteen) + Repeat(8, 15));
    ExpectField("");
  }
  {
    // Typing again after deleting everything starts from the left.
    RunBox(Chars(fifteen) + Repeat(8, 15) + Chars("xy"));
    ExpectField("xy");
  }
}

TEST_F(LineInputTest, LongTextShowsItsLastCharactersAndReturnsWhole) {
  std::string typed;
  for (int i = 0; i < 40; ++i) typed += static_cast<char>('A' + i % 26);
  Outcome out = RunBox(Chars(typed) + std::vector<int>{13});
  EXPECT_EQ(out.ExitCode, 0);
  ASSERT_TRUE(out.Returned);
  EXPECT_EQ(out.Result.Str(), typed);
  ExpectField(typed.substr(typed.size() - 14));
}

TEST_F(LineInputTest, ScrollingBackAcrossTheWidth) {
  // 20 characters, then back to 10: the offset follows max(0, length - 14).
  std::string typed = "abcdefghijklmnopqrst";
  for (int back = 0; back <= 20; ++back) {
    RunBox(Chars(typed) + Repeat(8, back));
    std::string text = typed.substr(0, typed.size() - back);
    std::size_t offset = text.size() > 14 ? text.size() - 14 : 0;
    ExpectField(text.substr(offset));
  }
}

TEST_F(LineInputTest, The256thCharacterIsDropped) {
  std::string typed;
  for (int i = 0; i < 255; ++i) typed += static_cast<char>('a' + i % 26);
  Outcome out = RunBox(Chars(typed) + Chars("Z") + std::vector<int>{13});
  ASSERT_TRUE(out.Returned);
  EXPECT_EQ(out.Result.size(), 255u);
  EXPECT_EQ(out.Result.Str(), typed);
  ExpectField(typed.substr(255 - 14));

  // At 255 Backspace still works, and then one more fits.
  out = RunBox(Chars(typed) + Chars("Z") + std::vector<int>{8} + Chars("Q") + std::vector<int>{13});
  ASSERT_TRUE(out.Returned);
  EXPECT_EQ(out.Result.Str(), typed.substr(0, 254) + "Q");
  ExpectField(typed.substr(254 - 13, 13) + "Q");
}

TEST_F(LineInputTest, EnterOnAnEmptyFieldReturnsEmpty) {
  Outcome out = RunBox({13});
  EXPECT_EQ(out.ExitCode, 0);
  ASSERT_TRUE(out.Returned);
  EXPECT_TRUE(out.Result.empty());
  ExpectField("");
}

TEST_F(LineInputTest, ExtendedKeysAreDroppedWhole) {
  // Up is 0,72 ('H'), Right 0,77 ('M'), F1 0,59 (';'), F10 0,68 ('D'),
  // Delete 0,83 ('S'): the second codes would be accepted if inserted.
  Outcome out = RunBox({'a', 0, 72, 'b', 0, 77, 0, 59, 0, 68, 0, 83, 'c', 13}, 15);
  ASSERT_TRUE(out.Returned);
  EXPECT_EQ(out.Result.Str(), "abc");
  ExpectField("abc");
}

TEST_F(LineInputTest, SecondCodeIsNotActedUpon) {
  // A second code of 8 does not delete; Ctrl-@ (0,3) changes nothing.
  Outcome out = RunBox({'a', 'b', 0, 8, 0, 3, 13});
  ASSERT_TRUE(out.Returned);
  EXPECT_EQ(out.Result.Str(), "ab");
}

TEST_F(LineInputTest, LoopTestsTheSecondCodeOfAnExtendedKey) {
  // For an extended key the code the loop test sees is its second code.
  Outcome out = RunBox({'a', 0, 13});
  EXPECT_EQ(out.ExitCode, 0);
  ASSERT_TRUE(out.Returned);
  EXPECT_EQ(out.Result.Str(), "a");
}

TEST_F(LineInputTest, OnlyEnterEndsTheBox) {
  // Esc is not a cancel key; with class set 7 it is just ignored.
  Outcome out = RunBox({27, 'a', 27, 10, 3});
  EXPECT_EQ(out.ExitCode, KeyScriptEnded);
  EXPECT_FALSE(out.Returned);
  ExpectField("a");
}

TEST_F(LineInputTest, BackspaceOnAnEmptyTextDoesNotRedraw) {
  RunBox({8});
  ExpectField("");

  RunBox({'a', 8, 8, 8});
  ExpectField("");

  Outcome out = RunBox({8, 8, 13});
  ASSERT_TRUE(out.Returned);
  EXPECT_TRUE(out.Result.empty());
}

TEST_F(LineInputTest, RefusedKeysDoNotRedraw) {
  RunBox(Chars(" -._") + std::vector<int>{27, 0x86, 0x89, 0x93, 0x97});
  ExpectField("");
}

TEST_F(LineInputTest, TheFieldFollowsEveryKeyOfASession) {
  // After every prefix of a session the field shows the text typed so far:
  // Backspace, a refused space and an extended key included.
  const std::vector<int> session = {'a', 'b', 8, 'x', ' ', 0, 72, 8, 8, 8, 'z', 13};
  const char* shown[] = {"a", "ab", "a", "ax", "ax", "ax", "ax", "a", "", "", "z", "z"};
  for (std::size_t n = 0; n <= session.size(); ++n) {
    SCOPED_TRACE("after " + std::to_string(n) + " codes");
    Outcome out = RunBox(std::vector<int>(session.begin(), session.begin() + n));
    ExpectField(n ? shown[n - 1] : "");
    EXPECT_EQ(out.Returned, n == session.size());
  }
  Outcome out = RunBox(session);
  EXPECT_EQ(out.Result.Str(), "z");
}

TEST_F(LineInputTest, ClassSetsInTheBox) {
  Outcome out = RunBox(Chars("aZ5'\x82 -._\x1B\x86") + std::vector<int>{13}, 7);
  EXPECT_EQ(out.Result.Str(), "aZ5'\x82");
  ExpectField("aZ5'\x82");

  out = RunBox(Chars("a5- .\x1B") + std::vector<int>{13}, 0);
  EXPECT_EQ(out.Result.Str(), " ");

  out = RunBox(Chars("a \x1B\x86-") + std::vector<int>{8, 13}, 32);  // the 8 deletes "-"
  EXPECT_EQ(out.Result.Str(), "a \x1B\x86");
  ExpectField("a \x1B\x86");

  out = RunBox(Chars("a \x1B\x86") + std::vector<int>{13}, 36);
  EXPECT_EQ(out.Result.Str(), "a\x1B\x86");
}

TEST_F(LineInputTest, GeometryFollowsThePromptLength) {
  // A 6-character prompt: field 19 to 67, text from 20, W = 46.
  std::string typed(50, 'k');
  typed[49] = 'E';
  RunBox(Chars(typed.substr(0, 46)), 7, "Name: ");
  EXPECT_EQ(RowChars(Row, 12, 17), "Name: ");
  EXPECT_EQ(CellAttr(18, Row), 0x77);
  ExpectField(typed.substr(0, 46), 6);
  EXPECT_EQ(CellChar(66, Row), 0xFA);
  RunBox(Chars(typed), 7, "Name: ");
  ExpectField(typed.substr(4), 6);

  // A 51-character prompt: W = 1, the field 64 to 67.
  std::string longPrompt(51, 'p');
  RunBox(Chars("uvw"), 7, Text(longPrompt));
  EXPECT_EQ(CellAttr(63, Row), 0x77);
  ExpectField("w", 51);
  EXPECT_EQ(CellChar(65, Row), 'w');
  EXPECT_EQ(CellChar(66, Row), 0xFA);
}

TEST_F(LineInputTest, BoxStaysOnTheScreenAfterEnter) {
  Outcome out = RunBox(Chars("name") + std::vector<int>{13});
  ASSERT_TRUE(out.Returned);
  EXPECT_EQ(CellChar(10, 10), 0xC9);
  EXPECT_EQ(RowChars(Row, 12, 49), PairerPrompt);
  ExpectField("name");
}

}  // namespace
