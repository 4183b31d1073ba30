// The file chooser, run in-process on drives mapped to temporary folders. The
// list operations are driven directly on lists of the tests' own; ChooseFile
// runs inside RunTestProgram with a key script.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/runtime.h"
#include "platform/console/keyboard.h"
#include "platform/console/video.h"
#include "platform/dosfs/drives.h"
#include "platform/start/program.h"
#include "support/seams/capture.h"
#include "support/seams/keyscript.h"
#include "support/seams/listingfaults.h"
#include "support/seams/testprogram.h"
#include "textui/chooser.h"
#include "textui/chooser_parts.h"
#include "textui/screen.h"

namespace fs = std::filesystem;

namespace {

// "SSSS:", the place's module part of a check the chooser makes.
std::string ChooserModule() {
  char segment[8];
  std::snprintf(segment, sizeof segment, "%04X:", ModuleNumber("textui/chooser.cpp"));
  return segment;
}

// Key codes as the BIOS gives them.
const std::vector<int> Down = {0, 80}, Up = {0, 72}, Home = {0, 71}, End = {0, 79}, PgUp = {0, 73},
                       PgDn = {0, 81}, Enter = {13}, Esc = {27};

std::vector<int> Keys(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::vector<int> Times(int n, const std::vector<int>& key) {
  std::vector<int> all;
  for (int i = 0; i < n; ++i) all.insert(all.end(), key.begin(), key.end());
  return all;
}

// The 13-character entry forms.
std::string DirEntry(const std::string& name) {
  return "\\" + name + std::string(12 - name.size(), ' ');
}
std::string FileEntry(const std::string& name) { return name + std::string(13 - name.size(), ' '); }
std::string DriveEntry(char letter) { return std::string("[") + letter + ":]         "; }
const std::string Parent = DirEntry("..");

unsigned char CellChar(int column, int row) { return VideoMemory[row * 160 + column * 2]; }
std::uint8_t CellAttr(int column, int row) { return VideoMemory[row * 160 + column * 2 + 1]; }

std::string RowChars(int row, int from, int to) {
  std::string s;
  for (int c = from; c <= to; ++c) s += static_cast<char>(CellChar(c, row));
  return s;
}

// Marks every cell of a list's area with a character and colour that no
// drawing leaves there, so that a later look tells what wrote the area.
void MarkListArea(const ChooserList& list) {
  for (int r = 0; r <= list.LastRow; ++r)
    for (int c = 0; c < list.ListWidth; ++c) {
      int at = (list.BoxTop + 1 + r) * 160 + (list.BoxLeft + 2 + c) * 2;
      VideoMemory[at] = 0;
      VideoMemory[at + 1] = 0;
    }
}

// Whether any cell of the list's area has lost its mark: rows were drawn.
bool ListAreaDrawn(const ChooserList& list) {
  for (int r = 0; r <= list.LastRow; ++r)
    for (int c = 0; c < list.ListWidth; ++c)
      if (CellChar(list.BoxLeft + 2 + c, list.BoxTop + 1 + r) != 0 ||
          CellAttr(list.BoxLeft + 2 + c, list.BoxTop + 1 + r) != 0)
        return true;
  return false;
}

// Whether every cell of the list's area is a blank.
bool ListAreaBlank(const ChooserList& list) {
  for (int r = 0; r <= list.LastRow; ++r)
    if (RowChars(list.BoxTop + 1 + r, list.BoxLeft + 2, list.BoxLeft + 1 + list.ListWidth) !=
        std::string(list.ListWidth, ' '))
      return false;
  return true;
}

std::vector<std::string> EntriesOf(const ChooserList& list) {
  std::vector<std::string> all;
  for (std::uint16_t i = 1; i <= list.Count; ++i) all.push_back(EntryText(list, i).Str());
  return all;
}

std::size_t ListCost(std::size_t count) { return 16 * count + ((4 * count + 7) / 8) * 8; }

void Touch(const fs::path& file) { std::ofstream(file).put('x'); }

void ManyFiles(const fs::path& dir, int from, int to) {
  char name[32];
  for (int i = from; i <= to; ++i) {
    std::snprintf(name, sizeof name, "F%05d.TXT", i % 100000);
    std::ofstream(dir / name);
  }
}

// A tree of its own for every test:
//   C:\  (root)      DATA\  DICT\  WORK\  FR.DIO
//   C:\DICT          NEW\ OLD\ FR.DIO DE.DIO README.TXT
//   C:\DICT\NEW      NEWER.DIO
class ChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startCwd_ = fs::current_path();
    char pattern[] = "/tmp/chooser_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    root_ = base_ / "c";
    fs::create_directories(root_ / "DICT" / "NEW");
    fs::create_directories(root_ / "DICT" / "OLD");
    fs::create_directories(root_ / "DATA");
    fs::create_directories(root_ / "WORK");
    Touch(root_ / "FR.DIO");
    Touch(root_ / "DICT" / "FR.DIO");
    Touch(root_ / "DICT" / "DE.DIO");
    Touch(root_ / "DICT" / "README.TXT");
    Touch(root_ / "DICT" / "NEW" / "NEWER.DIO");
    DriveReset();
    DriveMap('C', root_.string());
    CurrentFrame = DoubleFrame;
    std::memset(VideoMemory, 0, sizeof VideoMemory);
    KeyScriptClear();
  }
  void TearDown() override {
    KeyScriptClear();
    fs::current_path(startCwd_);
    DriveReset();
    fs::remove_all(base_);
  }

  fs::path Folder(const std::string& name) {
    fs::path p = base_ / name;
    fs::create_directories(p);
    return p;
  }

  struct Listing {
    int ExitCode = 0;
    std::vector<std::string> Entries;
    std::uint16_t Count = 0, DirCount = 0, FileCount = 0, TopIndex = 0, CursorRow = 0;
    std::size_t HeapListed = 0, HeapFreed = 0;
    bool AreaBlank = false;  // the list area blank after the listing
  };

  // ScanDirectory of one DOS directory, then FreeList.
  Listing List(const std::string& dosDir, const Text& mask, std::size_t heap = 200000) {
    Listing out;
    out.ExitCode = RunTestProgram({}, heap, [&] {
      ChooserList list = NewChooserList(mask);
      list.CurrentDir = Text(dosDir);
      MarkListArea(list);
      ScanDirectory(list);
      out.AreaBlank = ListAreaBlank(list);
      out.Entries = EntriesOf(list);
      out.Count = list.Count;
      out.DirCount = list.DirCount;
      out.FileCount = list.FileCount;
      out.TopIndex = list.TopIndex;
      out.CursorRow = list.CursorRow;
      out.HeapListed = HeapInUse();
      FreeList(list);
      out.HeapFreed = HeapInUse();
    });
    return out;
  }

  struct Run {
    int ExitCode = 0;
    bool Returned = false;
    std::string Result;
    std::string DirAfter;  // the current directory after the call, or after the end
    std::size_t HeapAfter = 0;
  };

  // ChooseFile started in `startDos` (changed to first) with a key script.
  Run Choose(const std::string& startDos, const Text& mask, const std::vector<int>& keys,
             std::size_t heap = 200000) {
    Run out;
    KeyScript(keys);
    out.ExitCode = RunTestProgram({}, heap, [&] {
      ChangeDirectory(Text(startDos));
      out.Result = ChooseFile(mask).Str();
      out.Returned = true;
      out.HeapAfter = HeapInUse();
    });
    out.DirAfter = CurrentDirectory().Str();
    KeyScriptClear();
    return out;
  }

  fs::path startCwd_, base_, root_;
};

// ---------------------------------------------------------------- listings

struct ListingCase {
  const char* Name;
  std::vector<std::string> Dirs;   // folders made below the listed one
  std::vector<std::string> Files;  // files made in it
  const char* Mask;
  std::vector<std::string> Expected;
  std::uint16_t DirCount, FileCount;
};

TEST_F(ChooserTest, ListingsOrderSectionsAndCounts) {
  const std::vector<std::string> drivesAC = {DriveEntry('A'), DriveEntry('B'), DriveEntry('C')};
  auto with = [&](std::vector<std::string> v) {
    v.insert(v.end(), drivesAC.begin(), drivesAC.end());
    return v;
  };
  // clang-format off
  const std::vector<ListingCase> cases = {
      {"dictionary folder", {"NEW", "OLD"}, {"FR.DIO", "DE.DIO", "README.TXT"}, "*.dio",
       with({Parent, DirEntry("NEW"), DirEntry("OLD"), FileEntry("DE.DIO"), FileEntry("FR.DIO")}),
       3, 2},
      {"every file", {}, {"FR.DIO", "DE.DIO", "README.TXT"}, "*.*",
       with({Parent, FileEntry("DE.DIO"), FileEntry("FR.DIO"), FileEntry("README.TXT")}), 1, 3},
      {"two patterns sorted together", {}, {"FR.DIO", "DE.DIO", "README.TXT", "A.TXT"},
       "*.txt|*.dio",
       with({Parent, FileEntry("A.TXT"), FileEntry("DE.DIO"), FileEntry("FR.DIO"),
             FileEntry("README.TXT")}),
       1, 4},
      {"a file matching two patterns twice", {}, {"FR.DIO", "DE.DIO", "README.TXT"}, "*.*|*.dio",
       with({Parent, FileEntry("DE.DIO"), FileEntry("DE.DIO"), FileEntry("FR.DIO"),
             FileEntry("FR.DIO"), FileEntry("README.TXT")}),
       1, 5},
      {"empty elements find nothing", {}, {"FR.DIO", "README.TXT"}, "|*.dio||",
       with({Parent, FileEntry("FR.DIO")}), 1, 1},
      {"empty mask lists directories only", {"SUB"}, {"FR.DIO"}, "",
       with({Parent, DirEntry("SUB")}), 2, 0},
      {"only the parent", {}, {"README.TXT"}, "*.dio", with({Parent}), 1, 0},
      {"twelve-character names", {"ABCDEFGH.DIR"}, {"ABCDEFGH.TXT"}, "*.*",
       with({Parent, "\\ABCDEFGH.DIR", "ABCDEFGH.TXT "}), 2, 1},
      {"blank sorts before every name character", {}, {"AB.TXT", "A1.TXT", "A.TXT", "A"}, "*.*",
       with({Parent, FileEntry("A"), FileEntry("A.TXT"), FileEntry("A1.TXT"), FileEntry("AB.TXT")}),
       1, 4},
      // The search reports Zebra.txt first (host order), its alias sorts first.
      {"aliases sorted by their DOS names", {}, {"Zebra.txt", "a long name.txt"}, "*.*",
       with({Parent, FileEntry("ALONGN~1.TXT"), FileEntry("Zebra.txt")}), 1, 2},
      // "!" sorts before ".", yet the parent stays on top.
      {"directories sorted, parent on top", {"ZED", "!A", "a long dir", "ABC"}, {}, "*.*",
       with({Parent, DirEntry("!A"), DirEntry("ABC"), DirEntry("ALONGD~1"), DirEntry("ZED")}),
       5, 0},
  };
  // clang-format on
  int n = 0;
  for (const ListingCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string folder = "L" + std::to_string(n++);
    fs::create_directories(root_ / folder);
    for (const auto& d : c.Dirs) fs::create_directories(root_ / folder / d);
    for (const auto& f : c.Files) Touch(root_ / folder / f);
    Listing got = List("C:\\" + folder, c.Mask);
    ASSERT_EQ(got.ExitCode, 0);
    EXPECT_EQ(got.Entries, c.Expected);
    EXPECT_EQ(got.Count, c.Expected.size());
    EXPECT_EQ(got.DirCount, c.DirCount);
    EXPECT_EQ(got.FileCount, c.FileCount);
    EXPECT_EQ(got.TopIndex, 1);
    EXPECT_EQ(got.CursorRow, 0);
    EXPECT_TRUE(got.AreaBlank) << "ScanDirectory blanks the list area and draws no rows";
    EXPECT_EQ(got.HeapListed, ListCost(got.Count));
    EXPECT_EQ(got.HeapFreed, 0u);
  }
}

TEST_F(ChooserTest, RootHasNoParentAndSortsFromEntryOne) {
  fs::create_directories(root_ / "ABC");
  Listing got = List("C:", "*.dio");
  EXPECT_EQ(got.Entries,
            (std::vector<std::string>{DirEntry("ABC"), DirEntry("DATA"), DirEntry("DICT"),
                                      DirEntry("WORK"), FileEntry("FR.DIO"), DriveEntry('A'),
                                      DriveEntry('B'), DriveEntry('C')}));
  EXPECT_EQ(got.DirCount, 4);
  EXPECT_EQ(got.FileCount, 1);
}

// A folder's list keeps two bytes an entry; a sort across its sections (the
// parent entry, the directories, the files, the drives) still orders every
// entry, and the list reads the same after it as a list of texts would.
TEST_F(ChooserTest, AListingSortedAcrossItsSectionsOrdersEveryEntry) {
  fs::path work = root_ / "WORK";
  fs::create_directories(work / "ZED");
  fs::create_directories(work / "ALPHA");
  for (const char* f : {"B.TXT", "A.DIO", "C.TXT"}) Touch(work / f);
  std::vector<std::string> before, after;
  bool narrow = false;
  int code = RunTestProgram({}, 200000, [&] {
    ChooserList list = NewChooserList("*.txt|*.dio");
    list.CurrentDir = Text("C:\\WORK");
    ScanDirectory(list);
    narrow = list.Entries.Narrow;
    before = EntriesOf(list);
    SortEntries(list, 1, list.Count);
    after = EntriesOf(list);
    FreeList(list);
  });
  ASSERT_EQ(code, 0);
  EXPECT_TRUE(narrow);
  EXPECT_EQ(before,
            (std::vector<std::string>{DirEntry(".."), DirEntry("ALPHA"), DirEntry("ZED"),
                                      FileEntry("A.DIO"), FileEntry("B.TXT"), FileEntry("C.TXT"),
                                      DriveEntry('A'), DriveEntry('B'), DriveEntry('C')}));
  std::vector<std::string> sorted = before;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(after, sorted);
}

TEST_F(ChooserTest, EmptyRootListsTheDrivesAlone) {
  DriveMap('D', Folder("empty").string());
  Listing got = List("D:", "*.*");
  EXPECT_EQ(got.Entries, (std::vector<std::string>{DriveEntry('A'), DriveEntry('B'),
                                                   DriveEntry('C'), DriveEntry('D')}));
  EXPECT_EQ(got.DirCount, 0);
  EXPECT_EQ(got.FileCount, 0);
  EXPECT_EQ(got.TopIndex, 1);
  EXPECT_EQ(got.CursorRow, 0);
}

TEST_F(ChooserTest, DrivesRunUpToTheHighestThatAnswers) {
  struct Case {
    const char* Name;
    std::vector<std::pair<char, bool>> Map;  // letter, folder exists
    char Highest;
  };
  const std::vector<Case> cases = {
      {"C: only", {}, 'C'},
      {"gap below E:, F: unreachable", {{'E', true}, {'F', false}}, 'E'},
      {"Y: is the last, Z: never asked", {{'Y', true}, {'Z', true}}, 'Y'},
      {"A: and C:", {{'A', true}}, 'C'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DriveReset();
    DriveMap('C', root_.string());
    for (auto [letter, exists] : c.Map)
      DriveMap(letter, exists ? Folder(std::string("drive") + letter).string()
                              : (base_ / "missing").string());
    Listing got = List("C:\\WORK", "*.*");
    std::vector<std::string> expected = {Parent};
    for (char l = 'A'; l <= c.Highest; ++l) expected.push_back(DriveEntry(l));
    EXPECT_EQ(got.Entries, expected);
  }
}

TEST_F(ChooserTest, ScanClearsTheListAreaOnly) {
  std::memset(VideoMemory, 0x77, sizeof VideoMemory);
  List("C:\\DICT", "*.dio");
  for (int row = 6; row <= 18; ++row)
    for (int col = 30; col <= 50; ++col) {
      bool inList = row >= 7 && row <= 17 && col >= 33 && col <= 47;
      SCOPED_TRACE("cell " + std::to_string(col) + "," + std::to_string(row));
      EXPECT_EQ(CellChar(col, row), inList ? ' ' : 0x77);
      EXPECT_EQ(CellAttr(col, row), inList ? 0x1F : 0x77);
    }
}

// A folder that cannot be read lists the parent and the drives, with a line
// under the window that says so; a listing that reads its folder again blanks
// the line. Nothing is drawn on the screen's last row.
TEST_F(ChooserTest, AFolderThatCannotBeReadSaysSoUnderTheWindow) {
  const std::string line = "The folder could not be read.";
  int code = RunTestProgram({}, 200000, [&] {
    std::memset(VideoMemory, 0, sizeof VideoMemory);
    ChooserList list = NewChooserList("*.dio");
    list.CurrentDir = "C:\\DICT";
    FailFolderRead((root_ / "DICT").string(), EACCES);
    ScanDirectory(list);
    EXPECT_EQ(EntriesOf(list), (std::vector<std::string>{Parent, DriveEntry('A'), DriveEntry('B'),
                                                         DriveEntry('C')}));
    EXPECT_EQ(RowChars(19, 26, 26 + static_cast<int>(line.size()) - 1), line);
    EXPECT_EQ(CellAttr(26, 19), TextAttribute());
    for (int c = 0; c < 80; ++c) EXPECT_EQ(CellChar(c, 24), 0) << c;

    ClearFolderReadFailure();
    ScanDirectory(list);
    EXPECT_EQ(list.Count, 8);
    EXPECT_EQ(RowChars(19, 26, 26 + static_cast<int>(line.size()) - 1),
              std::string(line.size(), ' '));
    FreeList(list);
  });
  ClearFolderReadFailure();
  EXPECT_EQ(code, 0);
}

// A folder under C: whose DOS path is exactly `length` characters long, made
// of folder names of 1 to 8 characters, the first beginning with `first`; its
// DOS path, and its host path in `host`.
std::string DeepFolder(const fs::path& root, std::size_t length, char first, fs::path& host) {
  std::string dos = "C:";
  host = root;
  std::size_t remaining = length - dos.size();
  for (int n = 0; remaining > 0; ++n) {
    std::size_t take = remaining <= 9 ? remaining : (remaining - 9 >= 2 ? 9 : remaining - 2);
    std::string name = std::string(1, n == 0 ? first : static_cast<char>('A' + n % 26)) +
                       std::string(take - 2, 'X');
    dos += "\\" + name;
    host /= name;
    remaining -= take;
  }
  fs::create_directories(host);
  return dos;
}

// Deep folders list their files: no search pattern is cut at DOS's 79.
TEST_F(ChooserTest, DeepFoldersListAndPickTheirFiles) {
  for (auto [length, first] : {std::pair{75u, 'P'}, std::pair{100u, 'Q'}, std::pair{200u, 'R'}}) {
    SCOPED_TRACE(length);
    fs::path host;
    std::string dos = DeepFolder(root_, length, first, host);
    ASSERT_EQ(dos.size(), length);
    Touch(host / "WORDS.TXT");
    Listing l = List(dos, "*.*");
    ASSERT_EQ(l.ExitCode, 0);
    EXPECT_EQ(l.Entries, (std::vector<std::string>{Parent, FileEntry("WORDS.TXT"), DriveEntry('A'),
                                                   DriveEntry('B'), DriveEntry('C')}));
    Run r = Choose(dos, "*.*", Keys({Down, Enter}));
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Result, dos + "\\" + FileEntry("WORDS.TXT"));
  }
}

// A path a text cannot hold (over 255 characters) is never handed out or
// walked into: a note under the window says so and the chooser stays.
TEST_F(ChooserTest, APathOverTheTextCapacityIsRefused) {
  fs::path host;
  std::string dos = DeepFolder(root_, 250, 'P', host);
  fs::create_directories(host / "SUBDIRAB");
  Touch(host / "A.TXT");
  // \.., \SUBDIRAB, A.TXT: Enter on the folder and on the file, then Esc.
  Run r = Choose(dos, "*.*", Keys({Down, Enter, Down, Enter, Esc}));
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Result, "");
  EXPECT_EQ(r.DirAfter, dos);
  // The note stands under the window while the chooser waits.
  const std::string note = "The path would be longer than 255 characters.";
  KeyScript(Keys({Down, Down, Enter}));
  int code = RunTestProgram({}, 200000, [&] {
    ChangeDirectory(Text(dos));
    ChooseFile("*.*");
  });
  KeyScriptClear();
  EXPECT_EQ(code, KeyScriptEnded);
  EXPECT_EQ(RowChars(19, 18, 18 + static_cast<int>(note.size()) - 1), note);
}

TEST_F(ChooserTest, NothingToListGivesAnEmptyList) {
  // No drive from A: to Y: answers, and the root of Z: (never probed) is empty.
  DriveReset();
  DriveMap('C', "");
  DriveMap('Z', Folder("z").string());
  KeyScript(Keys({End, Enter, Down, Up, Home, Esc}));
  int code = RunTestProgram({}, 200000, [&] {
    ChangeDirectory("Z:");
    Text result = ChooseFile("*.*");
    EXPECT_TRUE(result.empty());
  });
  KeyScriptClear();
  EXPECT_EQ(code, 0);
  // No key finds an entry to draw: the list area stays blank.
  for (int row = 7; row <= 17; ++row) EXPECT_EQ(RowChars(row, 33, 47), std::string(15, ' '));
}

// ---------------------------------------------------------------- cursor

struct MadeUp {
  ChooserList List = NewChooserList("*.*");
};

// A list of `count` file entries E01, E02, ... of the list's own texts.
void MakeUp(MadeUp& m, int count) {
  EntryTable& table = m.List.Entries;
  table = EntryTable();
  for (int i = 0; i < count; ++i) {
    std::string text = FileEntry("E" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1));
    table.Own.emplace_back();
    std::memcpy(table.Own.back().data(), text.data(), EntryLength);
    table.Slot.push_back(EntryRef(EntryKind::Own, static_cast<std::uint32_t>(i)));
  }
  m.List.Count = static_cast<std::uint16_t>(count);
  m.List.FileCount = m.List.Count;
  m.List.TopIndex = 1;
  m.List.CursorRow = 0;
}

std::vector<std::uint8_t> Codes(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// PgUp and PgDn as the key loop gives them: 11 steps of Up or Down.
const std::vector<std::uint8_t> PageUp(11, 72), PageDown(11, 80);

TEST(ChooserCursor, MovesAndRedraws) {
  struct Case {
    const char* Name;
    int Count, Top, Row;  // the start
    std::vector<std::uint8_t> Codes;
    int WantTop, WantRow;
    unsigned long Draws;
  };
  const std::vector<Case> cases = {
      {"5: End", 5, 1, 0, {79}, 1, 4, 1},
      {"5: PgDn reaches entry 5", 5, 1, 0, PageDown, 1, 4, 4},
      {"5: Down on entry 5", 5, 1, 4, {80}, 1, 4, 0},
      {"5: Up on entry 1", 5, 1, 0, {72}, 1, 0, 0},
      {"5: Home on entry 1 redraws", 5, 1, 0, {71}, 1, 0, 1},
      {"5: Up from entry 3", 5, 1, 2, {72}, 1, 1, 1},
      {"11: End", 11, 1, 0, {79}, 1, 10, 1},
      {"11: Down on the last row", 11, 1, 10, {80}, 1, 10, 0},
      {"12: End", 12, 1, 0, {79}, 2, 10, 1},
      {"12: Down on the bottom row scrolls", 12, 1, 10, {80}, 2, 10, 1},
      {"12: Up on the top row scrolls", 12, 2, 0, {72}, 1, 0, 1},
      {"12: Up moves the bar first", 12, 2, 10, {72}, 2, 9, 1},
      {"30: PgDn", 30, 1, 0, PageDown, 2, 10, 11},
      {"30: PgDn twice", 30, 1, 0, Codes({PageDown, PageDown}), 13, 10, 22},
      {"30: PgDn three times", 30, 1, 0, Codes({PageDown, PageDown, PageDown}), 20, 10, 29},
      {"30: PgUp from entry 30", 30, 20, 10, PageUp, 19, 0, 11},
      {"30: PgUp near the top", 30, 2, 3, PageUp, 1, 0, 4},
      {"30: Home", 30, 13, 7, {71}, 1, 0, 1},
      {"30: End", 30, 4, 2, {79}, 20, 10, 1},
      {"30: other codes are ignored", 30, 4, 2, {73, 81, 75, 77, 13, 27, 0}, 4, 2, 0},
      {"0: End does nothing", 0, 1, 0, {79}, 1, 0, 0},
      {"0: Down and Up do nothing", 0, 1, 0, {80, 72}, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MadeUp m;
    MakeUp(m, c.Count);
    m.List.TopIndex = static_cast<std::uint16_t>(c.Top);
    m.List.CursorRow = static_cast<std::uint16_t>(c.Row);
    unsigned long draws = 0;
    for (std::uint8_t code : c.Codes) {
      MarkListArea(m.List);
      MoveCursor(m.List, code);
      draws += ListAreaDrawn(m.List);
    }
    EXPECT_EQ(m.List.TopIndex, c.WantTop);
    EXPECT_EQ(m.List.CursorRow, c.WantRow);
    EXPECT_EQ(draws, c.Draws);
  }
}

TEST(ChooserCursor, InvariantsHoldUnderAnyKeys) {
  const std::uint8_t codes[] = {72, 80, 71, 79};
  std::uint32_t seed = 12345;
  for (int count = 1; count <= 30; ++count) {
    MadeUp m;
    MakeUp(m, count);
    for (int step = 0; step < 300; ++step) {
      seed = seed * 1103515245u + 12345u;
      MoveCursor(m.List, codes[(seed >> 16) % 4]);
      const ChooserList& l = m.List;
      ASSERT_GE(l.TopIndex, 1) << "count " << count << " step " << step;
      ASSERT_LE(l.CursorRow, l.LastRow);
      ASSERT_LE(l.TopIndex + l.CursorRow, l.Count);
      if (l.Count <= l.LastRow + 1) ASSERT_EQ(l.TopIndex, 1);
      else ASSERT_LE(l.TopIndex + l.LastRow, l.Count);
    }
  }
}

TEST(ChooserDraw, RowsAndHighlight) {
  struct Case {
    int Count, Top, Row;
  };
  for (Case c : {Case{5, 1, 2}, Case{30, 13, 10}, Case{11, 1, 0}}) {
    SCOPED_TRACE("count " + std::to_string(c.Count) + " top " + std::to_string(c.Top));
    std::memset(VideoMemory, 0, sizeof VideoMemory);
    MadeUp m;
    MakeUp(m, c.Count);
    m.List.TopIndex = static_cast<std::uint16_t>(c.Top);
    m.List.CursorRow = static_cast<std::uint16_t>(c.Row);
    ClearListArea(m.List);
    DrawList(m.List);
    for (int r = 0; r <= 10; ++r) {
      int index = c.Top + r;
      std::string want =
          index <= c.Count ? " " + EntryText(m.List, index).Str() + " " : std::string(15, ' ');
      EXPECT_EQ(RowChars(7 + r, 33, 47), want) << "row " << r;
      for (int col = 33; col <= 47; ++col)
        EXPECT_EQ(CellAttr(col, 7 + r), index <= c.Count && r == c.Row ? 0x2F : 0x1F)
            << "row " << r << " column " << col;
    }
    EXPECT_EQ(CellAttr(32, 7), 0) << "the inside column beside the list is not written";
    EXPECT_EQ(CellAttr(48, 7), 0);
  }
}

TEST(ChooserSort, ByteOrderWithinTheBounds) {
  MadeUp m;
  MakeUp(m, 6);
  const char* texts[] = {"zz", "\x82t\x82", "B", "A1", "A.TXT", "A"};
  for (int i = 0; i < 6; ++i)
    std::memcpy(m.List.Entries.Own[i].data(), FileEntry(texts[i]).data(), 13);
  SortEntries(m.List, 3, 2);  // first > last: nothing
  SortEntries(m.List, 2, 5);
  EXPECT_EQ(EntriesOf(m.List),
            (std::vector<std::string>{FileEntry("zz"), FileEntry("A.TXT"), FileEntry("A1"),
                                      FileEntry("B"), FileEntry("\x82t\x82"), FileEntry("A")}));
  SortEntries(m.List, 1, 6);
  EXPECT_EQ(EntriesOf(m.List),
            (std::vector<std::string>{FileEntry("A"), FileEntry("A.TXT"), FileEntry("A1"),
                                      FileEntry("B"), FileEntry("zz"), FileEntry("\x82t\x82")}));
}

// ---------------------------------------------------------------- ChooseFile

TEST_F(ChooserTest, WindowAndFirstListing) {
  KeyScript({});
  int code = RunTestProgram({}, 200000, [&] {
    ChangeDirectory("C:\\DICT");
    ChooseFile("*.dio");
  });
  KeyScriptClear();
  EXPECT_EQ(code, KeyScriptEnded);
  // Frame 12 on 4 at (31,6)-(49,18), the double frame's corners.
  EXPECT_EQ(CellChar(31, 6), 0xC9);
  EXPECT_EQ(CellChar(49, 6), 0xBB);
  EXPECT_EQ(CellChar(31, 18), 0xC8);
  EXPECT_EQ(CellChar(49, 18), 0xBC);
  for (int col = 31; col <= 49; ++col) {
    EXPECT_EQ(CellAttr(col, 6), 0x4C);
    EXPECT_EQ(CellAttr(col, 18), 0x4C);
  }
  for (int row = 7; row <= 17; ++row) {
    EXPECT_EQ(CellAttr(31, row), 0x4C);
    EXPECT_EQ(CellAttr(49, row), 0x4C);
    for (int col : {32, 48}) {
      EXPECT_EQ(CellChar(col, row), 0xDB);
      EXPECT_EQ(CellAttr(col, row), 0x44);
    }
  }
  EXPECT_EQ(CellAttr(30, 10), 0);
  EXPECT_EQ(CellAttr(50, 10), 0);
  const std::vector<std::string> rows = {
      Parent,          DirEntry("NEW"), DirEntry("OLD"), FileEntry("DE.DIO"), FileEntry("FR.DIO"),
      DriveEntry('A'), DriveEntry('B'), DriveEntry('C')};
  for (int r = 0; r <= 10; ++r) {
    std::string want = r < 8 ? " " + rows[r] + " " : std::string(15, ' ');
    EXPECT_EQ(RowChars(7 + r, 33, 47), want) << "row " << r;
    EXPECT_EQ(CellAttr(33, 7 + r), r == 0 ? 0x2F : 0x1F) << "row " << r;
    EXPECT_EQ(CellAttr(47, 7 + r), r == 0 ? 0x2F : 0x1F) << "row " << r;
  }
}

TEST_F(ChooserTest, PicksAndWalks) {
  // C:\WORK\PAGES: \.., F00001.TXT to F00029.TXT as entries 2 to 30, the drives.
  fs::create_directories(root_ / "WORK" / "PAGES");
  ManyFiles(root_ / "WORK" / "PAGES", 1, 29);
  struct Case {
    const char* Name;
    const char* Start;
    const char* Mask;
    std::vector<int> Keys;
    std::string Result;
  };
  const std::vector<Case> cases = {
      {"file in a subfolder", "C:\\DICT", "*.dio", Keys({Times(4, Down), Enter}),
       "C:\\DICT\\FR.DIO       "},
      {"file at the root", "C:\\", "*.dio", Keys({Times(3, Down), Enter}), "C:\\FR.DIO       "},
      {"into a subfolder", "C:\\DICT", "*.dio", Keys({Down, Enter, Down, Enter}),
       "C:\\DICT\\NEW\\NEWER.DIO    "},
      {"up to the parent, highlight on its entry 1", "C:\\DICT\\NEW", "*.dio",
       Keys({Enter, Times(3, Down), Enter}), "C:\\DICT\\DE.DIO       "},
      {"parent of a first-level folder is the root", "C:\\DICT", "*.dio",
       Keys({Enter, Times(3, Down), Enter}), "C:\\FR.DIO       "},
      {"a drive that does not answer lists anew", "C:\\DICT", "*.dio",
       Keys({End, Up, Enter, Times(3, Down), Enter}), "C:\\DICT\\DE.DIO       "},
      {"the own drive goes to its current directory", "C:\\DICT", "*.dio",
       Keys({End, Enter, Times(4, Down), Enter}), "C:\\DICT\\FR.DIO       "},
      {"PgDn is eleven steps", "C:\\WORK\\PAGES", "*.*", Keys({PgDn, PgDn, Enter}),
       "C:\\WORK\\PAGES\\F00022.TXT   "},
      {"PgUp is eleven steps", "C:\\WORK\\PAGES", "*.*", Keys({PgDn, PgDn, PgUp, Down, Enter}),
       "C:\\WORK\\PAGES\\F00012.TXT   "},
      {"PgDn stops at the last entry", "C:\\DICT", "*.*", Keys({PgDn, Up, Up, Up, Enter}),
       "C:\\DICT\\README.TXT   "},
      {"Home after End", "C:\\DICT", "*.dio", Keys({End, Home, Times(3, Down), Enter}),
       "C:\\DICT\\DE.DIO       "},
      {"extended key with second code 13 acts as Enter", "C:\\DICT", "*.dio",
       Keys({Times(3, Down), {0, 13}}), "C:\\DICT\\DE.DIO       "},
      {"other keys do nothing", "C:\\DICT", "*.dio",
       Keys({{'x', 9, 8, ' '}, {0, 75}, {0, 59}, Times(3, Down), Enter}),
       "C:\\DICT\\DE.DIO       "},
      {"Esc", "C:\\DICT", "*.dio", Keys({Down, Esc}), ""},
      {"Esc after walking", "C:\\DICT", "*.dio", Keys({Down, Enter, Esc}), ""},
      {"extended key with second code 27 acts as Esc", "C:\\DICT", "*.dio", Keys({{0, 27}}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Run got = Choose(c.Start, c.Mask, c.Keys);
    EXPECT_EQ(got.ExitCode, 0);
    EXPECT_TRUE(got.Returned);
    EXPECT_EQ(got.Result, c.Result);
    std::string start = c.Start;
    EXPECT_EQ(got.DirAfter, start) << "back in the start directory";
    EXPECT_EQ(got.HeapAfter, 0u) << "the list is given back";
  }
}

TEST_F(ChooserTest, PickOnAnotherDriveReturnsToTheStart) {
  fs::path a = Folder("a");
  fs::create_directories(a / "SUB");
  Touch(a / "SUB" / "PICK.TXT");
  DriveMap('A', a.string());
  // C:\WORK lists \.., [A:], [B:], [C:]; A:\ lists \SUB, [A:] ...
  Run got = Choose("C:\\WORK", "*.*", Keys({Down, Enter, Enter, Down, Enter}));
  EXPECT_EQ(got.ExitCode, 0);
  EXPECT_EQ(got.Result, "A:\\SUB\\PICK.TXT     ");
  EXPECT_EQ(got.DirAfter, "C:\\WORK");
  // A: keeps the directory walked into on it.
  std::string onA;
  RunTestProgram({}, 200000, [&] {
    ChangeDirectory("A:");
    onA = CurrentDirectory().Str();
  });
  EXPECT_EQ(onA, "A:\\SUB");
}

TEST_F(ChooserTest, RootStartKeepsTheDirectoryWalkedInto) {
  // C:\ lists \DATA, \DICT, \WORK, FR.DIO, drives.
  Run esc = Choose("C:\\", "*.dio", Keys({Enter, Esc}));
  EXPECT_EQ(esc.Result, "");
  EXPECT_EQ(esc.DirAfter, "C:\\DATA");

  Run pick = Choose("C:\\", "*.dio", Keys({Down, Enter, Times(4, Down), Enter}));
  EXPECT_EQ(pick.Result, "C:\\DICT\\FR.DIO       ");
  EXPECT_EQ(pick.DirAfter, "C:\\DICT");

  // From another drive the bare C: makes C: current again.
  fs::path a = Folder("a");
  Touch(a / "X.DIO");
  DriveMap('A', a.string());
  Run away = Choose("C:\\", "*.dio", Keys({Times(4, Down), Enter, Enter}));
  EXPECT_EQ(away.Result, "A:\\X.DIO        ");
  EXPECT_EQ(away.DirAfter, "C:\\");
}

TEST_F(ChooserTest, HeapLimitEndsTheListing) {
  // C:\DICT\OLD\BIG holds \.. , the files and [A:] to [C:].
  fs::path big = root_ / "DICT" / "OLD" / "BIG";
  fs::create_directories(big);
  struct Case {
    std::size_t Heap;
    int Fit;  // entries that just fit
  };
  for (Case c : {Case{65536, 3276}, Case{200000, 10000}}) {
    SCOPED_TRACE("heap " + std::to_string(c.Heap));
    int files = c.Fit - 4;
    ManyFiles(big, 1, files);
    Run fits = Choose("C:\\DICT\\OLD", "*.*", Keys({Down, Enter, End, Up, Up, Up, Enter}), c.Heap);
    EXPECT_EQ(fits.ExitCode, 0);
    char last[32];
    std::snprintf(last, sizeof last, "F%05d.TXT   ", files);
    EXPECT_EQ(fits.Result, "C:\\DICT\\OLD\\BIG\\" + std::string(last));
    EXPECT_EQ(fits.DirAfter, "C:\\DICT\\OLD");

    ManyFiles(big, files + 1, files + 1);
    Run over = Choose("C:\\DICT\\OLD", "*.*", Keys({Down, Enter}), c.Heap);
    EXPECT_EQ(over.ExitCode, 203);
    EXPECT_FALSE(over.Returned);
    EXPECT_EQ(ConsoleCaptured().substr(0, 26), "Runtime error 203 at " + ChooserModule());
    EXPECT_EQ(over.DirAfter, "C:\\DICT\\OLD\\BIG") << "nothing is undone";
    EXPECT_EQ(CellChar(31, 6), 0xC9) << "the window stays";
    fs::remove_all(big);
    fs::create_directories(big);
  }
}

TEST_F(ChooserTest, RemovedDirectoryEndsWithError3) {
  fs::path newDir = root_ / "DICT" / "NEW";
  int code = RunTestProgram({}, 200000, [&] {
    ChooserList list = NewChooserList("*.dio");
    list.CurrentDir = "C:\\DICT";
    ChangeDirectory(list.CurrentDir);
    ScanDirectory(list);
    ASSERT_EQ(EntryText(list, 2).Str(), DirEntry("NEW"));
    fs::remove_all(newDir);
    list.CursorRow = 1;
    OpenEntry(list);
  });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(ConsoleCaptured().substr(0, 26), "Runtime error 003 at " + ChooserModule());
  EXPECT_NE(HeapInUse(), 0u) << "the list is not given back";
  std::string after;
  RunTestProgram({}, 200000, [&] { after = CurrentDirectory().Str(); });
  EXPECT_EQ(after, "C:\\DICT");
}

TEST_F(ChooserTest, EnterOnAFileReturnsItAndChangesNothing) {
  int code = RunTestProgram({}, 200000, [&] {
    ChooserList list = NewChooserList("*.dio");
    list.CurrentDir = "C:\\DICT";
    ChangeDirectory(list.CurrentDir);
    ScanDirectory(list);
    list.CursorRow = 3;
    MarkListArea(list);
    EXPECT_EQ(OpenEntry(list).Str(), FileEntry("DE.DIO"));
    EXPECT_FALSE(ListAreaDrawn(list));
    EXPECT_EQ(list.CursorRow, 3);
    EXPECT_EQ(list.Count, 8);
    EXPECT_EQ(CurrentDirectory().Str(), "C:\\DICT");
    FreeList(list);
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
