// Both programs run from a script: the files named on the command line, no
// terminal, nothing drawn; the same calculator text and variable file as the
// screen form, and the ends a script needs (error numbers, signals).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

#include "support/detached.h"
#include "support/hex.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/tifiles_read.h"

namespace {

std::string Field(const std::string& word) { return word + std::string(20 - word.size(), ' '); }

// The worked examples: été/summer, été/been, ami/friend after one unread
// record, and two lists of two lines.
const std::string Dictionary = std::string(40, 'x') + Field("summer") + Field("\x82t\x82") +
                               Field("been") + Field("\x82t\x82") + Field("friend") + Field("ami");
const std::string DictionaryDat =
    "00 54 38 39 3A 66 72 61 6E 63 61 69 73 5C 65 6E 67 6C 69 73 68"
    " 7C 65 74 65 3A 73 75 6D 6D 65 72 2C 62 65 65 6E"
    " 7C 61 6D 69 3A 66 72 69 65 6E 64 7C 00 2D";
const std::string ListsDat =
    "00 54 38 39 3A 46 72 61 6E 63 61 69 73 5C 45 6E 67 6C 69 73 68"
    " 7C 63 68 61 74 3A 63 61 74 7C 63 68 69 65 6E 3A 64 6F 67 00 2D";

struct ScriptRun : ::testing::Test {
  TempDir Root;
  std::string Dir = Root / "work", Record = Root / "record";

  void SetUp() override {
    MakeDirs(Dir);
    MakeDirs(Record);
    MakeDirs(Root / "dicts");
    WriteBytes(Root / "dicts/vocabulary.dio", Dictionary);
    WriteBytes(Dir + "/francais.txt", "chat\r\nchien\r\n");
    WriteBytes(Dir + "/english.txt", "cat\r\ndog\r\n");
  }

  // With the recording interpreter, in the work folder.
  Detached Run(const char* program, std::vector<std::string> args,
               std::vector<std::pair<std::string, std::string>> env = {}) {
    DetachedOptions o;
    o.WorkDir = Dir;
    o.Env = {{"COMSPEC", BUILD_ROOT "/recordinterpreter"}, {"RECORD_DIR", Record}};
    o.Env.insert(o.Env.end(), env.begin(), env.end());
    return RunWithoutTerminal(std::string(BUILD_ROOT "/") + program, args, o);
  }
  // The same with standard input a pipe that carries the bytes.
  Detached RunFed(const char* program, std::vector<std::string> args, const std::string& input) {
    DetachedOptions o;
    o.WorkDir = Dir;
    o.Env = {{"COMSPEC", BUILD_ROOT "/recordinterpreter"}, {"RECORD_DIR", Record}};
    o.PipeStdin = true;
    o.StdinBytes = input;
    return RunWithoutTerminal(std::string(BUILD_ROOT "/") + program, args, o);
  }
  std::string Recorded() const { return ReadBytes(Record + "/args"); }
  std::string Copied() const { return Hex(ReadBytes(Record + "/copy.dat")); }
};

TEST_F(ScriptRun, DictionaryNamedOnTheCommandLine) {
  Detached run = Run("dioexport", {"0", "$28", "../dicts/vocabulary.dio"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(Recorded(), "/C\nCalcpack\nvocabulary.dat\nvocabulary.89s\nmain\n");
  EXPECT_EQ(Copied(), DictionaryDat);
  EXPECT_FALSE(PathExists(Dir + "/vocabulary.dat"));
}

// Names as given: blanks, dots and UTF-8 reach the packager whole.
TEST_F(ScriptRun, ListsPairedUnderTheNameGiven) {
  for (const std::string name : {"animaux", "lesson 10 verbs", "été.v2", "-x"}) {
    Detached run = Run("pairlists", {"francais.txt", "english.txt", "--", name});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out + run.Err, "");
    // A name that begins with "-" is handed over as a file in the current
    // directory, never as an option.
    const std::string given = name[0] == '-' ? "./" + name : name;
    EXPECT_EQ(Recorded(), "/C\nCalcpack\n" + given + ".dat\n" + given + ".89s\nmain\n");
    EXPECT_EQ(Copied(), ListsDat) << name;
    EXPECT_FALSE(PathExists(Dir + "/" + name + ".dat"));
  }
}

// Blanks around a name are dropped, as in a table's languages line, so that
// the header reads back as the same two names.
TEST_F(ScriptRun, LanguagesNameTheHeader) {
  for (const char* option : {"--languages=Deutsch,English", "--languages= Deutsch , English "}) {
    Detached run = Run("pairlists", {option, "francais.txt", "english.txt", "de"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(Copied().substr(0, 62), Hex(std::string(1, '\0') + "T89:Deutsch\\English|"))
        << option;
  }
}

// A plain tab-separated table; the table's own forms are the reader's tests.
TEST_F(ScriptRun, TableNamedOnTheCommandLine) {
  WriteBytes(Dir + "/deck.tsv", "chat\tcat\nchien\tdog\n");
  Detached run = Run("pairlists", {"--table", "deck.tsv", "fr"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(Recorded(), "/C\nCalcpack\nfr.dat\nfr.89s\nmain\n");
  EXPECT_EQ(Copied(), ListsDat);
}

// A failed file call: its explaining line alone, its number as exit code, and
// no file made.
TEST_F(ScriptRun, FailedFileCallIsExplainedWithoutTheReport) {
  struct Case {
    const char* Program;
    std::vector<std::string> Args;
    std::string Err;
    int Code;
  } cases[] = {
      {"dioexport", {"0", "40", "missing.dio"}, "dioexport: file not found: missing.dio\n", 2},
      {"dioexport",
       {"0", "40", "../nowhere/v.dio"},
       "dioexport: path not found: ../nowhere/v.dio\n",
       3},
      {"dioexport", {"0", "40", "."}, "dioexport: . is a folder, not a file\n", 5},
      {"pairlists", {"francais.txt", ".", "x"}, "pairlists: . is a folder, not a file\n", 5},
      {"pairlists", {"-t", "..", "x"}, "pairlists: .. is a folder, not a file\n", 5},
      {"dioexport",
       {"0", "40", "-"},
       "dioexport: the dictionary cannot be standard input: its records are read by place\n"
       "Try 'dioexport --help' for more information.\n",
       2},
      {"pairlists", {"francais.txt", "gone.txt", "x"}, "pairlists: file not found: gone.txt\n", 2},
      {"pairlists", {"-t", "gone.tsv", "x"}, "pairlists: file not found: gone.tsv\n", 2},
      {"pairlists",
       {"../nowhere/fr.txt", "english.txt", "x"},
       "pairlists: path not found: ../nowhere/fr.txt\n",
       3},
  };
  for (const Case& c : cases) {
    Detached run = Run(c.Program, c.Args);
    EXPECT_EQ(run.Err, c.Err);
    EXPECT_EQ(run.ExitCode, c.Code) << c.Err;
    EXPECT_EQ(run.Out, "") << "no report line";
    EXPECT_FALSE(PathExists(Record + "/args"));
    EXPECT_FALSE(PathExists(Dir + "/x.dat"));
  }
  // The packager took the file away: the erase fails on NAME.dat.
  Detached run = Run("pairlists", {"francais.txt", "english.txt", "x"}, {{"RECORD_REMOVE", "1"}});
  EXPECT_EQ(run.Err, "pairlists: file not found: x.dat\n");
  EXPECT_EQ(run.ExitCode, 2);
}

// A NAME.dat that no run holds, the user's own or a hard link to a file
// outside the folder, is left as it is: both script forms write nothing, say
// so and end with 80.
TEST_F(ScriptRun, ExistingCalcTextFileIsNeverWritten) {
  const std::string outside = Root / "precious";
  WriteBytes(outside, "outside the folder");
  const struct {
    const char* Program;
    std::vector<std::string> Args;
    const char* Dat;
    bool HardLink;
  } cases[] = {
      {"pairlists", {"francais.txt", "english.txt", "x"}, "x.dat", false},
      {"pairlists", {"francais.txt", "english.txt", "x"}, "x.dat", true},
      {"dioexport", {"0", "40", "../dicts/vocabulary.dio"}, "vocabulary.dat", false},
      {"dioexport", {"0", "40", "../dicts/vocabulary.dio"}, "vocabulary.dat", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Program) + (c.HardLink ? ", a hard link" : ""));
    const std::string dat = Dir + "/" + c.Dat;
    RemoveTree(dat);
    if (c.HardLink) ASSERT_EQ(link(outside.c_str(), dat.c_str()), 0);
    else WriteBytes(dat, "the user's words");
    const std::string before = ReadBytes(dat);
    Detached run = Run(c.Program, c.Args);
    EXPECT_EQ(run.ExitCode, 80);
    EXPECT_EQ(run.Err, std::string(c.Program) + ": " + c.Dat +
                           " already exists; nothing was written (remove it, or choose another "
                           "name)\n");
    EXPECT_EQ(ReadBytes(dat), before);
    EXPECT_EQ(ReadBytes(outside), "outside the folder");
    EXPECT_FALSE(PathExists(Record + "/args")) << "the packager never ran";
  }
}

// A name another run holds (its lock on NAME.dat) is left as it is: both
// script forms end with 32 and touch nothing.
TEST_F(ScriptRun, NameHeldByAnotherRunIsLeftAlone) {
  const std::string held = "the other run's words";
  const struct {
    const char* Program;
    std::vector<std::string> Args;
    const char* Dat;
  } cases[] = {
      {"pairlists", {"francais.txt", "english.txt", "x"}, "x.dat"},
      {"dioexport", {"0", "40", "../dicts/vocabulary.dio"}, "vocabulary.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Program);
    const std::string dat = Dir + "/" + c.Dat;
    WriteBytes(dat, held);
    int fd = open(dat.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    Detached run = Run(c.Program, c.Args);
    close(fd);
    EXPECT_EQ(run.ExitCode, 32);
    EXPECT_EQ(run.Err, std::string(c.Program) + ": " + c.Dat + " is in use by another run\n");
    EXPECT_EQ(run.Out, "") << "no report line without a screen";
    EXPECT_EQ(ReadBytes(dat), held);
    EXPECT_FALSE(PathExists(Record + "/args")) << "the packager never ran";
  }
}

TEST_F(ScriptRun, FailedPackagingKeepsTheFileAndItsStatus) {
  Detached run = Run("pairlists", {"francais.txt", "english.txt", "x"}, {{"RECORD_STATUS", "3"}});
  EXPECT_EQ(run.ExitCode, 3);
  EXPECT_EQ(run.Err,
            "Packaging failed; the calculator text file x.dat was kept (remove it, or choose "
            "another name, before the next run).\n");
  EXPECT_EQ(run.Out, "") << "standard output carries only what was asked for";
  EXPECT_TRUE(PathExists(Dir + "/x.dat"));
}

// A packager ended by a signal (a Ctrl-C in a shell's loop reaches it too)
// ends the program by the same signal, so that the loop stops.
TEST_F(ScriptRun, PackagerEndedBySignalEndsTheProgramSo) {
  for (int sig : {SIGINT, SIGTERM}) {
    Detached run = Run("dioexport", {"0", "40", "../dicts/vocabulary.dio"},
                       {{"RECORD_SIGNAL", std::to_string(sig)}});
    EXPECT_EQ(run.Signal, sig) << run.ExitCode;
    EXPECT_EQ(run.Err,
              "Packaging failed; the calculator text file vocabulary.dat was kept (remove it, "
              "or choose another name, before the next run).\n");
    RemoveTree(Dir + "/vocabulary.dat");
  }
}

// INT, TERM and HUP reaching a script form while its packager runs are passed
// on to the packager: the program waits for it, erases its NAME.dat and ends
// by the same signal, and no packager is left running to write later.
TEST_F(ScriptRun, SignalDuringThePackagingReachesThePackager) {
  const struct {
    const char* Program;
    std::vector<std::string> Args;
    const char* Dat;
  } programs[] = {
      {"pairlists", {"francais.txt", "english.txt", "x"}, "x.dat"},
      {"dioexport", {"0", "40", "../dicts/vocabulary.dio"}, "vocabulary.dat"},
  };
  for (const auto& p : programs)
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(p.Program) + " " + strsignal(sig));
      RemoveTree(Record + "/pid");
      pid_t pid = fork();
      if (pid == 0) {
        setsid();
        if (chdir(Dir.c_str()) != 0) _exit(99);
        setenv("COMSPEC", BUILD_ROOT "/recordinterpreter", 1);
        setenv("RECORD_DIR", Record.c_str(), 1);
        setenv("RECORD_WAIT", "1", 1);
        std::vector<std::string> words{std::string(BUILD_ROOT "/") + p.Program};
        words.insert(words.end(), p.Args.begin(), p.Args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(98);
      }
      pid_t packager = 0;
      for (int i = 0; i < 500 && packager == 0; ++i) {
        std::istringstream(ReadBytes(Record + "/pid")) >> packager;
        if (packager == 0) usleep(10000);
      }
      ASSERT_NE(packager, 0) << "the packager never started";
      kill(pid, sig);
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
      EXPECT_EQ(kill(packager, 0), -1) << "the packager outlived the program";
      EXPECT_FALSE(PathExists(Dir + "/" + p.Dat));
      EXPECT_FALSE(PathExists(Record + "/late"));
    }
}

// With our Calcpack: the script form and the screen form give the same
// variable file from the same dictionary and from the same lists.
TEST_F(ScriptRun, SameVariableFileAsTheScreenForm) {
  const std::string dict = Root / "screen-dict", lists = Root / "screen-lists";
  MakeDirs(dict);
  MakeDirs(lists);
  WriteBytes(dict + "/FR.DIO", Dictionary);
  WriteBytes(lists + "/francais.txt", "chat\r\nchien\r\n");
  WriteBytes(lists + "/english.txt", "cat\r\ndog\r\n");
  WriteBytes(Dir + "/FR.DIO", Dictionary);
  const std::pair<std::string, std::string> path = {"PATH", BUILD_ROOT ":/usr/bin:/bin"};

  PtyOptions o;
  o.Unset = {"COMSPEC"};
  o.Env = {path};
  {
    o.WorkDir = dict;
    o.Args = {"0", "40"};
    PtyProgram run(BUILD_ROOT "/dioexport", o);
    ASSERT_TRUE(run.WaitForText(8, "FR.DIO")) << run.ScreenText();
    PickChooserRow(run, 8);
    ASSERT_TRUE(run.WaitForExit());
    ASSERT_EQ(run.ExitCode(), 0) << run.ScreenText();
  }
  {
    o.WorkDir = lists;
    o.Args = {};
    PtyProgram run(BUILD_ROOT "/pairlists", o);
    ASSERT_TRUE(run.WaitForText(9, "francais.txt")) << run.ScreenText();
    PickChooserRow(run, 9);
    ASSERT_TRUE(run.WaitUntil([&] { return run.Cell(34, 9).Attribute() == 0x1F; }));
    PickChooserRow(run, 8);
    ASSERT_TRUE(run.WaitForText(12, "Output filename (without extension) : "));
    run.Type("animaux\r");
    ASSERT_TRUE(run.WaitForExit());
    ASSERT_EQ(run.ExitCode(), 0) << run.ScreenText();
  }

  DetachedOptions d;
  d.WorkDir = Dir;
  d.Unset = {"COMSPEC"};
  d.Env = {path};
  Detached dio = RunWithoutTerminal(BUILD_ROOT "/dioexport", {"0", "40", "FR.DIO"}, d);
  EXPECT_EQ(dio.ExitCode, 0) << dio.Err;
  EXPECT_EQ(dio.Out.rfind("Calcpack: FR.89s: string \"fr\" in folder main", 0), 0u) << dio.Out;
  Detached pairs =
      RunWithoutTerminal(BUILD_ROOT "/pairlists", {"francais.txt", "english.txt", "animaux"}, d);
  EXPECT_EQ(pairs.ExitCode, 0) << pairs.Err;
  for (const auto& [folder, file] : {std::pair{dict, "/FR.89s"}, {lists, "/animaux.89s"}}) {
    ASSERT_TRUE(PathExists(folder + file)) << file;
    EXPECT_EQ(Hex(ReadBytes(Dir + file)), Hex(ReadBytes(folder + file))) << file;
  }
  EXPECT_FALSE(PathExists(Dir + "/FR.dat"));
  EXPECT_FALSE(PathExists(Dir + "/animaux.dat"));
}

}  // namespace

namespace {

// "-" is standard input in the script forms; a pipe named as a file
// (/dev/stdin) or a FIFO is read once, whole.
TEST_F(ScriptRun, StandardInputAndPipes) {
  const struct {
    std::vector<std::string> Args;
    std::string Input;
  } cases[] = {
      {{"--table", "-", "x"}, "chat\tcat\nchien\tdog\n"},
      {{"-t", "/dev/stdin", "x"}, "chat,cat\r\nchien,dog"},
      {{"-", "english.txt", "x"}, "chat\r\nchien\r\n"},
      {{"francais.txt", "/dev/stdin", "x"}, "cat\ndog\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args[0] + " " + c.Args[1]);
    Detached run = RunFed("pairlists", c.Args, c.Input);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(Copied(), ListsDat);
  }
  Detached both = RunFed("pairlists", {"-", "-", "x"}, "a\n");
  EXPECT_EQ(both.ExitCode, 2);
  EXPECT_EQ(both.Err.rfind("pairlists: only one of the two lists can be standard input\n", 0), 0u)
      << both.Err;

  const std::string fifo = Dir + "/cards.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] { WriteBytes(fifo, "chat;cat\nchien;dog\n"); });
  Detached run = Run("pairlists", {"--table", "cards.fifo", "x"});
  writer.join();
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(Copied(), ListsDat);
}

// The lists' character set: each list detected on its own (a UTF-8 list and
// a code page 437 list are both written in UTF-8), UTF-16 decoded, and a set
// the user names told to the packager.
TEST_F(ScriptRun, ListsCharset) {
  WriteBytes(Dir + "/latin1.txt", "\xE9t\xE9\nna\xEFve\n");
  WriteBytes(Dir + "/en.txt", "summer\nnaive\n");
  Detached named = Run("pairlists", {"--charset=windows-1252", "latin1.txt", "en.txt", "x"});
  EXPECT_EQ(named.ExitCode, 0) << named.Err;
  EXPECT_EQ(Recorded(), "/C\nCalcpack\n--charset=windows-1252\nx.dat\nx.89s\nmain\n");
  EXPECT_EQ(ReadBytes(Record + "/copy.dat"),
            std::string("\0T89:Francais\\English|\xE9t\xE9:summer|na\xEFve:naive\0-", 46));

  Detached plain = Run("pairlists", {"francais.txt", "english.txt", "x"});
  EXPECT_EQ(plain.ExitCode, 0) << plain.Err;
  EXPECT_EQ(Recorded(), "/C\nCalcpack\nx.dat\nx.89s\nmain\n") << "no option, no new word";

  WriteBytes(Dir + "/utf8.txt", "\xC3\xA9t\xC3\xA9\n");
  WriteBytes(Dir + "/cp437.txt", "\x82t\x82\n");
  Detached mixed = Run("pairlists", {"utf8.txt", "cp437.txt", "x"});
  EXPECT_EQ(mixed.ExitCode, 0) << mixed.Err;
  EXPECT_EQ(ReadBytes(Record + "/copy.dat"),
            std::string("\0T89:Francais\\English|\xC3\xA9t\xC3\xA9:\xC3\xA9t\xC3\xA9\0-", 35));

  // UTF-16LE with its mark: "chat", CR LF, "chien", CR LF.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("chat\r\nchien\r\n")) utf16 += std::string{c, '\0'};
  WriteBytes(Dir + "/utf16.txt", utf16);
  Detached wide = Run("pairlists", {"utf16.txt", "english.txt", "x"});
  EXPECT_EQ(wide.ExitCode, 0) << wide.Err;
  EXPECT_EQ(Copied(), ListsDat);
  WriteBytes(Dir + "/nomark.txt", utf16.substr(2));
  Detached noMark = Run("pairlists", {"nomark.txt", "english.txt", "x"});
  EXPECT_EQ(noMark.ExitCode, 1);
  EXPECT_EQ(noMark.Err,
            "pairlists: nomark.txt:1: the file looks like UTF-16 without a byte-order mark "
            "(every second byte is 0x00); save it as UTF-8, or as UTF-16 with its mark\n");
}

// With our Calcpack: a Latin-1 word list named as such reaches the calculator
// as the words it holds.
TEST_F(ScriptRun, Latin1ListThroughCalcpack) {
  WriteBytes(Dir + "/latin1.txt", "\xE9t\xE9\r\nna\xEFve\r\n");
  WriteBytes(Dir + "/en.txt", "summer\r\nnaive\r\n");
  DetachedOptions d;
  d.WorkDir = Dir;
  d.Unset = {"COMSPEC"};
  d.Env = {{"PATH", BUILD_ROOT ":/usr/bin:/bin"}};
  Detached run = RunWithoutTerminal(BUILD_ROOT "/pairlists",
                                    {"--charset=windows-1252", "latin1.txt", "en.txt", "x"}, d);
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Out.find("text read as Windows-1252"), std::string::npos) << run.Out;
  Detached show = RunWithoutTerminal(BUILD_ROOT "/Calcpack", {"--show", "x.89s"}, d);
  EXPECT_NE(show.Out.find("T89:Francais\\English|\u00E9t\u00E9:summer|na\u00EFve:naive\n"),
            std::string::npos)
      << show.Out;
}

std::string Times(const char* s, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += s;
  return out;
}

// With our Calcpack and --charset=raw: the bytes of a table and of two lists
// reach the string object as they are, those from 0x80 up the calculator's
// own letters (0xC3 0xA9 two of them, not one "\u00E9"); a field's length is
// its bytes, and a "|" or a head's ":" is still refused.
TEST_F(ScriptRun, RawBytesThroughCalcpack) {
  const std::string head = "ab\x80\xFF", translation = "c\xE9\xC3\xA9";
  const std::string head2 = "\x8A\x8B", translation2 = "x\xBF";
  WriteBytes(Dir + "/cards.txt",
             head + ";" + translation + "\n" + head2 + ";" + translation2 + "\n");
  WriteBytes(Dir + "/heads.txt", head + "\r\n" + head2 + "\r\n");
  WriteBytes(Dir + "/translations.txt", translation + "\n" + translation2 + "\n");
  const std::string text =
      "T89:Francais\\English|" + head + ":" + translation + "|" + head2 + ":" + translation2;
  DetachedOptions d;
  d.WorkDir = Dir;
  d.Unset = {"COMSPEC"};
  d.Env = {{"PATH", BUILD_ROOT ":/usr/bin:/bin"}};
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--table", "--charset=raw", "cards.txt", "x"},
        {"--charset=raw", "heads.txt", "translations.txt", "x"}}) {
    Detached run = RunWithoutTerminal(BUILD_ROOT "/pairlists", args, d);
    ASSERT_EQ(run.ExitCode, 0) << args[1] << run.Err;
    EXPECT_NE(run.Out.find("text read as raw bytes"), std::string::npos) << run.Out;
    const TiRead file = ReadWithTifiles(Dir + "/x.89s");
    ASSERT_EQ(file.Result, 0);
    // The length word and the 0x00 before the text; the 0x00 and the tag after.
    ASSERT_EQ(file.Data.size(), 3 + text.size() + 2) << args[1];
    EXPECT_EQ(Hex(std::string(file.Data.begin() + 3, file.Data.end() - 2)), Hex(text)) << args[1];
    std::remove((Dir + "/x.89s").c_str());
  }

  // 150 pairs 0xC3 0xA9: 150 letters as UTF-8, 300 bytes raw.
  const std::string pairs = Times("\xC3\xA9", 150);
  WriteBytes(Dir + "/bad.txt", "a;" + pairs + "\nb|c;d\ne:f;g\n");
  Detached bad = Run("pairlists", {"-t", "--charset=raw", "bad.txt", "x"});
  EXPECT_EQ(bad.ExitCode, 1);
  EXPECT_EQ(bad.Err,
            "pairlists: bad.txt:1: the translation is 300 bytes long on the calculator; a field "
            "holds at most 255\n"
            "pairlists: bad.txt:2: the head holds \"|\", which separates the calculator's entries\n"
            "pairlists: bad.txt:3: the head holds \":\", which ends a head in the calculator's "
            "text\n");
  WriteBytes(Dir + "/long.txt", pairs + "\n");
  Detached cut = Run("pairlists", {"--charset=raw", "long.txt", "translations.txt", "x"});
  EXPECT_EQ(cut.ExitCode, 0) << cut.Err;
  EXPECT_EQ(cut.Err,
            "pairlists: long.txt: 1 line cut at the 255 bytes a field holds on the calculator; "
            "the first: line 1\n");
  EXPECT_EQ(Recorded(), "/C\nCalcpack\n--charset=raw\nx.dat\nx.89s\nmain\n");
  EXPECT_EQ(Hex(ReadBytes(Record + "/copy.dat")),
            Hex(std::string(1, '\0') + "T89:Francais\\English|" + pairs.substr(0, 255) + ":" +
                translation + std::string("\0-", 2)));

  // A table's HTML is Unicode text, which raw bytes are not.
  WriteBytes(Dir + "/html.txt", "#html:true\na;b\n");
  Detached html = Run("pairlists", {"-t", "--charset=raw", "html.txt", "x"});
  EXPECT_EQ(html.ExitCode, 1);
  EXPECT_NE(html.Err.find("--charset=raw takes plain text"), std::string::npos) << html.Err;
}

// A list's line is cut at the 255 bytes of the calculator a field holds (an
// accented letter is one), said in one line; the characters the calculator
// lacks are said by line before the hand-off, and Calcpack is asked not to
// say them again by offsets in the erased NAME.dat. --strict refuses both.
TEST_F(ScriptRun, ListLinesInTheCalculatorsBytes) {
  WriteBytes(Dir + "/heads.txt",
             Times("\u00E9", 200) + "\n" + Times("\u00E9", 300) + "\nle \u6F22\u6F22\n");
  WriteBytes(Dir + "/en.txt", "summer\nbeen\nhan\u2019s\n");
  Detached run = Run("pairlists", {"heads.txt", "en.txt", "x"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Err,
            "pairlists: heads.txt: 1 line cut at the 255 bytes a field holds on the calculator; "
            "the first: line 2\n"
            "pairlists: heads.txt: 2 characters the calculator lacks were written as \"?\": "
            "\u6F22 (2), first in line 3\n"
            "pairlists: en.txt: 1 character the calculator lacks was written in a near form: "
            "\u2019 as \"'\" (1), first in line 3\n");
  EXPECT_EQ(Recorded(), "/C\nCalcpack\n--quiet-chars\nx.dat\nx.89s\nmain\n");
  EXPECT_EQ(ReadBytes(Record + "/copy.dat"),
            std::string("\0T89:Francais\\English|", 22) + Times("\u00E9", 200) + ":summer|" +
                Times("\u00E9", 255) + ":been|le \u6F22\u6F22:han\u2019s" + std::string("\0-", 2));

  WriteBytes(Dir + "/cut.txt", "a\n" + Times("\u00E9", 300) + "\n");
  unlink((Record + "/args").c_str());
  Detached cut = Run("pairlists", {"--strict", "cut.txt", "en.txt", "x"});
  EXPECT_EQ(cut.ExitCode, 1);
  EXPECT_EQ(cut.Err,
            "pairlists: cut.txt:2: the line is longer than the 255 bytes a field holds on the "
            "calculator; nothing was written (--strict)\n");
  Detached lacking = Run("pairlists", {"--strict", "francais.txt", "en.txt", "x"});
  EXPECT_EQ(lacking.ExitCode, 1);
  EXPECT_EQ(lacking.Err,
            "pairlists: en.txt: 1 character the calculator lacks: \u2019 (1), first in line 3; "
            "nothing was written (--strict)\n");
  EXPECT_FALSE(PathExists(Record + "/args"));
  EXPECT_FALSE(PathExists(Dir + "/x.dat"));
  // Strict and with nothing lacking, the packager is strict too.
  Detached strict = Run("pairlists", {"--strict", "francais.txt", "english.txt", "x"});
  EXPECT_EQ(strict.ExitCode, 0) << strict.Err;
  EXPECT_EQ(Recorded(), "/C\nCalcpack\n--strict\nx.dat\nx.89s\nmain\n");

  // Through our Calcpack: only pairlists' own words about the characters.
  DetachedOptions d;
  d.WorkDir = Dir;
  d.Unset = {"COMSPEC"};
  d.Env = {{"PATH", BUILD_ROOT ":/usr/bin:/bin"}};
  Detached packed = RunWithoutTerminal(BUILD_ROOT "/pairlists", {"heads.txt", "en.txt", "x"}, d);
  EXPECT_EQ(packed.ExitCode, 0) << packed.Err;
  EXPECT_EQ(packed.Err, run.Err);
}

// TERM=dumb: the screen forms refuse in one line and send nothing to the
// terminal; with TERM unset they draw as ever.
TEST(ScreenTerm, DumbTerminalRefusedUnsetKeepsWorking) {
  for (const char* program : {"dioexport", "pairlists"}) {
    SCOPED_TRACE(program);
    PtyOptions o;
    o.Term = "dumb";
    if (std::string(program) == "dioexport") o.Args = {"0", "40"};
    PtyProgram dumb(std::string(BUILD_ROOT "/") + program, o);
    ASSERT_TRUE(dumb.WaitForExit());
    EXPECT_EQ(dumb.ExitCode(), 1);
    EXPECT_EQ(dumb.Output(), std::string(program) +
                                 ": the terminal (TERM=dumb) cannot show the screen; name the "
                                 "files on the command line to run without one\r\n");

    o.Term = "";
    PtyProgram unset(std::string(BUILD_ROOT "/") + program, o);
    ASSERT_TRUE(unset.WaitForScreenText("\\..")) << unset.ScreenText();
    unset.Type("\x1b");
    ASSERT_TRUE(unset.WaitForExit());
    EXPECT_EQ(unset.ExitCode(), 0);
  }
}

}  // namespace
