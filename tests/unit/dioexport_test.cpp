// The dictionary exporter run whole and in-process: a fixture folder mapped
// as drive C:, the chooser answered by a key script, and a recording command
// interpreter that keeps its words and a copy of the calculator text file.
#include <gtest/gtest.h>

#include <algorithm>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "calctext/packager.h"
#include "dioexport/arguments.h"
#include "dioexport/dioexport.h"
#include "dioexport/fold.h"
#include "dioexport/help.h"
#include "platform/console/keyboard.h"
#include "platform/console/video.h"
#include "platform/dosfs/drives.h"
#include "platform/dosfs/files.h"
#include "platform/start/program.h"
#include "support/hex.h"
#include "support/seams/capture.h"
#include "support/seams/filefaults.h"
#include "support/seams/keyscript.h"
#include "support/seams/testprogram.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

const std::string HeaderHex = "54 38 39 3A 66 72 61 6E 63 61 69 73 5C 65 6E 67 6C 69 73 68";

// A 20-byte field: the word, then blanks.
std::string Field(const std::string& word, char fill = ' ') {
  return word + std::string(20 - word.size(), fill);
}

// A dictionary of 40-byte records after 40 unread bytes (header offset 0).
std::string Dictionary40(const std::vector<std::pair<std::string, std::string>>& records) {
  std::string bytes(40, 'x');
  for (const auto& [translation, head] : records) bytes += Field(translation) + Field(head);
  return bytes;
}

std::string ReadAll(const fs::path& p) { return ReadBytes(p.string()); }

// A socket bound at the path, left in place after its descriptor is closed.
void MakeSocket(const fs::path& p) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(p.string().size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, p.c_str());
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
}
void WriteAll(const fs::path& p, const std::string& bytes) { WriteBytes(p.string(), bytes); }

struct DioexportRun : ::testing::Test {
  TempDir Folder;
  fs::path Root = Folder.Path, Record;

  void SetUp() override {
    Record = Root / "record";
    fs::create_directory(Root / "dict");
    fs::create_directory(Record);
    DriveReset();
    DriveMap('C', (Root / "dict").string());
    KeyScriptClear();
    ClearFileFailures();
    setenv("COMSPEC", BUILD_ROOT "/recordinterpreter", 1);
    setenv("RECORD_DIR", Record.c_str(), 1);
    unsetenv("RECORD_STATUS");
    unsetenv("RECORD_REMOVE");
  }
  void TearDown() override {
    ClearFileFailures();
    DriveReset();
  }

  fs::path Dict() const { return Root / "dict"; }

  // Runs dioexport with the arguments; the keys answer the chooser.
  int Run(std::vector<std::string> args, std::vector<int> keys = {13}) {
    KeyScript(keys);
    return RunTestProgram(args, DioexportProgram);
  }

  std::string Recorded() const { return ReadAll(Record / "args"); }
  std::string Copied() const { return Hex(ReadAll(Record / "copy.dat")); }
};

TEST(FoldWord, EveryByteOfBothTables) {
  struct Case {
    unsigned char In, Out;
    // clang-format off
  } cases[] = {
      {0x83, 'a'}, {0x84, 'a'}, {0x85, 'a'}, {0x82, 'e'}, {0x88, 'e'}, {0x89, 'e'}, {0x8A, 'e'},
      {0x8B, 'i'}, {0x8C, 'i'}, {0x93, 'o'}, {0x94, 'o'}, {0x97, 'u'},
      // Not substituted: ç, û, ü and the capitals go through the second step only.
      {0x87, 0xA7}, {0x96, 0xB6}, {0x81, 0xA1}, {0x90, 0xB0}, {0x80, 0xA0}, {0x8E, 0xAE},
      {0x00, 0x20}, {0x1F, 0x3F}, {0x20, 0x20}, {',', ','}, {'-', '-'}, {':', ':'}, {'5', '5'},
      {'A', 'a'}, {'Z', 'z'}, {'@', '`'}, {'\\', '|'}, {'_', 0x7F}, {'a', 'a'}, {'|', '|'},
      {0xA0, 0xA0}, {0xBF, 0xBF}, {0xC0, 0xE0}, {0xDF, 0xFF}, {0xE0, 0xE0}, {0xFF, 0xFF},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(FoldByte(c.In), c.Out) << std::hex << int(c.In);
  Text word("\x90t\x82 ETE");
  Text folded = FoldWord(word);
  EXPECT_EQ(Hex(folded.Str()), "B0 74 65 20 65 74 65");
}

TEST(Arguments, ConversionTable) {
  const std::optional<std::int32_t> bad;
  struct Case {
    const char* Word;
    std::optional<std::int32_t> Value;
    // clang-format off
  } cases[] = {
      {"$0", 0},          {"$28", 40},       {"40", 40},     {"+40", 40},         {"-1", -1},
      {"$FFFFFFFF", -1},  {"$ffffffff", -1}, {"-$28", -40},  {"$100000000", bad}, {"2147483647", 2147483647},
      {"2147483648", bad}, {"-2147483648", INT32_MIN},        {"-2147483649", bad},
      {"40x", bad},       {"abc", bad},      {"", bad},      {" 12", bad},        {"+", bad},
      {"$", bad},         {"$G", bad},       {"--1", bad},   {"0040", 40},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(ArgumentNumber(Text(c.Word)), c.Value) << "'" << c.Word << "'";
}

TEST(Arguments, WordsSplitAtAnyByteUpToBlank) {
  std::vector<Text> words = TailWords(Text(" 0\t40 \x01 7  "));
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0].Str(), "0");
  EXPECT_EQ(words[1].Str(), "40");
  EXPECT_EQ(words[2].Str(), "7");
  EXPECT_TRUE(TailWords(Text("   ")).empty());
}

TEST(NamePart, AfterTheLastSeparatorUpToTheFirstDot) {
  EXPECT_EQ(NamePart(Text("C:\\DICT\\FR.DIO       ")).Str(), "FR");
  EXPECT_EQ(NamePart(Text("C:\\FR.DIO       ")).Str(), "FR");
  EXPECT_EQ(NamePart(Text("A:ABCDEFGH.DIO")).Str(), "ABCDEFGH");
  EXPECT_EQ(NamePart(Text("C:\\A.B\\X.Y.DIO ")).Str(), "X");
}

TEST_F(DioexportRun, WorkedExampleGivesItsFiftyOneBytes) {
  WriteAll(Dict() / "FR.DIO",
           Dictionary40({{"summer", "\x82t\x82"}, {"been", "\x82t\x82"}, {"friend", "ami"}}));
  ASSERT_EQ(fs::file_size(Dict() / "FR.DIO"), 160u);
  EXPECT_EQ(Run({"0", "40"}), 0);
  EXPECT_EQ(Copied(), "00 " + HeaderHex +
                          " 7C 65 74 65 3A 73 75 6D 6D 65 72 2C 62 65 65 6E"
                          " 7C 61 6D 69 3A 66 72 69 65 6E 64 7C 00 2D");
  EXPECT_EQ(Recorded(), "/C\nCalcpack\nFR.dat\nFR.89s\nmain\n");
  EXPECT_FALSE(fs::exists(Dict() / "FR.dat"));
  EXPECT_EQ(ConsoleCaptured(), "");
}

// Whole exports, one dictionary each: the bytes after the header.
TEST_F(DioexportRun, ExportCases) {
  struct Case {
    const char* Name;
    std::string Dictionary;
    std::vector<std::string> Args;
    std::string Entries;  // hex after the opening byte and header
    // clang-format off
  } cases[] = {
      {"record 1 beyond the end", std::string(40, 'x'), {"0", "40"}, "7C 00 2D"},
      {"empty first translation", Dictionary40({{"", "ami"}, {"friend", "ami"}}), {"0", "40"}, "7C 00 2D"},
      {"accents and case merge, a capital accent does not",
       Dictionary40({{"a", "\x82t\x82"}, {"b", "ete"}, {"c", "ETE"}, {"d", "\x90t\x82"}}),
       {"0", "40"},
       "7C 65 74 65 3A 61 2C 62 2C 63 7C B0 74 65 3A 64 7C 00 2D"},
      {"empty middle translation", Dictionary40({{"summer", "ete"}, {"", "ete"}, {"been", "ete"}}), {"0", "40"},
       "7C 65 74 65 3A 73 75 6D 6D 65 72 2C 2C 62 65 65 6E 7C 00 2D"},
      {"empty last translation ends the export",
       Dictionary40({{"summer", "ete"}, {"", "ete"}, {"friend", "ami"}}), {"0", "40"},
       "7C 65 74 65 3A 73 75 6D 6D 65 72 2C 00 2D"},
      {"c cedilla and backslash", Dictionary40({{"gar\x87on", "a\\b"}}), {"$0", "$28"},
       "7C 61 7C 62 3A 67 61 72 A7 6F 6E 7C 00 2D"},
      {"record size 41 puts the head word at 20",
       std::string(41, 'x') + Field("cat") + Field("chat") + "z" + Field("dog") + Field("chien") + "z",
       {"0", "41"},
       "7C 63 68 61 74 3A 63 61 74 7C 63 68 69 65 6E 3A 64 6F 67 7C 00 2D"},
      {"header offset moves every record",
       std::string(7, 'h') + Dictionary40({{"cat", "chat"}}), {"7", "40"}, "7C 63 68 61 74 3A 63 61 74 7C 00 2D"},
  };
  // clang-format on
  for (const Case& c : cases) {
    WriteAll(Dict() / "FR.DIO", c.Dictionary);
    fs::remove(Record / "copy.dat");
    EXPECT_EQ(Run(c.Args), 0) << c.Name;
    EXPECT_EQ(Copied(), "00 " + HeaderHex + " " + c.Entries) << c.Name;
  }
}

TEST_F(DioexportRun, NulPaddedFieldsAreWrittenAsBlanksAndDoNotEnd) {
  std::string nuls(20, '\0');
  WriteAll(Dict() / "FR.DIO",
           std::string(40, 'x') + Field("cat", '\0') + Field("chat", '\0') + nuls + nuls);
  EXPECT_EQ(Run({"0", "40"}), 0);
  std::string want = "00 " + HeaderHex + " 7C 63 68 61 74";
  for (int i = 0; i < 16; ++i) want += " 20";
  want += " 3A 63 61 74";
  for (int i = 0; i < 17; ++i) want += " 20";
  want += " 7C";
  for (int i = 0; i < 20; ++i) want += " 20";
  want += " 3A";
  for (int i = 0; i < 20; ++i) want += " 20";
  want += " 7C 00 2D";
  EXPECT_EQ(Copied(), want);
}

// Refused before the screen is cleared, on the error stream only: the line
// naming the problem, exit 2 (1 for a record size below 1).
TEST_F(DioexportRun, BadArgumentsAreRefusedBeforeTheScreen) {
  WriteAll(Dict() / "FR.DIO", Dictionary40({{"cat", "chat"}}));
  struct Case {
    std::vector<std::string> Args;
    int Code;
    std::string Names;
  } cases[] = {
      {{}, 2, "missing HEADER-OFFSET and RECORD-SIZE"},
      {{"0"}, 2, "missing RECORD-SIZE after 0"},
      {{"0", "40", "FR.DIO", "1"}, 2, "extra operand 1"},
      {{"abc", "40"}, 2, "the header offset (first argument) 'abc' is not a number in decimal"},
      {{"0", "4O"}, 2, "the record size (second argument) '4O' is not a number"},
      {{"2147483648", "40"}, 2, "'2147483648' is not a number"},
      {{"0", "$"}, 2, "'$' is not a number"},
      {{"0", "0"}, 1, "record size (second argument) must be a number of at least 1"},
      {{"0", "-40"}, 1, "at least 1"},
      {{"0", "$FFFFFFFF", "FR.DIO"}, 1, "at least 1"},
  };
  for (const Case& c : cases) {
    VideoMemory[0] = 'M';                           // a clearing of the screen would blank it
    EXPECT_EQ(Run(c.Args, {}), c.Code) << c.Names;  // no key is read: the chooser never opens
    const std::string& err = ErrorsCaptured();
    EXPECT_EQ(err.rfind("dioexport: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.Names), std::string::npos) << err;
    EXPECT_EQ(VideoMemory[0], 'M') << c.Names;
    EXPECT_EQ(ConsoleCaptured(), "");
    EXPECT_FALSE(fs::exists(Record / "args"));
    EXPECT_FALSE(fs::exists(Dict() / "FR.dat"));
  }
}

TEST_F(DioexportRun, EscWritesNothing) {
  WriteAll(Dict() / "FR.DIO", Dictionary40({{"cat", "chat"}}));
  EXPECT_EQ(Run({"0", "40"}, {27}), 0);
  EXPECT_FALSE(fs::exists(Dict() / "FR.dat"));
  EXPECT_FALSE(fs::exists(Record / "args"));
}

TEST_F(DioexportRun, DictionaryPickedInAnotherFolderIsTheOneRead) {
  fs::create_directory(Dict() / "SUB");
  fs::create_directory(Dict() / "WORK");
  WriteAll(Dict() / "SUB" / "D.DIO", Dictionary40({{"cat", "chat"}}));
  WriteAll(Dict() / "WORK" / "D.DIO", Dictionary40({{"wrong", "faux"}}));
  ChangeDirectory(Text("C:\\WORK"));
  // Enter on \.., Enter on \SUB, Down past \.., Enter on D.DIO; the chooser
  // then goes back to C:\WORK, where the output goes.
  EXPECT_EQ(Run({"0", "40"}, {13, 13, 0, 80, 13}), 0);
  EXPECT_EQ(Copied(), "00 " + HeaderHex + " 7C 63 68 61 74 3A 63 61 74 7C 00 2D");
  EXPECT_EQ(Recorded(), "/C\nCalcpack\nD.dat\nD.89s\nmain\n");
  EXPECT_FALSE(fs::exists(Dict() / "WORK" / "D.dat"));
  EXPECT_FALSE(fs::exists(Dict() / "SUB" / "D.dat"));
}

TEST_F(DioexportRun, OfTwoNamesThatDifferInCaseThePickedOneIsRead) {
  WriteAll(Dict() / "CASE.dio", Dictionary40({{"upper", "haut"}}));
  WriteAll(Dict() / "case.DIO", Dictionary40({{"lower", "bas"}}));
  // The list of the root: CASE.dio, case.DIO (byte order), the drives.
  EXPECT_EQ(Run({"0", "40"}, {0, 80, 13}), 0);
  EXPECT_EQ(Copied(), "00 " + HeaderHex + " 7C 62 61 73 3A 6C 6F 77 65 72 7C 00 2D");
  EXPECT_EQ(Recorded(), "/C\nCalcpack\ncase.dat\ncase.89s\nmain\n");
  EXPECT_EQ(Run({"0", "40"}, {13}), 0);
  EXPECT_EQ(Copied(), "00 " + HeaderHex + " 7C 68 61 75 74 3A 75 70 70 65 72 7C 00 2D");
}

// A dictionary on a read-only medium is only read, so it exports.
TEST_F(DioexportRun, ReadOnlyDictionaryExports) {
  WriteAll(Dict() / "FR.DIO", Dictionary40({{"cat", "chat"}}));
  fs::permissions(Dict() / "FR.DIO",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(Run({"0", "40"}), 0);
  EXPECT_EQ(Copied(), "00 " + HeaderHex + " 7C 63 68 61 74 3A 63 61 74 7C 00 2D");
}

// A FR.dat that the run did not make is never written: the user's own file
// and a hard link to a file outside the folder stay as they were, the run
// writes nothing, and the packager never runs.
TEST_F(DioexportRun, ExistingOutputIsLeftAsItWas) {
  WriteAll(Dict() / "FR.DIO", Dictionary40({{"cat", "chat"}}));
  WriteAll(Root / "precious", "outside the folder");
  const struct {
    const char* What;
    std::function<void()> Make;
    fs::path Holds;
  } cases[] = {
      {"the user's own file", [&] { WriteAll(Dict() / "FR.dat", std::string(500, 'q')); },
       Dict() / "FR.dat"},
      {"a hard link", [&] { fs::create_hard_link(Root / "precious", Dict() / "FR.dat"); },
       Root / "precious"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove(Dict() / "FR.dat");
    c.Make();
    const std::string before = ReadAll(c.Holds);
    EXPECT_EQ(Run({"0", "40"}), 80);
    EXPECT_EQ(ConsoleCaptured().substr(0, 21), "Runtime error 080 at ");
    EXPECT_EQ(ErrorsCaptured(),
              "dioexport: FR.dat already exists; nothing was written (remove "
              "it, or choose another name)\n");
    EXPECT_EQ(ReadAll(c.Holds), before);
    EXPECT_FALSE(fs::exists(Record / "args")) << "the packager never ran";
  }
}

TEST_F(DioexportRun, FullDiskKeepsTheBytesBeforeIt) {
  WriteAll(Dict() / "FR.DIO", Dictionary40({{"cat", "chat"}, {"dog", "chien"}}));
  // Writes: 00, header, |, chat, :, cat, |, chien ... the eighth fails.
  FailFileCall(FileCall::Write, ENOSPC, 7);
  EXPECT_EQ(Run({"0", "40"}), 101);
  EXPECT_EQ(ConsoleCaptured().substr(0, 21), "Runtime error 101 at ");
  EXPECT_EQ(Hex(ReadAll(Dict() / "FR.dat")), "00 " + HeaderHex + " 7C 63 68 61 74 3A 63 61 74 7C");
}

// Each failing call has its own place, and the line under the report names
// the file it was made on.
TEST_F(DioexportRun, EveryFailingCallHasItsOwnPlace) {
  WriteAll(Dict() / "FR.DIO", Dictionary40({{"cat", "chat"}}));
  std::set<std::string> places;
  struct Case {
    FileCall Call;
    int Skip;
    const char* File;
  } cases[] = {{FileCall::Open, 0, "FR.DIO"},  {FileCall::Create, 0, "FR.dat"},
               {FileCall::Write, 0, "FR.dat"}, {FileCall::Write, 1, "FR.dat"},
               {FileCall::Seek, 0, "FR.DIO"},  {FileCall::Read, 0, "FR.DIO"},
               {FileCall::Close, 0, "FR.DIO"}, {FileCall::Close, 1, "FR.dat"},
               {FileCall::Erase, 0, "FR.dat"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    fs::remove(Dict() / "FR.dat");
    ClearFileFailures();
    FailFileCall(c.Call, EIO, c.Skip);
    EXPECT_EQ(Run({"0", "40"}), 162);
    places.insert(ConsoleCaptured());
    EXPECT_EQ(ErrorsCaptured().rfind(std::string("dioexport: general failure (an input/output "
                                                 "error): C:\\") +
                                         c.File,
                                     0),
              0u)
        << ErrorsCaptured();
  }
  EXPECT_EQ(places.size(), std::size(cases));
}

// A dictionary that cannot be read is refused before the output is created:
// a calculator text file the user already had stays as it was.
TEST_F(DioexportRun, RefusedDictionaryCostsNoFile) {
  auto link = [](const char* to) { return [=](const fs::path& p) { fs::create_symlink(to, p); }; };
  struct Case {
    const char* What;
    std::function<void(const fs::path&)> Make;
    int HostErrno;  // injected into the open, 0 for none
    int Code;
  } cases[] = {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); }, 0, 5},
      {"a link to /dev/zero", link("/dev/zero"), 0, 5},
      {"a socket", MakeSocket, 0, 5},
      {"a dangling link", link("nowhere.dio"), 0, 2},
      {"a link loop", link("FR.DIO"), 0, 3},
      {"too many open files",
       [](const fs::path& p) {
         WriteAll(p, Dictionary40({{"a", "b"}}));
       },
       EMFILE, 4},
  };
  for (const Case& c : cases) {
    for (bool existing : {false, true}) {
      SCOPED_TRACE(std::string(c.What) + (existing ? ", FR.dat there" : ""));
      fs::remove(Dict() / "FR.DIO");
      fs::remove(Dict() / "FR.dat");
      c.Make(Dict() / "FR.DIO");
      if (existing) WriteAll(Dict() / "FR.dat", "the user's words");
      ClearFileFailures();
      if (c.HostErrno) FailFileCall(FileCall::Open, c.HostErrno);
      alarm(10);  // a FIFO opened for reading would wait for a writer
      EXPECT_EQ(Run({"0", "40"}), c.Code) << ConsoleCaptured();
      alarm(0);
      char report[32];
      std::snprintf(report, sizeof report, "Runtime error %03d at ", c.Code);
      EXPECT_EQ(ConsoleCaptured().substr(0, 21), report);
      if (existing) EXPECT_EQ(ReadAll(Dict() / "FR.dat"), "the user's words");
      else EXPECT_FALSE(fs::exists(fs::symlink_status(Dict() / "FR.dat")));
    }
  }
}

TEST_F(DioexportRun, PackagerThatRemovedTheFileGivesError2) {
  WriteAll(Dict() / "FR.DIO", Dictionary40({{"cat", "chat"}}));
  setenv("RECORD_REMOVE", "1", 1);
  EXPECT_EQ(Run({"0", "40"}), 2);
  EXPECT_EQ(ConsoleCaptured().substr(0, 21), "Runtime error 002 at ");
  EXPECT_EQ(ErrorsCaptured().rfind("dioexport: file not found", 0), 0u) << ErrorsCaptured();
}

TEST_F(DioexportRun, FailedPackagingKeepsTheFile) {
  WriteAll(Dict() / "FR.DIO", Dictionary40({{"cat", "chat"}}));
  setenv("RECORD_STATUS", "3", 1);
  EXPECT_EQ(Run({"0", "40"}), 3);
  EXPECT_NE(ErrorsCaptured().find("FR.dat"), std::string::npos);
  EXPECT_EQ(ConsoleCaptured(), "") << "the line goes to the error stream";
  EXPECT_EQ(Hex(ReadAll(Dict() / "FR.dat")),
            "00 " + HeaderHex + " 7C 63 68 61 74 3A 63 61 74 7C 00 2D");

  fs::remove(Dict() / "FR.dat");
  setenv("COMSPEC", (Root / "no-such-interpreter").c_str(), 1);
  EXPECT_EQ(Run({"0", "40"}), 127);
  EXPECT_NE(ErrorsCaptured().find("Packaging failed"), std::string::npos);
  EXPECT_TRUE(fs::exists(Dict() / "FR.dat"));
}

// A packager that took the file away and failed: the message must not say the
// file was kept.
TEST_F(DioexportRun, FailedPackagingThatRemovedTheFileSaysNothingWasKept) {
  WriteAll(Dict() / "FR.DIO", Dictionary40({{"cat", "chat"}}));
  setenv("RECORD_STATUS", "3", 1);
  setenv("RECORD_REMOVE", "1", 1);
  EXPECT_EQ(Run({"0", "40"}), 3);
  EXPECT_EQ(ErrorsCaptured(),
            "Packaging failed; the calculator text file FR.dat is gone, nothing was kept.\n");
  EXPECT_FALSE(fs::exists(Dict() / "FR.dat"));
}

// A parent may hand down SIGCHLD ignored; the wait for the packager must still
// learn its end, and an end it cannot learn is a failed packaging.
TEST_F(DioexportRun, IgnoredSigchldStillLearnsThePackagersEnd) {
  WriteAll(Dict() / "FR.DIO", Dictionary40({{"cat", "chat"}}));
  setenv("RECORD_STATUS", "3", 1);
  signal(SIGCHLD, SIG_IGN);
  EXPECT_EQ(Run({"0", "40"}), 3);
  EXPECT_EQ(signal(SIGCHLD, SIG_DFL), SIG_DFL) << "the start-up sets the default";
  EXPECT_EQ(Hex(ReadAll(Dict() / "FR.dat")),
            "00 " + HeaderHex + " 7C 63 68 61 74 3A 63 61 74 7C 00 2D");
  unsetenv("RECORD_STATUS");

  // Ignored after the start-up: the wait fails with ECHILD.
  WriteAll(Dict() / "FR.dat", "kept");
  int code = RunTestProgram({}, DioexportHeapLimit, [] {
    signal(SIGCHLD, SIG_IGN);
    RunPackager(Text("FR"));
  });
  signal(SIGCHLD, SIG_DFL);
  EXPECT_EQ(code, 126);
  EXPECT_EQ(ErrorsCaptured(),
            "Packaging failed (the packager's end could not be learned); the calculator text file "
            "FR.dat was kept (remove it, or choose another name, before the next run).\n");
  EXPECT_EQ(ReadAll(Dict() / "FR.dat"), "kept");
}

// COMSPEC unset: our own interpreter runs the recorder as Calcpack from PATH.
int RunWithoutComspec(DioexportRun& run, const fs::path& path) {
  std::string oldPath = getenv("PATH");
  setenv("PATH", path.c_str(), 1);
  unsetenv("COMSPEC");
  int code = run.Run({"0", "40"});
  setenv("PATH", oldPath.c_str(), 1);
  return code;
}

void PutRecorderAsCalcpack(const fs::path& bin) {
  fs::create_directory(bin);
  fs::create_symlink(BUILD_ROOT "/recordinterpreter", bin / "Calcpack");
}

TEST_F(DioexportRun, WithoutComspecOurInterpreterRunsCalcpackFromPath) {
  WriteAll(Dict() / "FR.DIO", Dictionary40({{"cat", "chat"}}));
  PutRecorderAsCalcpack(Root / "bin");
  EXPECT_EQ(RunWithoutComspec(*this, Root / "bin"), 0);
  EXPECT_EQ(Recorded(), "FR.dat\nFR.89s\nmain\n");
  EXPECT_FALSE(fs::exists(Dict() / "FR.dat"));

  // Nothing to run at all: the file is kept.
  EXPECT_EQ(RunWithoutComspec(*this, Root / "empty"), 127);
  EXPECT_TRUE(fs::exists(Dict() / "FR.dat"));
}

// A name that begins with "-" reaches the packager as a file of the current
// directory, through COMSPEC and through our own interpreter.
TEST_F(DioexportRun, NameBeginningWithADashIsHandedOverAsAFile) {
  WriteAll(Dict() / "--help.dio", Dictionary40({{"cat", "chat"}}));
  EXPECT_EQ(Run({"0", "40"}), 0);
  EXPECT_EQ(Recorded(), "/C\nCalcpack\n./--help.dat\n./--help.89s\nmain\n");
  EXPECT_EQ(Copied(), "00 " + HeaderHex + " 7C 63 68 61 74 3A 63 61 74 7C 00 2D");
  PutRecorderAsCalcpack(Root / "bin");
  EXPECT_EQ(RunWithoutComspec(*this, Root / "bin"), 0);
  EXPECT_EQ(Recorded(), "./--help.dat\n./--help.89s\nmain\n");
  EXPECT_FALSE(fs::exists(Dict() / "--help.dat"));
}

// The interpreter COMSPEC names is run by its whole name, however deep its
// folder.
TEST_F(DioexportRun, ComspecIsRunByItsWholeName) {
  WriteAll(Dict() / "FR.DIO", Dictionary40({{"cat", "chat"}}));
  for (std::size_t length : {79, 80, 150, 250}) {
    SCOPED_TRACE(length);
    fs::path folder = Root / std::string(length - Root.string().size() - 4, 'd');
    fs::create_directory(folder);
    fs::create_symlink(BUILD_ROOT "/recordinterpreter", folder / "ri");
    ASSERT_EQ((folder / "ri").string().size(), length);
    setenv("COMSPEC", (folder / "ri").c_str(), 1);
    fs::remove(Record / "args");
    EXPECT_EQ(Run({"0", "40"}), 0) << ConsoleCaptured();
    EXPECT_EQ(Recorded(), "/C\nCalcpack\nFR.dat\nFR.89s\nmain\n");
    fs::remove_all(folder);
  }
}

// Folders deeper than DOS's 79 characters: the chooser lists them, and the
// dictionary picked there is exported there.
TEST_F(DioexportRun, DeepFoldersListAndExport) {
  for (std::size_t length : {75, 100, 200}) {
    SCOPED_TRACE(length);
    const std::string deep = MakeFolderOfDosLength(Dict().string(), length);
    WriteAll(Dict() / deep / "FR.DIO", Dictionary40({{"summer", "\x82t\x82"}}));
    DriveReset();
    DriveMap('C', Dict().string());
    std::string dos = "C:\\" + deep;
    std::replace(dos.begin(), dos.end(), '/', '\\');
    ASSERT_EQ(dos.size(), length);
    ChangeDirectory(Text(dos));
    fs::remove(Record / "copy.dat");
    EXPECT_EQ(Run({"0", "40"}, {0, 80, 13}), 0) << ConsoleCaptured();  // \.., then FR.DIO
    EXPECT_EQ(Copied(), "00 " + HeaderHex + " 7C 65 74 65 3A 73 75 6D 6D 65 72 7C 00 2D");
    EXPECT_EQ(Recorded(), "/C\nCalcpack\nFR.dat\nFR.89s\nmain\n");
    EXPECT_FALSE(fs::exists(Dict() / deep / "FR.dat"));
    EXPECT_EQ(CurrentDirectory().Str(), dos);
    fs::remove_all(Dict() / deep.substr(0, deep.find('/')));
  }
}

TEST_F(DioexportRun, DictionaryFoundWhateverTheCaseAndThroughItsAlias) {
  WriteAll(Dict() / "FR.DIO", Dictionary40({{"cat", "chat"}}));
  EXPECT_EQ(Run({"0", "40"}), 0);  // FR.dio resolves to FR.DIO
  fs::remove(Dict() / "FR.DIO");
  WriteAll(Dict() / "vocabulary.dio", Dictionary40({{"dog", "chien"}}));
  EXPECT_EQ(Run({"0", "40"}), 0);
  EXPECT_EQ(Recorded(), "/C\nCalcpack\nVOCABU~1.dat\nVOCABU~1.89s\nmain\n");
  EXPECT_EQ(Copied(), "00 " + HeaderHex + " 7C 63 68 69 65 6E 3A 64 6F 67 7C 00 2D");
}

TEST_F(DioexportRun, TheLastRecordNumberEndsTheExport) {
  // Record size 1: both fields are the same 20 bytes at offset n, so every
  // record up to 65,535 reads "aaa...a" and all of them share one entry.
  WriteAll(Dict() / "FR.DIO", std::string(65535 + 20, 'a'));
  EXPECT_EQ(Run({"0", "1"}), 0);
  std::string out = ReadAll(Record / "copy.dat");
  std::string field(20, 'a');
  ASSERT_GT(out.size(), 30u);
  EXPECT_EQ(out.substr(21, 22), "|" + field + ":");
  EXPECT_EQ(std::count(out.begin(), out.end(), ','), 65534);
  EXPECT_EQ(out.size(), 21u + 1 + 20 + 1 + 65535u * 20 + 65534 + 1 + 2);
  EXPECT_EQ(Hex(out.substr(out.size() - 4)), "61 7C 00 2D");
}

TEST(Packager, WordsArePassedWhole) {
  auto words = [](const char* name) {
    std::string all;
    for (const Text& w : PackagerWords(Text(name))) all += w.Str() + "|";
    return all;
  };
  EXPECT_EQ(words("FR"), "/C|Calcpack|FR.dat|FR.89s|main|");
  EXPECT_EQ(words(""), "/C|Calcpack|.dat|.89s|main|");
  // Only a leading "-" could be taken for an option.
  EXPECT_EQ(words("--help"), "/C|Calcpack|./--help.dat|./--help.89s|main|");
  EXPECT_EQ(words("-"), "/C|Calcpack|./-.dat|./-.89s|main|");
  EXPECT_EQ(words("a-b"), "/C|Calcpack|a-b.dat|a-b.89s|main|");
  std::string n60(60, 'n');
  EXPECT_EQ(words(n60.c_str()), "/C|Calcpack|" + n60 + ".dat|" + n60 + ".89s|main|");
}

}  // namespace
