// Calcpack's text variables for the calculator's Text Editor: the file's
// every byte as libtifiles reads it back, the lines a word list becomes and
// the way back to the same lines, a text object read back or refused, and a
// big text split into parts of whole lines with a group file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calcpack/refusal.h"
#include "calcpack/textlines.h"
#include "calcpack/textvar.h"
#include "support/detached.h"
#include "support/framed.h"
#include "support/tempdir.h"
#include "support/tifiles_read.h"

namespace {

Detached Calcpack(const std::string& dir, const std::vector<std::string>& args) {
  DetachedOptions o;
  o.WorkDir = dir;
  return RunWithoutTerminal(BUILD_ROOT "/Calcpack", args, o);
}

// The bytes of a literal, 0x00 bytes included.
template <std::size_t N>
std::string Literal(const char (&bytes)[N]) {
  return std::string(bytes, N - 1);
}

template <typename F>
std::string RefusalOf(F f) {
  try {
    f();
  } catch (const PackRefusal& r) {
    EXPECT_EQ(r.ExitCode, 1);
    return r.Message;
  }
  return "(no refusal)";
}

// A text's lines read from libtifiles' data by the layout alone (the length
// word, the cursor, then command byte, text, 0x0D or 0x00, and 0xE0), so that
// the tests do not lean on Calcpack's own reader; every command byte 0x20.
std::vector<std::string> LinesOf(const std::vector<std::uint8_t>& data) {
  EXPECT_GE(data.size(), 5u);
  EXPECT_EQ((data[0] << 8 | data[1]) + 2u, data.size());
  EXPECT_EQ(data.back(), 0xE0);
  std::vector<std::string> lines;
  std::size_t at = 4;
  while (at < data.size() - 1) {
    EXPECT_EQ(data[at], 0x20) << "line " << lines.size() + 1;
    std::size_t end = at + 1;
    while (data[end] != 0x0D && data[end] != 0x00) ++end;
    lines.emplace_back(data.begin() + at + 1, data.begin() + end);
    if (data[end] == 0x00) {
      EXPECT_EQ(end + 2, data.size()) << "bytes after the end of the last line";
      break;
    }
    at = end + 1;
  }
  return lines;
}

// The example of the layout, byte for byte through the whole file: two
// lines, the cursor at 1, the last line ended by 0x00, then the tag; the
// file's type 0x0B and its size and checksum as libtifiles reads them.
TEST(CalcpackText, EveryByteOfTheFile) {
  TempDir dir;
  WriteBytes(dir / "fr.dat", Literal("\0T89:Francais\\English|ami:friend,boyfriend|\0-"));
  Detached run = Calcpack(dir.Path, {"fr.dat", "fr.89t", "main"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out,
            "Calcpack: fr.89t: text \"fr\" in folder main, 138 bytes, text read as "
            "code page 437\n");
  const std::string object = std::string("\x00\x01", 2) + " Francais : English\r" +
                             " ami : friend, boyfriend" + std::string("\0\xE0", 2);
  const std::string file = ReadBytes(dir / "fr.89t");
  ASSERT_EQ(file.size(), 0x5A + object.size());
  EXPECT_EQ(file.substr(0x12, 30), "Text variable made by Calcpack");
  EXPECT_EQ(file[0x48], '\x0B');
  EXPECT_EQ(file.substr(0x4C, 4), Literal("\x8A\x00\x00\x00"));
  EXPECT_EQ(file.substr(0x56, 2), Literal("\x00\x30"));  // 48, big-endian
  EXPECT_EQ(file.substr(0x58, object.size()), object);

  const TiRead r = ReadWithTifiles(dir / "fr.89t");
  ASSERT_EQ(r.Result, 0);
  EXPECT_EQ(r.Type, 0x0B);
  EXPECT_EQ(r.Name, "fr");
  EXPECT_EQ(r.Folder, "main");
  EXPECT_EQ(r.Stored, r.Computed);
  EXPECT_EQ(LinesOf(r.Data),
            (std::vector<std::string>{"Francais : English", "ami : friend, boyfriend"}));

  // The other forms: the same variable under their signatures.
  for (const char* out : {"fr.9xt", "fr.V2T"}) {
    ASSERT_EQ(Calcpack(dir.Path, {"fr.dat", out, "main"}).ExitCode, 0) << out;
    const TiRead other = ReadWithTifiles(dir / out);
    ASSERT_EQ(other.Result, 0) << out;
    EXPECT_EQ(other.Type, 0x0B) << out;
    EXPECT_EQ(other.Data, r.Data) << out;
  }
}

// The lines of a word list, and the word list of each set of lines packing
// again into the same lines, for every shape of comma and blank.
TEST(CalcpackTextLines, WordListsBecomeLinesAndBack) {
  const struct {
    const char* Text;
    std::vector<std::string> Lines;
  } cases[] = {
      {"T89:Francais\\English|ami:friend,boyfriend|",
       {"Francais : English", "ami : friend, boyfriend"}},
      {"T89:a\\b|x:y, z|w:v,|u:t,,s|r:q,  p",
       {"a : b", "x : y, z", "w : v,", "u : t, , s", "r : q,  p"}},
      {"Deutsch\\English|Haus:house", {"Deutsch : English", "Haus : house"}},
      {"T89:a\\b|no colon, here|h:l'heure: 10:30",
       {"a : b", "no colon, here", "h : l'heure: 10:30"}},
      {"T89:a\\b||h :t|:t", {"a : b", "", "h  : t", " : t"}},
      {"T89:a\\b", {"a : b"}},
      {"T89:a\\b|x:y||", {"a : b", "x : y", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(WordListLines(FramedBytes(c.Text), "x.dat"), c.Lines);
    const std::string back = WordListTextOfLines(c.Lines);
    EXPECT_EQ(WordListLines(FramedBytes(back), "x.dat"), c.Lines) << back;
  }
  EXPECT_EQ(WordListTextOfLines({"Francais : English", "ami : friend, boyfriend"}),
            "T89:Francais\\English|ami:friend,boyfriend");
  EXPECT_EQ(RefusalOf([] { WordListLines(FramedBytes("T89:a\\b|x:y|z:1\r2"), "x.dat"); }),
            "x.dat: entry 2 holds the byte 0x0D, a line end, which would cut its line in a text "
            "variable; nothing written");
}

Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A text object read back into its lines, whatever command bytes they
// carry, and every object that is not laid out as one refused.
TEST(CalcpackTextLines, ObjectsReadBackOrRefused) {
  const std::string cursor("\x00\x01", 2);
  const struct {
    const char* What;
    std::string Object;
    std::vector<std::string> Lines;
    const char* Refused;
  } cases[] = {
      {"two lines", cursor + " a\r b" + std::string("\0\xE0", 2), {"a", "b"}, nullptr},
      {"a page break and a command line",
       cursor + "\x0C\r" + "Cx" + std::string("\0\xE0", 2),
       {"", "x"},
       nullptr},
      {"no line", cursor + "\xE0", {}, nullptr},
      {"a last line break, as the file library writes it",
       cursor + " a\r" + std::string("\0\xE0", 2),
       {"a"},
       nullptr},
      {"too short",
       "\xE0",
       {},
       "x.89t: the text object is damaged: 1 bytes, where the cursor "
       "and the tag take 3"},
      {"no tag", cursor + " a" + std::string("\0\0", 2), {}, "does not end with the tag 0xE0"},
      {"no end", cursor + " a\xE0", {}, "its last line is not ended by 0x00"},
      {"ended by a break", cursor + " a\r b\r\xE0", {}, "its last line is not ended by 0x00"},
      {"bytes after the end",
       cursor + " a" + std::string("\0", 1) + " b\xE0",
       {},
       "2 bytes follow the end of its last line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.Refused == nullptr) {
      EXPECT_EQ(TextObjectLines(Of(c.Object), "x.89t: the text object"), c.Lines);
    } else {
      const std::string says =
          RefusalOf([&] { TextObjectLines(Of(c.Object), "x.89t: the text object"); });
      EXPECT_NE(says.find(c.Refused), std::string::npos) << says;
    }
  }
  // What the writer lays out reads back as its lines.
  const std::vector<std::string> lines{"Francais : English", "", "chat : cat"};
  EXPECT_EQ(TextObjectLines(BuildTextObject(lines), "x"), lines);
}

// 0x00, the header, entries "|motN:word N" padded to `length` bytes, 0x00 0x2D.
std::string BigText(std::size_t entries, std::size_t length = 30) {
  std::string text(1, '\0');
  text += "T89:Francais\\English";
  for (std::size_t k = 0; k < entries; ++k) {
    std::string entry = "|mot" + std::to_string(k) + ":word " + std::to_string(k);
    entry.resize(std::max(entry.size(), length), 'x');
    text += entry;
  }
  return text + std::string("\0-", 2);
}

// --split: parts that each begin with the header line and hold whole lines,
// every line once and in order, each part as full as it goes, and a group of
// texts that libtifiles reads as exactly the parts; --show --table of the
// group gives every entry once.
TEST(CalcpackTextSplit, PartsOfWholeLinesAndAGroup) {
  TempDir dir;
  WriteBytes(dir / "big.dat", BigText(5000));
  Detached run = Calcpack(dir.Path, {"big.dat", "big.89t", "main"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err.find("as a text variable, past the 65518 bytes one can hold; --split"),
            std::string::npos)
      << run.Err;
  EXPECT_FALSE(PathExists(dir / "big.89t"));

  run = Calcpack(dir.Path, {"--split", "--archive", "big.dat", "big.89t", "main"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Out.find("Calcpack: big.89g: group of 3 texts in folder main"), std::string::npos)
      << run.Out;
  const TiGroupRead group = ReadAllWithTifiles(dir / "big.89g");
  ASSERT_EQ(group.Result, 0);
  ASSERT_EQ(group.Entries.size(), 3u);
  std::vector<std::string> all;
  std::size_t previous = 0;
  for (std::size_t k = 0; k < group.Entries.size(); ++k) {
    SCOPED_TRACE(k + 1);
    const TiEntry& e = group.Entries[k];
    const TiRead single = ReadWithTifiles(dir / ("big" + std::to_string(k + 1) + ".89t"));
    ASSERT_EQ(single.Result, 0);
    EXPECT_EQ(single.Type, 0x0B);
    EXPECT_EQ(e.Type, 0x0B);
    EXPECT_EQ(e.Attr, 3);
    EXPECT_EQ(e.Name, "big" + std::to_string(k + 1));
    EXPECT_EQ(e.Data, single.Data);
    EXPECT_LE(e.Data.size() - 2, 65518u);
    const std::vector<std::string> lines = LinesOf(e.Data);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Francais : English");
    // The part before could not take this part's first line.
    if (k > 0) {
      EXPECT_GT(previous + 2 + lines[1].size(), 65518u);
    }
    previous = e.Data.size() - 2;
    all.insert(all.end(), lines.begin() + 1, lines.end());
  }
  ASSERT_EQ(all.size(), 5000u);
  for (std::size_t k = 0; k < all.size(); k += 997) {
    std::string line = "mot" + std::to_string(k) + ":word " + std::to_string(k);
    line.resize(std::max<std::size_t>(line.size(), 29), 'x');
    EXPECT_EQ(all[k], line.replace(line.find(':'), 1, " : "));
  }

  run = Calcpack(dir.Path, {"--show", "--table", "big.89g"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 5001);
  EXPECT_NE(run.Out.find("\nmot4999\tword 4999"), std::string::npos);
}

// A line that with the header passes one variable is refused by its number,
// and nothing is left behind.
TEST(CalcpackTextSplit, LineTooLongForAnyPart) {
  TempDir dir;
  std::string text = BigText(10);
  text.insert(text.size() - 2, "|long:" + std::string(65490, 'y'));
  WriteBytes(dir / "one.dat", text);
  Detached run = Calcpack(dir.Path, {"--split", "one.dat", "one.89t", "main"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err.find("one.dat: line 12 takes 65497 bytes, which with the header pass"),
            std::string::npos)
      << run.Err;
  for (const char* left : {"one.89t", "one1.89t", "one.89g"})
    EXPECT_FALSE(PathExists(dir / left)) << left;
}

// --show prints a text line by line, each escaped on its own line, and says
// it is a text.
TEST(CalcpackText, ShowPrintsTheLines) {
  TempDir dir;
  WriteBytes(dir / "x.dat",
             Literal("\0T89:Francais\\English|chat:cat|\xC3\xA9t\xC3\xA9:summer,\x01\0-"));
  ASSERT_EQ(Calcpack(dir.Path, {"--charset=utf8", "x.dat", "x.89t", "main"}).ExitCode, 0);
  Detached run = Calcpack(dir.Path, {"--show", "x.89t"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out.rfind("model: TI89\nfolder: main\nvariable: x\ntype: text (TEXT)\nlines: 3\n"
                          "text length: 49 bytes\nchecksum: ",
                          0),
            0u)
      << run.Out;
  EXPECT_NE(run.Out.find(" (right)\nFrancais : English\nchat : cat\nété : summer, \\x01\n"),
            std::string::npos)
      << run.Out;
}

}  // namespace
