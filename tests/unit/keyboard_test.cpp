// The key decoder (terminal bytes to BIOS codes) as one table, a sequence split
// across reads, and the key read and key-waiting test on a key script.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "platform/base/runtime.h"
#include "platform/console/keyboard.h"
#include "platform/console/video.h"
#include "platform/start/program.h"
#include "support/hex.h"
#include "support/seams/capture.h"
#include "support/seams/keyscript.h"
#include "support/seams/testprogram.h"

namespace {

using Codes = std::vector<int>;

struct DecodeCase {
  const char* Name;
  std::string Bytes;
  Codes Now;        // from DecodeBytes
  Codes AfterWait;  // what DecodeTimeout adds after the short wait
};

std::string B(const char* s) { return s; }
std::string B(const char* s, std::size_t n) { return std::string(s, n); }

// clang-format off
const DecodeCase Cases[] = {
    // Arrows, both forms, and with a modifier parameter.
    {"Up CSI", B("\x1b[A"), {0, 72}, {}},
    {"Down CSI", B("\x1b[B"), {0, 80}, {}},
    {"Right CSI", B("\x1b[C"), {0, 77}, {}},
    {"Left CSI", B("\x1b[D"), {0, 75}, {}},
    {"Up SS3", B("\x1bOA"), {0, 72}, {}},
    {"Down SS3", B("\x1bOB"), {0, 80}, {}},
    {"Right SS3", B("\x1bOC"), {0, 77}, {}},
    {"Left SS3", B("\x1bOD"), {0, 75}, {}},
    {"Ctrl-Up", B("\x1b[1;5A"), {0, 72}, {}},
    {"Shift-Down", B("\x1b[1;2B"), {0, 80}, {}},
    {"Alt-Left, sub-parameters", B("\x1b[1:3D"), {0, 75}, {}},
    // Home and End: xterm, keypad mode, vt220/tmux/screen/Linux console, rxvt.
    {"Home CSI H", B("\x1b[H"), {0, 71}, {}},
    {"End CSI F", B("\x1b[F"), {0, 79}, {}},
    {"Home SS3 H", B("\x1bOH"), {0, 71}, {}},
    {"End SS3 F", B("\x1bOF"), {0, 79}, {}},
    {"Home 1~", B("\x1b[1~"), {0, 71}, {}},
    {"End 4~", B("\x1b[4~"), {0, 79}, {}},
    {"Home 7~ rxvt", B("\x1b[7~"), {0, 71}, {}},
    {"End 8~ rxvt", B("\x1b[8~"), {0, 79}, {}},
    {"Ctrl-Home", B("\x1b[1;5H"), {0, 71}, {}},
    // Insert, Delete, PgUp, PgDn.
    {"Insert", B("\x1b[2~"), {0, 82}, {}},
    {"Delete", B("\x1b[3~"), {0, 83}, {}},
    {"PgUp", B("\x1b[5~"), {0, 73}, {}},
    {"PgDn", B("\x1b[6~"), {0, 81}, {}},
    {"Ctrl-Delete", B("\x1b[3;5~"), {0, 83}, {}},
    {"Alt-PgUp", B("\x1b[5;3~"), {0, 73}, {}},
    // Function keys.
    {"F1 SS3", B("\x1bOP"), {0, 59}, {}},
    {"F2 SS3", B("\x1bOQ"), {0, 60}, {}},
    {"F3 SS3", B("\x1bOR"), {0, 61}, {}},
    {"F4 SS3", B("\x1bOS"), {0, 62}, {}},
    {"F1 11~", B("\x1b[11~"), {0, 59}, {}},
    {"F2 12~", B("\x1b[12~"), {0, 60}, {}},
    {"F3 13~", B("\x1b[13~"), {0, 61}, {}},
    {"F4 14~", B("\x1b[14~"), {0, 62}, {}},
    {"Shift-F1 CSI", B("\x1b[1;2P"), {0, 59}, {}},
    {"F5", B("\x1b[15~"), {0, 63}, {}},
    {"F6", B("\x1b[17~"), {0, 64}, {}},
    {"F7", B("\x1b[18~"), {0, 65}, {}},
    {"F8", B("\x1b[19~"), {0, 66}, {}},
    {"F9", B("\x1b[20~"), {0, 67}, {}},
    {"F10", B("\x1b[21~"), {0, 68}, {}},
    {"Ctrl-F5", B("\x1b[15;5~"), {0, 63}, {}},
    {"F1 Linux console", B("\x1b[[A"), {0, 59}, {}},
    {"F2 Linux console", B("\x1b[[B"), {0, 60}, {}},
    {"F3 Linux console", B("\x1b[[C"), {0, 61}, {}},
    {"F4 Linux console", B("\x1b[[D"), {0, 62}, {}},
    {"F5 Linux console", B("\x1b[[E"), {0, 63}, {}},
    {"Shift-Tab", B("\x1b[Z"), {0, 15}, {}},
    // Plain keys.
    {"Enter CR", B("\r"), {13}, {}},
    // LF is Ctrl-J, code 10; right after a CR it is the rest of that Enter.
    {"LF is Ctrl-J", B("\n"), {10}, {}},
    {"CR LF one Enter", B("\r\n"), {13}, {}},
    {"LF CR", B("\n\r"), {10, 13}, {}},
    {"CR CR LF", B("\r\r\n"), {13, 13}, {}},
    {"CR LF, then LF", B("\r\nx\r\n\n"), {13, 'x', 13, 10}, {}},
    {"CR then Esc sequence then LF", B("\r\x1b[B\n"), {13, 0, 80, 10}, {}},
    {"Backspace DEL", B("\x7f"), {8}, {}},
    {"Backspace BS", B("\x08"), {8}, {}},
    {"Tab", B("\t"), {9}, {}},
    {"Ctrl-@ NUL", B("\0", 1), {0, 3}, {}},
    {"Ctrl-C", B("\x03"), {KeyBreak}, {}},
    {"Ctrl-A", B("\x01"), {1}, {}},
    {"letters", B("aZ 5-"), {'a', 'Z', ' ', '5', '-'}, {}},
    // Esc.
    {"lone Esc", B("\x1b"), {}, {27}},
    {"Esc then letter", B("\x1bx"), {27, 'x'}, {}},
    {"Esc then digit", B("\x1b" "5"), {27, '5'}, {}},
    {"Esc Esc", B("\x1b\x1b"), {27}, {27}},
    {"Esc Esc Up", B("\x1b\x1b[A"), {27, 0, 72}, {}},
    {"Esc then [ alone", B("\x1b["), {}, {27, '['}},
    {"Esc then O alone", B("\x1bO"), {}, {27, 'O'}},
    {"Esc then e-acute", B("\x1b\xc3\xa9"), {27, 0x82}, {}},
    // Unknown sequences are dropped whole.
    {"unknown tilde", B("\x1b[99~"), {}, {}},
    {"F11 no BIOS code", B("\x1b[23~"), {}, {}},
    {"F12 no BIOS code", B("\x1b[24~"), {}, {}},
    {"unknown then key", B("\x1b[99~a"), {'a'}, {}},
    {"private reply", B("\x1b[?1;2c"), {}, {}},
    {"unknown final", B("\x1b[1;5E"), {}, {}},
    {"unknown SS3", B("\x1bOx"), {}, {}},
    {"Linux console unknown", B("\x1b[[Z"), {}, {}},
    {"arrow with count", B("\x1b[2A"), {}, {}},
    {"incomplete, then the wait", B("\x1b[1;5"), {}, {}},
    {"cut short by Ctrl-C", B("\x1b[1\x03"), {KeyBreak}, {}},
    {"cut short by Esc", B("\x1b[1\x1b[B"), {0, 80}, {}},
    // UTF-8.
    {"e-acute", B("\xc3\xa9"), {0x82}, {}},
    {"a-umlaut", B("\xc3\xa4"), {0x84}, {}},
    {"sharp s", B("\xc3\x9f"), {0xE1}, {}},
    {"box vertical", B("\xe2\x94\x82"), {0xB3}, {}},
    {"nbsp", B("\xc2\xa0"), {0xFF}, {}},
    {"euro, not in CP437", B("\xe2\x82\xac"), {}, {}},
    {"emoji, not in CP437", B("\xf0\x9f\x98\x80"), {}, {}},
    {"lacking then letter", B("\xe2\x82\xac" "b"), {'b'}, {}},
    {"invalid byte FF", B("a\xff" "b"), {'a', 'b'}, {}},
    {"lone continuation", B("\x80" "c"), {'c'}, {}},
    {"lead cut short", B("\xc3(x"), {'(', 'x'}, {}},
    {"overlong", B("\xc0\xaf"), {}, {}},
    {"surrogate", B("\xed\xa0\x80"), {}, {}},
    {"overlong of three, then letter", B("\xe0\x80\xaf" "y"), {'y'}, {}},
    {"past U+10FFFF, then letter", B("\xf4\x90\x80\x80" "y"), {'y'}, {}},
    {"lead F5, then letter", B("\xf5" "d"), {'d'}, {}},
    {"four cut short after two", B("\xf0\x9f(x"), {'(', 'x'}, {}},
    {"lead at the end, then the wait", B("\xc3"), {}, {}},
    // A mixture in one read.
    {"mixed", B("a\x1b[Bb\r\x1b[3~\xc3\xa9"), {'a', 0, 80, 'b', 13, 0, 83, 0x82}, {}},
};
// clang-format on

// Test names and failure messages show a case by its name and its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.Name << " [" << Hex(c.Bytes) << "]";
}

class DecodeTable : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, GivesItsCodes) {
  const DecodeCase& c = GetParam();
  KeyDecoder d;
  Codes now, later;
  DecodeBytes(d, c.Bytes, now);
  EXPECT_EQ(now, c.Now) << c.Name << " bytes " << Hex(c.Bytes);
  DecodeTimeout(d, later);
  EXPECT_EQ(later, c.AfterWait) << c.Name << " after the wait, bytes " << Hex(c.Bytes);
  EXPECT_TRUE(d.Pending.empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, DecodeTable, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<DecodeCase>& info) {
                           std::string name;
                           for (const char* p = info.param.Name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name + "_" + std::to_string(info.index);
                         });

TEST(Decoder, SequenceSplitAcrossReads) {
  KeyDecoder d;
  Codes codes;
  DecodeBytes(d, "\x1b", codes);
  EXPECT_TRUE(codes.empty());
  DecodeBytes(d, "[", codes);
  EXPECT_TRUE(codes.empty());
  DecodeBytes(d, "1;5", codes);
  EXPECT_TRUE(codes.empty());
  DecodeBytes(d, "A", codes);
  EXPECT_EQ(codes, (Codes{0, 72}));
  EXPECT_TRUE(d.Pending.empty());
}

TEST(Decoder, Utf8SplitAcrossReads) {
  KeyDecoder d;
  Codes codes;
  DecodeBytes(d, "\xe2\x94", codes);
  EXPECT_TRUE(codes.empty());
  DecodeBytes(d, "\x82", codes);
  EXPECT_EQ(codes, (Codes{0xB3}));
}

// Cutting a stream anywhere into two reads gives the codes of the whole.
TEST(Decoder, EveryCutGivesTheSameCodes) {
  const std::string stream =
      "ab\x1b[1;5A\xc3\xa9\x1b[15~\x1bOP\x1b[[C\x7f\r\x1bx\xe2\x94\x82\x1b[99~z\r\n\n";
  KeyDecoder whole;
  Codes expected;
  DecodeBytes(whole, stream, expected);
  DecodeTimeout(whole, expected);
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    KeyDecoder d;
    Codes codes;
    DecodeBytes(d, stream.substr(0, cut), codes);
    DecodeBytes(d, stream.substr(cut), codes);
    DecodeTimeout(d, codes);
    EXPECT_EQ(codes, expected) << "cut at " << cut;
  }
}

// A wait in the middle of a sequence ends it: what came is Esc and "[" or is
// dropped, and the rest is read on its own.
TEST(Decoder, WaitInsideASequence) {
  KeyDecoder d;
  Codes codes;
  DecodeBytes(d, "\x1b", codes);
  DecodeTimeout(d, codes);
  DecodeBytes(d, "[A", codes);
  EXPECT_EQ(codes, (Codes{27, '[', 'A'}));
}

// The short wait forgets a CR: an LF typed after it is Ctrl-J.
TEST(Decoder, WaitAfterCrMakesLfAKey) {
  KeyDecoder d;
  Codes codes;
  DecodeBytes(d, "\r", codes);
  DecodeTimeout(d, codes);
  DecodeBytes(d, "\n", codes);
  EXPECT_EQ(codes, (Codes{13, 10}));
}

// The key read and the key-waiting test, fed from a script.
class KeyScriptTest : public testing::Test {
 protected:
  void SetUp() override {
    CaptureOutput(true);
    ConsoleCaptured().clear();
  }
  void TearDown() override { KeyScriptClear(); }

  static int EndCode(void (*f)()) {
    try {
      f();
    } catch (const ProgramEnd& end) {
      return end.ExitCode;
    }
    return 1000;  // did not end
  }
};

TEST_F(KeyScriptTest, KeyPressedConsumesNothing) {
  KeyScript({'a', 'b'});
  EXPECT_TRUE(KeyPressed());
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'b');
}

TEST_F(KeyScriptTest, HalfReadExtendedKeyCounts) {
  KeyScript({0, 72});
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_TRUE(KeyPressed());  // the scan code is still waiting
  EXPECT_EQ(ReadKey(), 72);
}

TEST_F(KeyScriptTest, ScriptRunOutEndsTheProgram) {
  KeyScript({'x'});
  EXPECT_EQ(ReadKey(), 'x');
  EXPECT_EQ(EndCode([] { ReadKey(); }), KeyScriptEnded);
  KeyScript({});
  EXPECT_EQ(EndCode([] { KeyPressed(); }), KeyScriptEnded);
  KeyScript({});
  EXPECT_EQ(EndCode([] { WaitForKeyInput(); }), KeyScriptEnded);
}

TEST_F(KeyScriptTest, NoScriptAndNoTerminalEndsTheProgram) {
  KeyScriptClear();
  EXPECT_EQ(EndCode([] { ReadKey(); }), KeyScriptEnded);
  EXPECT_EQ(EndCode([] { KeyPressed(); }), KeyScriptEnded);
}

TEST_F(KeyScriptTest, CtrlBreakAtARead) {
  KeyScript({'a', KeyBreak, 'b'});
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(EndCode([] { ReadKey(); }), 255);
  EXPECT_EQ(ConsoleCaptured(), "^C\n");
}

TEST_F(KeyScriptTest, CtrlBreakAtTheKeyTest) {
  KeyScript({KeyBreak});
  EXPECT_EQ(EndCode([] { KeyPressed(); }), 255);
  EXPECT_EQ(ConsoleCaptured(), "^C\n");
}

TEST_F(KeyScriptTest, WholeProgramInProcess) {
  KeyScript({'q', 0, 80, KeyBreak});
  std::vector<int> seen;
  int code = RunTestProgram({}, 65536, [&] {
    for (;;) seen.push_back(ReadKey());
  });
  EXPECT_EQ(code, 255);
  EXPECT_EQ(seen, (std::vector<int>{'q', 0, 80}));
  EXPECT_EQ(ConsoleCaptured(), "^C\n");
}

}  // namespace
