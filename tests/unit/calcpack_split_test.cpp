// Calcpack's big texts and calculator names: a text past one string split
// into whole parts and a group file that libtifiles reads back as those parts,
// the archive attribute and --variable reaching the files, the refusals that
// leave nothing behind, and the rules of calculator names themselves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "calcpack/groupfile.h"
#include "calctext/hostcalcname.h"
#include "support/detached.h"
#include "support/tempdir.h"
#include "support/tifiles_read.h"

namespace {

Detached Calcpack(const std::string& dir, const std::vector<std::string>& args) {
  DetachedOptions o;
  o.WorkDir = dir;
  return RunWithoutTerminal(BUILD_ROOT "/Calcpack", args, o);
}

// 0x00, "T89:Francais\English", entries "|motNNNNN:word number NNNNN" of
// about `entryLength` bytes each, 0x00 0x2D.
std::string BigText(std::size_t entries, std::size_t entryLength = 30) {
  std::string text(1, '\0');
  text += "T89:Francais\\English";
  for (std::size_t k = 0; k < entries; ++k) {
    std::string entry = "|mot" + std::to_string(k) + ":word " + std::to_string(k);
    entry.resize(std::max(entry.size(), entryLength), 'x');
    text += entry;
  }
  return text + std::string("\0-", 2);
}

// The object a variable holds, from libtifiles' data (the length word first).
std::string ObjectOf(const std::vector<std::uint8_t>& data) {
  return std::string(data.begin() + 2, data.end());
}

// The entries of a string object's text, "|" included, and its header.
std::vector<std::string> EntriesOf(const std::string& object, std::string* header = nullptr) {
  const std::string text = object.substr(1, object.size() - 3);
  std::size_t at = text.find('|');
  if (header != nullptr) *header = text.substr(0, at);
  std::vector<std::string> entries;
  while (at != std::string::npos) {
    std::size_t next = text.find('|', at + 1);
    entries.push_back(text.substr(at, next == std::string::npos ? next : next - at));
    at = next;
  }
  return entries;
}

// Every part a whole string of at most 65518 bytes starting with the header,
// the entries in order across them, each part as full as it goes, and the
// group file holding exactly the parts, as libtifiles reads them.
TEST(CalcpackSplit, PartsAndTheGroupFileHoldTheWholeText) {
  TempDir dir;
  const std::string text = BigText(6000);
  WriteBytes(dir / "big.dat", text);
  Detached run = Calcpack(dir.Path, {"--split", "big.dat", "big.89s", "main"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_FALSE(PathExists(dir / "big.89s"));

  std::string header;
  const std::vector<std::string> all = EntriesOf(text, &header);
  std::vector<std::string> joined;
  const TiGroupRead group = ReadAllWithTifiles(dir / "big.89g");
  ASSERT_EQ(group.Result, 0);
  ASSERT_EQ(group.Entries.size(), 3u);
  for (std::size_t k = 0; k < group.Entries.size(); ++k) {
    SCOPED_TRACE(k + 1);
    const std::string path = dir / ("big" + std::to_string(k + 1) + ".89s");
    const TiRead single = ReadWithTifiles(path);
    ASSERT_EQ(single.Result, 0);
    EXPECT_EQ(single.Stored, single.Computed);
    const TiEntry& e = group.Entries[k];
    EXPECT_EQ(e.Name, "big" + std::to_string(k + 1));
    EXPECT_EQ(single.Name, e.Name);
    EXPECT_EQ(e.Folder, "main");
    EXPECT_EQ(e.Type, 0x0C);
    EXPECT_EQ(e.Attr, 0);
    EXPECT_EQ(e.Data, single.Data);
    const std::string object = ObjectOf(e.Data);
    EXPECT_LE(object.size(), 65518u);
    EXPECT_EQ(object.substr(object.size() - 2), std::string("\0-", 2));
    std::string partHeader;
    const std::vector<std::string> entries = EntriesOf(object, &partHeader);
    EXPECT_EQ(partHeader, header);
    // As full as it goes: the next part's first entry did not fit.
    if (k + 1 < group.Entries.size()) {
      const std::string next = EntriesOf(ObjectOf(group.Entries[k + 1].Data))[0];
      EXPECT_GT(object.size() + next.size(), 65518u);
    }
    joined.insert(joined.end(), entries.begin(), entries.end());
  }
  EXPECT_EQ(joined, all);
}

// A part takes every entry that fits, to its last byte: 654 entries of 100
// bytes and one of 95 fill the first string to exactly 65518 bytes (the
// opening byte, the 20 of the header, the entries, the closing two); one
// byte more in that last entry sends it to the second part.
TEST(CalcpackSplit, APartIsFullToItsLastByte) {
  auto entry = [](std::size_t k, std::size_t length) {
    std::string e = "|mot" + std::to_string(k) + ":w";
    e.resize(length, 'x');
    return e;
  };
  struct Case {
    std::size_t LastLength, FirstPartEntries, FirstPartSize;
  } cases[] = {{95, 655, 65518}, {96, 654, 65423}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.LastLength);
    TempDir dir;
    std::string text = std::string(1, '\0') + "T89:Francais\\English";
    for (std::size_t k = 0; k < 654; ++k) text += entry(k, 100);
    text += entry(654, c.LastLength);
    for (std::size_t k = 655; k < 665; ++k) text += entry(k, 100);
    text += std::string("\0-", 2);
    WriteBytes(dir / "full.dat", text);
    Detached run = Calcpack(dir.Path, {"--split", "full.dat", "full.89s", "main"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const TiGroupRead group = ReadAllWithTifiles(dir / "full.89g");
    ASSERT_EQ(group.Result, 0);
    ASSERT_EQ(group.Entries.size(), 2u);
    const std::string first = ObjectOf(group.Entries[0].Data);
    EXPECT_EQ(first.size(), c.FirstPartSize);
    EXPECT_EQ(EntriesOf(first).size(), c.FirstPartEntries);
    EXPECT_EQ(EntriesOf(ObjectOf(group.Entries[1].Data)).size(), 665 - c.FirstPartEntries);
  }
}

// --archive marks every variable, in the parts and in the group; --variable
// names them; the model follows OUT's extension.
TEST(CalcpackSplit, ArchiveVariableAndModelReachTheFiles) {
  TempDir dir;
  WriteBytes(dir / "big.dat", BigText(4000));
  Detached run = Calcpack(
      dir.Path, {"--split", "--archive", "--variable=Étés", "big.dat", "big.9xs", "vocab"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Err.find("variable name \"etes\" used for \"Étés\""), std::string::npos) << run.Err;
  const TiGroupRead group = ReadAllWithTifiles(dir / "big.9xg");
  ASSERT_EQ(group.Result, 0);
  ASSERT_EQ(group.Entries.size(), 2u);
  EXPECT_EQ(ReadBytes(dir / "big.9xg").substr(0, 8), "**TI92P*");
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(group.Entries[k].Name, "etes" + std::to_string(k + 1));
    EXPECT_EQ(group.Entries[k].Folder, "vocab");
    EXPECT_EQ(group.Entries[k].Attr, 3);
    EXPECT_EQ(ReadWithTifiles(dir / ("big" + std::to_string(k + 1) + ".9xs")).Attr, 3);
  }

  // A text that fits: one file as without --split, archived, and no group.
  WriteBytes(dir / "small.dat", BigText(3));
  run = Calcpack(dir.Path,
                 {"--split", "--archive", "--variable=words", "small.dat", "small.v2s", "main"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const TiRead one = ReadWithTifiles(dir / "small.v2s");
  EXPECT_EQ(one.Name, "words");
  EXPECT_EQ(one.Attr, 3);
  EXPECT_FALSE(PathExists(dir / "small.v2g"));
  EXPECT_FALSE(PathExists(dir / "small1.v2s"));
}

// Refused texts leave no part and no group; without --split the refusal
// names the option.
TEST(CalcpackSplit, RefusalsWriteNothing) {
  TempDir dir;
  WriteBytes(dir / "big.dat", BigText(4000));
  Detached run = Calcpack(dir.Path, {"big.dat", "big.89s", "main"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err.find("--split"), std::string::npos) << run.Err;

  // One entry of 65,500 bytes: with the header it passes one string.
  std::string text = BigText(10);
  text.insert(text.size() - 2, "|long:" + std::string(65500, 'y'));
  WriteBytes(dir / "one.dat", text);
  run = Calcpack(dir.Path, {"--split", "one.dat", "one.89s", "main"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err.find("entry 11 (\"long\")"), std::string::npos) << run.Err;
  for (const char* left : {"big.89s", "big1.89s", "big.89g", "one1.89s", "one.89g"})
    EXPECT_FALSE(PathExists(dir / left)) << left;
}

// --show reads a group file part by part, and --show --table gives every
// entry of every part once, under one languages line; a damaged group is
// refused.
// The files of a folder but the texts packed.
std::map<std::string, std::string> Outputs(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() != ".dat")
      files[e.path().filename().string()] = ReadBytes(e.path().string());
  return files;
}

// A write-protected variable file, part or group file is refused, named, for
// root too, and nothing of the set there changes.
TEST(CalcpackSplit, WriteProtectedOutputIsNotReplaced) {
  const struct {
    const char* Protected;
    bool Split;
  } cases[] = {{"w.89s", false}, {"w2.89s", true}, {"w.89g", true}, {"w3.89s", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Protected);
    TempDir dir;
    WriteBytes(dir / "three.dat", BigText(6000));
    WriteBytes(dir / "two.dat", BigText(3500));
    WriteBytes(dir / "one.dat", BigText(10));
    ASSERT_EQ(Calcpack(dir.Path, {"--split", "three.dat", "w.89s", "main"}).ExitCode, 0);
    ASSERT_EQ(Calcpack(dir.Path, {"one.dat", "w.89s", "main"}).ExitCode, 0);
    ASSERT_EQ(chmod((dir / c.Protected).c_str(), 0444), 0);
    const auto before = Outputs(dir.Path);
    Detached run =
        Calcpack(dir.Path, c.Split ? std::vector<std::string>{"--split", "two.dat", "w.89s", "main"}
                                   : std::vector<std::string>{"one.dat", "w.89s", "main"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, std::string("Calcpack: cannot write ") + c.Protected +
                           ": Permission denied (the file is write-protected)\n");
    EXPECT_EQ(Outputs(dir.Path), before);
  }
}

// A set of fewer parts replaces the older one whole: its parts beyond the
// new set's go, and a file of the same pattern that the old group file did
// not name stays.
TEST(CalcpackSplit, FewerPartsRemoveTheOlderPartsOnly) {
  TempDir dir;
  WriteBytes(dir / "three.dat", BigText(6000));
  WriteBytes(dir / "two.dat", BigText(3500));
  ASSERT_EQ(Calcpack(dir.Path, {"--split", "three.dat", "w.89s", "main"}).ExitCode, 0);
  WriteBytes(dir / "w4.89s", "not a part of the set");
  Detached run = Calcpack(dir.Path, {"--split", "two.dat", "w.89s", "main"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(ReadAllWithTifiles(dir / "w.89g").Entries.size(), 2u);
  EXPECT_FALSE(PathExists(dir / "w3.89s"));
  EXPECT_EQ(ReadBytes(dir / "w4.89s"), "not a part of the set");
}

// Two runs of one name at once, one of three parts and one of two: each
// ends with 0, and the folder holds exactly the set that one of them makes
// alone, never parts of both.
TEST(CalcpackSplit, TwoRunsOfOneNameNeverMix) {
  TempDir dir;
  WriteBytes(dir / "three.dat", BigText(6000));
  WriteBytes(dir / "two.dat", BigText(3500, 31));
  std::map<std::string, std::map<std::string, std::string>> alone;
  for (const char* text : {"three.dat", "two.dat"}) {
    TempDir own;
    WriteBytes(own / text, ReadBytes(dir / text));
    ASSERT_EQ(Calcpack(own.Path, {"--split", text, "w.89s", "main"}).ExitCode, 0);
    alone[text] = Outputs(own.Path);
  }
  auto start = [&](const char* text) {
    const std::string program = BUILD_ROOT "/Calcpack";
    const std::string in = dir / text, out = dir / "w.89s";
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("--split"),
                            const_cast<char*>(in.c_str()),      const_cast<char*>(out.c_str()),
                            const_cast<char*>("main"),          nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&quiet);
    return pid;
  };
  int mixed = 0;
  for (int pair = 0; pair < 100; ++pair) {
    const bool threeFirst = pair % 2 == 0;
    pid_t a = start(threeFirst ? "three.dat" : "two.dat");
    pid_t b = start(threeFirst ? "two.dat" : "three.dat");
    int sa = 0, sb = 0;
    ASSERT_EQ(waitpid(a, &sa, 0), a);
    ASSERT_EQ(waitpid(b, &sb, 0), b);
    EXPECT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0 && WIFEXITED(sb) && WEXITSTATUS(sb) == 0);
    const auto left = Outputs(dir.Path);
    if (left != alone["three.dat"] && left != alone["two.dat"]) ++mixed;
  }
  EXPECT_EQ(mixed, 0) << "of 100 pairs";
}

TEST(CalcpackSplit, ShowReadsAGroupFilePartByPart) {
  TempDir dir;
  WriteBytes(dir / "big.dat", BigText(4000));
  ASSERT_EQ(Calcpack(dir.Path, {"--split", "big.dat", "big.89s", "main"}).ExitCode, 0);
  Detached run = Calcpack(dir.Path, {"--show", "big.89g"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out.rfind("part 1 of 2\nmodel: TI89\nfolder: main\nvariable: big1\n", 0), 0u);
  EXPECT_NE(run.Out.find("\npart 2 of 2\nmodel: TI89\nfolder: main\nvariable: big2\n"),
            std::string::npos);
  EXPECT_EQ(run.Out.find("(wrong)"), std::string::npos);

  run = Calcpack(dir.Path, {"--show", "--table", "big.89g"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 4001);
  EXPECT_EQ(run.Out.rfind("#languages:Francais,English\nmot0\tword 0", 0), 0u);
  EXPECT_NE(run.Out.find("\nmot3999\tword 3999"), std::string::npos);

  const std::string group = ReadBytes(dir / "big.89g");
  std::string wrongSum = group;
  wrongSum.back() = static_cast<char>(wrongSum.back() ^ 1);
  std::string outside = group;
  outside.replace(0x5C, 4,
                  std::string("\xFF\xFF\xFF\x00", 4));  // the second variable's data offset
  const struct {
    const char* What;
    std::string Bytes;
    const char* Says;
  } damaged[] = {
      {"cut short", group.substr(0, group.size() - 10), "is not a whole group file"},
      {"wrong checksum", wrongSum, "checksum of big2: wrong"},
      {"data outside the file", outside, "the data of big2 lies outside it"},
  };
  for (const auto& d : damaged) {
    WriteBytes(dir / "bad.89g", d.Bytes);
    run = Calcpack(dir.Path, {"--show", "bad.89g"});
    EXPECT_EQ(run.ExitCode, 1) << d.What;
    EXPECT_NE(run.Err.find(d.Says), std::string::npos) << d.What << ": " << run.Err;
  }
}

TEST(CalcNames, FoldedFromUtf8AndCodePage437) {
  const struct {
    const char* Raw;
    const char* Name;
  } cases[] = {
      {"\xC3\xA9t\xC3\xA9", "ete"},  // été in UTF-8
      {"\x82t\x82", "ete"},          // été in code page 437
      {"\xC5\x92uvre", "oeuvre"},    // Œuvre
      {"Stra\xC3\x9F"
       "e",
       "strasse"},  // Straße
      {"\xC3\x87"
       "a-\xC3\xA0-\xC3\xBF",
       "caay"},                       // Ça-à-ÿ
      {"e\xCC\x81t\xC3\xA9", "ete"},  // é decomposed
      {"\xCE\xB1\xCE\xB2"
       "c",
       "c"},  // Greek letters dropped
      {"Les \xC3\xA9l\xC3\xA8ves fran\xC3\xA7"
       "ais",
       "leseleve"},
  };
  for (const auto& c : cases) EXPECT_EQ(CalcNameOf(c.Raw), c.Name) << c.Raw;
}

TEST(CalcNames, PartNamesFitAndDiffer) {
  const struct {
    const char* Stem;
    std::size_t Number;
    const char* Name;
  } cases[] = {
      {"animaux", 1, "animaux1"},
      {"animaux", 9, "animaux9"},
      {"animaux", 10, "animau10"},
      {"fr", 99, "fr99"},
      {"y", 1, "y_1"},
      {"r", 3, "r_3"},
      {"q", 1, "q_1"},
      {"xt", 12, "xt_12"},
      {"lesson2", 1, "lesson_1"},
      {"lesson2", 21, "lesson21"},
      {"abcdef1x", 1, "abcdef_1"},
  };
  for (const auto& c : cases) EXPECT_EQ(CalcPartName(c.Stem, c.Number), c.Name) << c.Stem;
  for (const char* stem : {"abcdefgh", "abcdef1x", "y", "a1", "lesson2", "u"}) {
    std::vector<std::string> names;
    for (std::size_t k = 1; k <= MaxSplitParts; ++k) {
      const std::string name = CalcPartName(stem, k);
      EXPECT_LE(name.size(), CalcNameMax);
      EXPECT_EQ(CalcNameFault(name), "") << name;
      EXPECT_EQ(std::find(names.begin(), names.end(), name), names.end()) << name;
      names.push_back(name);
    }
  }
}

}  // namespace
