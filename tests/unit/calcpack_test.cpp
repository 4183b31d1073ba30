// Calcpack: the bytes of the variable file, the name rules, the character set
// conversion, and whole runs of the built program (build/Calcpack), each file
// it writes read back with libtifiles as the calculator link software reads
// it and its text turned back into Unicode with libticonv.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#define restrict __restrict__
#include <tilp2/ticonv.h>
#include <tilp2/tifiles.h>
#undef restrict

#include "support/tifiles_read.h"

#include "calcformat/nearforms.h"
#include "calcpack/charset.h"
#include "calcpack/names.h"
#include "calcpack/objectfile.h"
#include "calcpack/refusal.h"
#include "calcpack/tableform.h"
#include "calcpack/varfile.h"
#include "calctext/calcchars.h"
#include "cmdline/quoting.h"
#include "platform/base/codepage.h"

namespace fs = std::filesystem;

namespace {

const char* const CalcpackProgram = BUILD_ROOT "/Calcpack";

// ---- small helpers: folders, files, objects ----

// A fresh folder, removed with everything in it at the end of the test.
struct TempFolder {
  std::string Path;
  TempFolder() {
    std::string templ = (fs::temp_directory_path() / "calcpack_test.XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    Path = templ;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string operator/(const std::string& name) const { return Path + "/" + name; }
};

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(f.good()) << path;
}

Bytes ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// A string object as our programs write it: 0x00, the text, 0x00, 0x2D.
Bytes StringObject(const std::string& text) {
  Bytes b(text.size() + 3, 0x00);
  std::copy(text.begin(), text.end(), b.begin() + 1);
  b.back() = 0x2D;
  return b;
}

// A string object of exactly `length` bytes, its text all "A".
Bytes LongObject(std::size_t length) { return StringObject(std::string(length - 3, 'A')); }

void AppendPadded(Bytes& b, std::string_view s, std::size_t width) {
  b.insert(b.end(), s.begin(), s.end());
  b.insert(b.end(), width - s.size(), 0x00);
}

std::uint32_t Little32At(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// What a newly created file gets: 0666 less the umask.
fs::perms NewFilePermissions() {
  mode_t mask = umask(0);
  umask(mask);
  return static_cast<fs::perms>(0666 & ~mask);
}

// ---- running the built program ----

struct RunResult {
  int Exit = -1;
  std::string Out;
  std::string Err;
};

// Runs Calcpack with `args` in the folder `cwd`, standard output and error
// captured through pipes. fileSizeLimit > 0 sets RLIMIT_FSIZE in the child, so
// that its writes fail once a file would pass that size; stdoutFile, when
// given, is opened as standard output instead.
RunResult RunCalcpackProgram(const std::string& cwd, const std::vector<std::string>& args,
                             rlim_t fileSizeLimit = 0, const char* stdoutFile = nullptr) {
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe2 failed");
  std::vector<std::string> words{CalcpackProgram};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    dup2(outPipe[1], 1);
    if (stdoutFile != nullptr) {
      int fd = open(stdoutFile, O_WRONLY);
      if (fd < 0 || dup2(fd, 1) != 1) _exit(126);
    }
    dup2(errPipe[1], 2);
    if (fileSizeLimit > 0) {
      struct rlimit limit = {fileSizeLimit, fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    // A run that waits on its input ends here instead of holding the test.
    alarm(30);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);

  RunResult result;
  struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.Out, &result.Err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// ---- reading a variable file back with libtifiles ----

CalcModel SignatureModel(CalcForm form) { return form == CalcForm::Ti89 ? CALC_TI89 : CALC_TI92P; }

// Everything a reader sees of one string variable.
void ExpectReadsBack(const std::string& path, const Bytes& object, const std::string& folder,
                     const std::string& name, CalcForm form, CalcModel fileModel) {
  TiRead r = ReadWithTifiles(path);
  ASSERT_EQ(r.Result, 0) << path;
  EXPECT_EQ(r.FileModel, fileModel);
  EXPECT_EQ(r.Model, SignatureModel(form));
  EXPECT_EQ(r.Entries, 1u);
  EXPECT_EQ(r.Folder, folder);
  EXPECT_EQ(r.Name, name);
  EXPECT_EQ(r.Type, 0x0C);
  Bytes data{static_cast<std::uint8_t>(object.size() >> 8),
             static_cast<std::uint8_t>(object.size() & 0xFF)};
  data.insert(data.end(), object.begin(), object.end());
  EXPECT_EQ(r.Data, data);
  EXPECT_EQ(r.Stored, r.Computed) << "the stored checksum is not the one a reader computes";
  EXPECT_EQ(r.Stored, ObjectChecksum(object));
}

// The message of the refusal f throws, or "(no refusal)".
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

// ---- the variable file's bytes ----

// The worked example: the object 00 54 38 39 3A 66 72 00 2D as fr in main.
Bytes WorkedExampleFile() {
  Bytes b = {'*', '*', 'T', 'I', '8', '9', '*', '*', 0x01, 0x00};
  AppendPadded(b, "main", 8);
  AppendPadded(b, "String variable made by Calcpack", 40);
  // clang-format off
  const Bytes rest = {
      0x01, 0x00,                          // one entry
      0x52, 0x00, 0x00, 0x00,              // offset of the data
      'f', 'r', 0, 0, 0, 0, 0, 0,          // name
      0x0C, 0x00, 0x00, 0x00,              // type, attribute, 00 00
      0x63, 0x00, 0x00, 0x00,              // file size 99
      0xA5, 0x5A, 0x00, 0x00, 0x00, 0x00,  //
      0x00, 0x09,                          // L, big-endian
      0x00, 0x54, 0x38, 0x39, 0x3A, 0x66, 0x72, 0x00, 0x2D,
      0x0D, 0x02,  // checksum 0x020D
  };
  // clang-format on
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

TEST(CalcpackVarFile, WorkedExampleByteForByte) {
  const Bytes expected = WorkedExampleFile();
  ASSERT_EQ(expected.size(), 99u);
  EXPECT_EQ(BuildVarFile(StringObject("T89:fr"), "main", "fr", CalcForm::Ti89), expected);

  // The program writes the same bytes, and a reader takes them as fr in main.
  TempFolder dir;
  WriteBytes(dir / "FR.dat", StringObject("T89:fr"));
  RunResult run = RunCalcpackProgram(dir.Path, {"FR.dat", "fr.89s", "main"});
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(ReadBytes(dir / "fr.89s"), expected);
  ExpectReadsBack(dir / "fr.89s", StringObject("T89:fr"), "main", "fr", CalcForm::Ti89, CALC_TI89);

  // ASCII is the same in every character set.
  for (const char* charset : {"--charset=cp437", "--charset=utf8", "--charset=raw", "--strict"}) {
    run = RunCalcpackProgram(dir.Path, {charset, "FR.dat", "fr.89s", "main"});
    ASSERT_EQ(run.Exit, 0) << charset << ": " << run.Err;
    EXPECT_EQ(ReadBytes(dir / "fr.89s"), expected) << charset;
  }
}

TEST(CalcpackVarFile, LongestStringTheCalculatorHolds) {
  const Bytes object = LongObject(MaxObjectLength);  // 0x00, 65,515 x "A", 0x00, 0x2D
  const Bytes file = BuildVarFile(object, "main", "words", CalcForm::Ti89);
  ASSERT_EQ(file.size(), 0x5Au + 65518u);
  EXPECT_EQ(Little32At(file, 0x4C), 0x5Au + 65518u);  // 65,608 needs the third byte
  EXPECT_EQ(file[0x56], 0xFF);                        // 65,518 = 0xFFEE, big-endian
  EXPECT_EQ(file[0x57], 0xEE);
  // The text 65,515 x 0x41, the tag 0x2D and the length word 0xFF 0xEE sum to
  // 4,259,013, whose low 16 bits are 0xFCC5.
  EXPECT_EQ(file[file.size() - 2], 0xC5);
  EXPECT_EQ(file[file.size() - 1], 0xFC);

  TempFolder dir;
  WriteBytes(dir / "words.dat", object);
  RunResult run = RunCalcpackProgram(dir.Path, {"words.dat", "words.89s", "main"});
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(ReadBytes(dir / "words.89s"), file);
  ExpectReadsBack(dir / "words.89s", object, "main", "words", CalcForm::Ti89, CALC_TI89);
}

TEST(CalcpackVarFile, FormsDifferOnlyInTheSignature) {
  const Bytes object = StringObject("T89:fr");
  const Bytes ti89 = BuildVarFile(object, "main", "fr", CalcForm::Ti89);
  const struct {
    CalcForm Form;
    const char* Signature;
  } forms[] = {{CalcForm::Ti89, "**TI89**"},
               {CalcForm::Ti92Plus, "**TI92P*"},
               {CalcForm::Voyage200, "**TI92P*"}};
  for (const auto& f : forms) {
    const Bytes file = BuildVarFile(object, "main", "fr", f.Form);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 8), f.Signature);
    EXPECT_TRUE(std::equal(file.begin() + 8, file.end(), ti89.begin() + 8, ti89.end()));
  }
  EXPECT_EQ(FormForPath("a/fr.89s"), CalcForm::Ti89);
  EXPECT_EQ(FormForPath("fr.89S"), CalcForm::Ti89);
  EXPECT_EQ(FormForPath("fr.9xs"), CalcForm::Ti92Plus);
  EXPECT_EQ(FormForPath("fr.V2S"), CalcForm::Voyage200);
  for (const char* other : {"fr.dat", "fr", "fr.89s.txt", "fr.89p", "a.89s/fr"})
    EXPECT_NE(RefusalOf([&] { FormForPath(other); }), "(no refusal)") << other;
}

// ---- names ----

TEST(CalcpackNames, VariableNameFromTheFileName) {
  const struct {
    const char* Out;
    const char* Base;
    const char* Name;
  } cases[] = {
      {"fr.89s", "fr", "fr"},
      {"FR.89s", "FR", "fr"},
      {"/home/ana/Vocab/fr.89s", "fr", "fr"},
      {"My Words-2.89s", "My Words-2", "mywords2"},
      {"dictionary.89s", "dictionary", "dictiona"},
      {"a.b.89s", "a.b", "ab"},
      {"\xC3\xA9t\xC3\xA9_1.89s", "\xC3\xA9t\xC3\xA9_1", "ete_1"},  // été_1: é folded to e
      {"fr", "fr", "fr"},
      {".89s", "", ""},
  };
  for (const auto& c : cases) {
    DerivedName d = VariableNameFor(c.Out);
    EXPECT_EQ(d.Base, c.Base) << c.Out;
    EXPECT_EQ(d.Name, c.Name) << c.Out;
  }
}

TEST(CalcpackNames, TheCalculatorsOwnNames) {
  for (const char* name :
       {"y1",    "y99", "r7",    "xt1",   "yt12", "z3",       "u1",       "ui2",
        "yi5",   "c1",  "c99",   "xmin",  "ymax", "zxmin",    "tblstart", "sysdata",
        "regeq", "t0",  "medx1", "seed2", "ok",   "errornum", "ncontour"})
    EXPECT_TRUE(IsReservedCalcName(name, false)) << name;
  // Ordinary variables that only look like the calculator's own.
  for (const char* name : {"x", "y", "t", "r", "e", "i", "c", "y0", "y01", "y100", "c0", "c100",
                           "xmin2", "fr", "words"})
    EXPECT_FALSE(IsReservedCalcName(name, false)) << name;
  EXPECT_TRUE(IsReservedCalcName("main", false));
  EXPECT_FALSE(IsReservedCalcName("main", true));
  EXPECT_TRUE(IsReservedCalcName("xmin", true));

  // A folder's name is made as a variable's is.
  const struct {
    const char* Given;
    const char* Folder;
  } folded[] = {{"main", "main"},          {"vocab", "vocab"}, {"a_1", "a_1"},
                {"Main", "main"},          {"Été", "ete"},     {"my-f", "myf"},
                {"abcdefghi", "abcdefgh"}, {"z", "z"}};
  for (const auto& f : folded) EXPECT_EQ(FolderNameFor(f.Given), f.Folder) << f.Given;
  const struct {
    const char* Folder;
    const char* Says;
    // clang-format off
  } refused[] = {
      {"", "\"\" is empty"},
      {"---", "\"\" made of \"---\" is empty"},
      {"9abc", "begins with a digit"},
      {"y1", "calculator's own names"},
      {"XMin", "\"xmin\" made of \"XMin\" is one of the calculator's own names"},
  };
  // clang-format on
  for (const auto& r : refused)
    EXPECT_NE(RefusalOf([&] { FolderNameFor(r.Folder); }).find(r.Says), std::string::npos)
        << r.Folder;
}

// ---- whole runs of the program ----

// Every form of the command line: what reaches standard output (its start),
// standard error (all of it) and the exit code. in.dat is a good text file.
// The command lines Calcpack runs on: options anywhere, abbreviated, and help
// and version winning over what else is on the line. The refused ones are in
// the programs' shared table of command lines.
TEST(CalcpackCommandLine, CommandLinesThatRun) {
  const std::string written = "Calcpack: fr.89s: string \"fr\" in folder main, ";
  const struct {
    std::vector<std::string> Args;
    int Exit;
    std::string OutStarts;
    std::string Err;
    // clang-format off
  } cases[] = {
      // Help and version win over everything else on the line.
      {{"-h"}, 0, "Usage: Calcpack [OPTION]... IN.dat OUT.89s FOLDER\n", ""},
      {{"--he", "--bogus-later"}, 0, "Usage: Calcpack ", ""},
      {{"in.dat", "--help"}, 0, "Usage: Calcpack ", ""},
      {{"--vers"}, 0, "Calcpack (calctools) " CALCTOOLS_VERSION "\n", ""},
      // Options anywhere, abbreviated.
      {{"in.dat", "fr.89s", "main", "--strict"}, 0, written, ""},
      {{"--ch=cp437", "in.dat", "--st", "fr.89s", "main"}, 0, written, ""},
      {{"--", "in.dat", "fr.89s", "main"}, 0, written, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    std::string words;
    for (const std::string& a : c.Args) words += " " + a;
    SCOPED_TRACE("Calcpack" + words);
    TempFolder dir;
    WriteBytes(dir / "in.dat", StringObject("T89:fr|chat:cat"));
    RunResult run = RunCalcpackProgram(dir.Path, c.Args);
    EXPECT_EQ(run.Exit, c.Exit);
    EXPECT_EQ(run.Err, c.Err);
    EXPECT_TRUE(run.Out.starts_with(c.OutStarts)) << run.Out;
    if (c.OutStarts.empty()) {
      EXPECT_EQ(run.Out, "");
    }
    if (c.Exit != 0) {
      EXPECT_EQ(Listing(dir.Path), std::set<std::string>{"in.dat"});
    }
  }
}

TEST(CalcpackCommandLine, HelpAndVersion) {
  TempFolder dir;
  RunResult help = RunCalcpackProgram(dir.Path, {"--help"});
  EXPECT_EQ(help.Exit, 0);
  for (const char* form : {"Usage: Calcpack [OPTION]... IN.dat OUT.89s FOLDER\n",
                           "\n  or:  Calcpack --show [--table] FILE\n"})
    EXPECT_NE(help.Out.find(form), std::string::npos) << form;
  for (const char* option : {"--charset=SET", "auto", "cp437", "utf8", "raw", "--strict", "--show",
                             "--table", "-h, --help", "--version"})
    EXPECT_NE(help.Out.find("  " + std::string(option) + " "), std::string::npos) << option;
  RunResult version = RunCalcpackProgram(dir.Path, {"--version"});
  EXPECT_EQ(version.Exit, 0);
  EXPECT_EQ(version.Out, "Calcpack (calctools) " CALCTOOLS_VERSION
                         "\n"
                         "Copyright (C) 2026 calctools maintainers\n"
                         "License GPL-2.0-or-later: GNU GPL version 2 or later "
                         "<https://gnu.org/licenses/gpl.html>.\n"
                         "This is free software: you are free to change and redistribute it.\n"
                         "There is NO WARRANTY, to the extent permitted by law.\n");
}

// Standard output on a full disk: each form that prints there says so and
// exits 1. A variable file whose line could not be said is not put in
// place: the older one stays, and no temporary file is left.
TEST(CalcpackCommandLine, WriteErrorOnStandardOutput) {
  TempFolder dir;
  WriteBytes(dir / "in.dat", StringObject("T89:fr|chat:cat"));
  WriteBytes(dir / "shown.89s", BuildVarFile(LongObject(20000), "main", "shown", CalcForm::Ti89));
  WriteBytes(dir / "fr.89s", Bytes{'o', 'l', 'd'});
  const std::vector<std::string> forms[] = {
      {"--help"}, {"--version"}, {"--show", "shown.89s"}, {"in.dat", "fr.89s", "main"}};
  for (const auto& args : forms) {
    SCOPED_TRACE(args[0]);
    RunResult run = RunCalcpackProgram(dir.Path, args, 0, "/dev/full");
    EXPECT_EQ(run.Exit, 1);
    std::string said = "Calcpack: write error: No space left on device\n";
    if (args.size() == 3)
      said += "Calcpack: fr.89s was not replaced, as the line saying it was written could not be\n";
    EXPECT_EQ(run.Err, said);
  }
  EXPECT_EQ(ReadBytes(dir / "fr.89s"), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(Listing(dir.Path), (std::set<std::string>{"fr.89s", "in.dat", "shown.89s"}));
}

// Runs that write a file: the name used, the form, the lines printed, the
// bytes, and what a reader makes of them.
TEST(CalcpackProgram, WritesTheVariableFile) {
  // The header of our programs and two entries, with code page 437's é
  // (0x82), which the calculator codes as 0xE9.
  const Bytes object = StringObject("T89:francais\\english|chat:cat|\x82t\x82:summer|");
  const Bytes converted = StringObject("T89:francais\\english|chat:cat|\xE9t\xE9:summer|");
  const struct {
    const char* What;
    std::string Out;  // relative to the working folder
    std::string Folder;
    std::string Name;  // the variable name used
    CalcForm Form;
    CalcModel FileModel;  // the model a reader takes from the extension
    std::string Note;     // the line on standard error, or empty
    bool OutExists;       // a file of that name is there beforehand
  } cases[] = {
      {"plain name", "fr.89s", "main", "fr", CalcForm::Ti89, CALC_TI89, "", false},
      {"upper case", "FR.89s", "main", "fr", CalcForm::Ti89, CALC_TI89,
       "Calcpack: variable name \"fr\" used for \"FR\"\n", false},
      {"blank and dash dropped", "My Words-2.89s", "main", "mywords2", CalcForm::Ti89, CALC_TI89,
       "Calcpack: variable name \"mywords2\" used for \"My Words-2\"\n", false},
      {"cut to 8", "dictionary.89s", "main", "dictiona", CalcForm::Ti89, CALC_TI89,
       "Calcpack: variable name \"dictiona\" used for \"dictionary\"\n", false},
      {"in a subfolder", "sub/fr.89s", "vocab", "fr", CalcForm::Ti89, CALC_TI89, "", false},
      {"looks reserved, is not", "y100.89s", "main", "y100", CalcForm::Ti89, CALC_TI89, "", false},
      {"single letter", "x.89s", "main", "x", CalcForm::Ti89, CALC_TI89, "", false},
      {"TI-92 Plus form", "fr.9xs", "main", "fr", CalcForm::Ti92Plus, CALC_TI92P, "", false},
      {"Voyage 200 form", "fr.v2s", "main", "fr", CalcForm::Voyage200, CALC_V200, "", false},
      {"replaces an older file", "fr.89s", "main", "fr", CalcForm::Ti89, CALC_TI89, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TempFolder dir;
    WriteBytes(dir / "in.dat", object);
    fs::create_directory(dir / "sub");
    if (c.OutExists) WriteBytes(dir / c.Out, Bytes(500, 0xEE));

    RunResult run = RunCalcpackProgram(dir.Path, {"in.dat", c.Out, c.Folder});
    const Bytes expected = BuildVarFile(converted, c.Folder, c.Name, c.Form);
    EXPECT_EQ(run.Exit, 0);
    EXPECT_EQ(run.Err, c.Note);
    EXPECT_EQ(run.Out, "Calcpack: " + QuotedName(c.Out) + ": string \"" + c.Name + "\" in folder " +
                           c.Folder + ", " + std::to_string(expected.size()) +
                           " bytes, text read as code page 437\n");
    EXPECT_EQ(ReadBytes(dir / c.Out), expected);
    ExpectReadsBack(dir / c.Out, converted, c.Folder, c.Name, c.Form, c.FileModel);
    // Nothing else beside it: no temporary file.
    std::set<std::string> top{"in.dat", "sub"}, inSub;
    (c.Out.starts_with("sub/") ? inSub : top).insert(fs::path(c.Out).filename());
    EXPECT_EQ(Listing(dir.Path), top);
    EXPECT_EQ(Listing(dir / "sub"), inSub);
    EXPECT_EQ(fs::status(dir / c.Out).permissions(), NewFilePermissions());
  }
}

// Every refusal: exit code 1, one line on standard error saying what is wrong,
// nothing on standard output, and neither the variable file nor a temporary
// file left behind.
TEST(CalcpackProgram, Refusals) {
  const Bytes good = StringObject("T89:fr|chat:cat");
  Bytes innerZero = good;
  innerZero[5] = 0x00;
  Bytes badFirst = good;
  badFirst[0] = 'T';
  Bytes badTag = good;
  badTag.back() = 0x2E;
  Bytes noClosingZero = good;
  noClosingZero[noClosingZero.size() - 2] = 'x';

  const struct {
    const char* What;
    std::optional<Bytes> Input;  // written as in.dat; none: in.dat is missing
    std::string Out;
    std::string Folder;
    std::string Says;      // part of the message
    std::string MakeFile;  // a regular file put in the folder beforehand
    std::string MakeDir;   // a folder put there beforehand
    rlim_t FileSizeLimit = 0;
    std::vector<std::string> Options = {};  // before the three words
    const char* InputIs = "";               // "fifo", "folder", or a device that in.dat links to
    // clang-format off
  } cases[] = {
      {"missing input", std::nullopt, "fr.89s", "main", "cannot open in.dat", "", ""},
      // A device is read as a pipe is, and /dev/zero no further than the limit.
      {"input a device that never ends", std::nullopt, "fr.89s", "main",
       "in.dat is longer than the 65518 bytes a calculator string can hold", "", "", 0, {},
       "/dev/zero"},
      {"input a folder", std::nullopt, "fr.89s", "main", "cannot read in.dat: it is a folder", "", "",
       0, {}, "folder"},
      {"not UTF-8 as asked", StringObject("T89:x|\x82t\x82"), "fr.89s", "main",
       "in.dat is not valid UTF-8: the byte 0x82 at offset 7", "", "", 0, {"--charset=utf8"}},
      {"UTF-8 cut by the closing 0x00", StringObject("T89:\xC3"), "fr.89s", "main",
       "the byte 0xC3 at offset 5", "", "", 0, {"--charset=utf8"}},
      {"empty input", Bytes{}, "fr.89s", "main", "in.dat is empty", "", ""},
      {"first byte not 0x00", badFirst, "fr.89s", "main", "does not begin with the byte 0x00", "", ""},
      {"last byte not 0x2D", badTag, "fr.89s", "main", "does not end with the bytes 0x00 0x2D", "", ""},
      {"no closing 0x00", noClosingZero, "fr.89s", "main", "does not end with the bytes 0x00 0x2D", "", ""},
      {"too short", Bytes{0x00, 0x2D}, "fr.89s", "main", "too short", "", ""},
      {"0x00 inside", innerZero, "fr.89s", "main", "0x00 byte at offset 5", "", ""},
      {"one byte over the limit", LongObject(MaxObjectLength + 1), "fr.89s", "main",
       "longer than the 65518 bytes", "", ""},
      {"name of digits", good, "2024.89s", "main", "\"2024\" begins with a digit", "", ""},
      {"name begins with a digit", good, "1fr.89s", "main", "begins with a digit", "", ""},
      {"name reserved", good, "y1.89s", "main", "\"y1\" is one of the calculator's own names", "", ""},
      {"name reserved after lower-casing", good, "C12.89s", "main",
       "\"c12\" made of \"C12\" is one of the calculator's own names", "", ""},
      {"name a system variable", good, "xmin.89s", "main", "calculator's own names", "", ""},
      {"name of the main folder", good, "main.89s", "main", "calculator's own names", "", ""},
      {"name empty after cleaning", good, "---.89s", "main", "\"\" made of \"---\" is empty", "", "",
       0, {"--"}},
      {"no name at all", good, ".89s", "main", "is empty", "", ""},
      {"other extension", good, "fr.dat", "main", "must end in .89s", "", ""},
      {"folder begins with a digit", good, "fr.89s", "1abc", "begins with a digit", "", ""},
      {"folder empty", good, "fr.89s", "", "folder name \"\" is empty", "", ""},
      {"folder reserved", good, "fr.89s", "xmin", "calculator's own names", "", ""},
      // Writing fails for root too: a path through a regular file, a missing
      // folder, a folder in the way of the rename, a file-size limit.
      {"folder is a regular file", good, "plain/fr.89s", "main", "cannot create fr.89s in ", "plain", ""},
      {"folder missing", good, "missing/fr.89s", "main", "missing: No such file or directory", "", ""},
      {"a folder has the name", good, "fr.89s", "main", "cannot write fr.89s: Is a directory", "", "fr.89s"},
      {"file-size limit", LongObject(4000), "fr.89s", "main", "cannot write fr.89s: File too large",
       "", "", 1000},
      {"file-size limit, name altered", LongObject(4000), "FR.89s", "main",
       "cannot write FR.89s: File too large", "", "", 1000},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TempFolder dir;
    std::set<std::string> before;
    if (c.Input) WriteBytes(dir / "in.dat", *c.Input);
    const std::string inputIs = c.InputIs;
    if (inputIs == "folder") fs::create_directory(dir / "in.dat");
    if (inputIs.starts_with("/")) fs::create_symlink(inputIs, dir / "in.dat");
    if (!c.MakeFile.empty()) WriteBytes(dir / c.MakeFile, Bytes{'x'});
    if (!c.MakeDir.empty()) fs::create_directory(dir / c.MakeDir);
    before = Listing(dir.Path);

    std::vector<std::string> args = c.Options;
    args.insert(args.end(), {"in.dat", c.Out, c.Folder});
    RunResult run = RunCalcpackProgram(dir.Path, args, c.FileSizeLimit);
    EXPECT_EQ(run.Exit, 1);
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    EXPECT_TRUE(run.Err.starts_with("Calcpack: ")) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_TRUE(run.Err.ends_with("\n"));
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(Listing(dir.Path), before);
    if (!c.MakeDir.empty()) {
      EXPECT_TRUE(Listing(dir / c.MakeDir).empty());
    }
    if (c.Input) {
      EXPECT_EQ(ReadBytes(dir / "in.dat"), *c.Input);
    }
  }
}

// A regular file is read whole whatever size it gave: one that says it is
// empty though it is not (as the files of /proc do), and one at the limit.
TEST(CalcpackInput, ReadWholeWhateverTheSizeSaid) {
  const std::string proc = "/proc/self/status";
  if (access(proc.c_str(), R_OK) != 0) GTEST_SKIP() << "no " << proc;
  struct stat st;
  ASSERT_EQ(stat(proc.c_str(), &st), 0);
  ASSERT_EQ(st.st_size, 0);
  const Bytes status = ReadInputFile(proc, 1 << 20, "a file");
  EXPECT_NE(std::string(status.begin(), status.end()).find("\nPid:"), std::string::npos);

  TempFolder dir;
  WriteBytes(dir / "at.dat", Bytes(100, 'x'));
  EXPECT_EQ(ReadInputFile(dir / "at.dat", 100, "a file").size(), 100u);
  EXPECT_EQ(ReadInputFile(dir / "at.dat", 99, "a file").size(), 100u);  // past it: refused later
  EXPECT_EQ(ReadInputFile(dir / "at.dat", 50, "a file").size(), 51u);
}

// A failed write leaves an older variable file as it was.
TEST(CalcpackProgram, FailedWriteKeepsTheOlderFile) {
  TempFolder dir;
  const Bytes older = BuildVarFile(StringObject("T89:old"), "main", "fr", CalcForm::Ti89);
  WriteBytes(dir / "fr.89s", older);
  WriteBytes(dir / "in.dat", LongObject(4000));
  RunResult run = RunCalcpackProgram(dir.Path, {"in.dat", "fr.89s", "main"}, 1000);
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(ReadBytes(dir / "fr.89s"), older);
  EXPECT_EQ(Listing(dir.Path), (std::set<std::string>{"fr.89s", "in.dat"}));
}

// ---- the calculator's character set ----

// The character libticonv reads for a calculator code.
char32_t CalcCodeAsUnicode(std::uint8_t code) {
  const char ti[2] = {static_cast<char>(code), 0};
  unsigned short* utf16 = ticonv_charset_ti_to_utf16(CALC_TI89, ti);
  char32_t cp = utf16 != nullptr && utf16[0] != 0 && utf16[1] == 0 ? utf16[0] : 0;
  ticonv_utf16_free(utf16);
  return cp;
}

TEST(CalcpackCharset, CalculatorCodes) {
  const struct {
    char32_t CodePoint;
    int Code;
    // clang-format off
  } cases[] = {
      {U'é', 0xE9}, {U'è', 0xE8}, {U'ê', 0xEA}, {U'à', 0xE0}, {U'ç', 0xE7}, {U'î', 0xEE},
      {U'É', 0xC9}, {U'Ç', 0xC7}, {U'ß', 0xDF}, {U'°', 0xB0},
      // The Greek letters and signs the calculator codes from 0x80 up.
      {U'Γ', 0x82}, {U'ζ', 0x87}, {U'θ', 0x88}, {U'π', 0x8C}, {U'≤', 0x9C}, {U'√', 0xA8},
      {U'?', 0x3F},
      // Not in the calculator's set.
      {U'░', NoCalcChar}, {U'─', NoCalcChar}, {U'€', NoCalcChar}, {U'Φ', NoCalcChar},
      {U'\u00A0', NoCalcChar}, {U'😀', NoCalcChar}, {0xD800, NoCalcChar}, {0x110000, NoCalcChar},
  };
  // clang-format on
  for (const auto& c : cases)
    EXPECT_EQ(CalcCharFor(c.CodePoint), c.Code) << static_cast<unsigned>(c.CodePoint);

  // Every code page 437 character the calculator has reads back as itself.
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char32_t cp = Cp437CodePoint(static_cast<std::uint8_t>(b));
    const int code = CalcCharFor(cp);
    if (code != NoCalcChar) {
      EXPECT_EQ(CalcCodeAsUnicode(static_cast<std::uint8_t>(code)), cp) << "code page 437 " << b;
    }
  }
}

// libticonv's code for one character, or NoCalcChar where it gives "?" for
// another character.
int LibticonvCodeFor(char32_t cp) {
  unsigned short utf16[3] = {0, 0, 0};
  if (cp < 0x10000) {
    utf16[0] = static_cast<unsigned short>(cp);
  } else {
    utf16[0] = static_cast<unsigned short>(0xD800 + ((cp - 0x10000) >> 10));
    utf16[1] = static_cast<unsigned short>(0xDC00 + ((cp - 0x10000) & 0x3FF));
  }
  char* ti = ticonv_charset_utf16_to_ti(CALC_TI89, utf16);
  int code = NoCalcChar;
  if (ti != nullptr && std::strlen(ti) == 1 && (ti[0] != '?' || cp == U'?'))
    code = static_cast<unsigned char>(ti[0]);
  ticonv_ti_free(ti);
  return code;
}

// libticonv's UTF-8 for a calculator text (it ends at a 0x00 byte).
std::string LibticonvUtf8(const std::string& calcText) {
  unsigned short* utf16 = ticonv_charset_ti_to_utf16(CALC_TI89, calcText.c_str());
  char* utf8 = utf16 != nullptr ? ticonv_utf16_to_utf8(utf16) : nullptr;
  std::string out = utf8 != nullptr ? utf8 : "<none>";
  ticonv_utf16_free(utf16);
  ticonv_utf8_free(utf8);
  return out;
}

// Our table gives what libticonv gives, for every code and every character,
// but for the exponent E and the i: libticonv's table holds them with the
// high surrogate 0xD875 for 0xD835, which makes them the ideographs U+2D5A4
// and U+2D48A where it means U+1D5A4 and U+1D48A.
TEST(CalcpackCharset, TableAgreesWithLibticonv) {
  const struct {
    int Code;
    char32_t Ours, Libticonvs;
  } mended[] = {{0x95, 0x1D5A4, 0x2D5A4}, {0x97, 0x1D48A, 0x2D48A}};
  auto isMended = [&](char32_t cp) {
    for (const auto& m : mended)
      if (cp == m.Ours || cp == m.Libticonvs) return true;
    return false;
  };
  for (const auto& m : mended) {
    std::string utf8;
    AppendUtf8(utf8, m.Ours);
    EXPECT_EQ(CalcTextAsUtf8(std::string(1, static_cast<char>(m.Code))), utf8);
    EXPECT_EQ(CalcCharFor(m.Ours), m.Code);
    EXPECT_EQ(CalcCharFor(m.Libticonvs), NoCalcChar);
  }

  std::string all;
  for (int code = 1; code <= 0xFF; ++code) {
    if (code == mended[0].Code || code == mended[1].Code) continue;
    const std::string one(1, static_cast<char>(code));
    EXPECT_EQ(CalcTextAsUtf8(one), LibticonvUtf8(one)) << "code " << std::hex << code;
    all += one;
  }
  EXPECT_EQ(CalcTextAsUtf8(all), LibticonvUtf8(all));
  // A 0x00 byte ends the text.
  EXPECT_EQ(CalcTextAsUtf8(std::string("a\x88\0b", 4)), "a\u03B8");

  std::size_t found = 0;
  for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
    const int ours = CalcCharFor(cp);
    found += ours != NoCalcChar;
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      EXPECT_EQ(ours, NoCalcChar) << "surrogate " << std::hex << unsigned(cp);
      continue;
    }
    if (!isMended(cp)) {
      ASSERT_EQ(ours, LibticonvCodeFor(cp)) << "U+" << std::hex << unsigned(cp);
    }
  }
  // 255 codes less the barred x and y, which no one character stands for.
  EXPECT_EQ(found, 253u);
  EXPECT_EQ(CalcCharFor(0), NoCalcChar);
  EXPECT_EQ(CalcCharFor(0x110000), NoCalcChar);
}

TEST(CalcpackCharset, AutoTakesUtf8OnlyWhenTheTextIsUtf8WithAMultiByteCharacter) {
  const struct {
    const char* What;
    std::string Text;
    CalcCharset Auto;
  } cases[] = {
      {"ASCII only", "T89:chat:cat", CalcCharset::Cp437},
      {"UTF-8 é", "\xC3\xA9t\xC3\xA9:summer", CalcCharset::Utf8},
      {"UTF-8 four-byte", "\xF0\x9F\x98\x80", CalcCharset::Utf8},
      {"code page 437 é", "\x82t\x82:summer", CalcCharset::Cp437},
      {"UTF-8 and one stray byte", "\xC3\xA9t\x82", CalcCharset::Cp437},
      {"overlong /", "\xC0\xAF", CalcCharset::Cp437},
      {"encoded surrogate", "\xED\xA0\x80", CalcCharset::Cp437},
      {"past U+10FFFF", "\xF4\x90\x80\x80", CalcCharset::Cp437},
      {"cut at the end of the text", "ab\xC3", CalcCharset::Cp437},
      // Code page 437's "├⌐" happens to be UTF-8's é: auto reads it as UTF-8.
      {"code page 437 that is UTF-8", "\xC3\xA9", CalcCharset::Utf8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveCharset(StringObject(c.Text), CalcCharset::Auto), c.Auto) << c.What;
    for (CalcCharset asked : {CalcCharset::Cp437, CalcCharset::Utf8, CalcCharset::Raw})
      EXPECT_EQ(ResolveCharset(StringObject(c.Text), asked), asked) << c.What;
  }
}

// The text of the object in a file, as libticonv reads it back.
std::string TextReadBack(const std::string& path) {
  TiRead r = ReadWithTifiles(path);
  EXPECT_EQ(r.Result, 0) << path;
  EXPECT_EQ(r.Stored, r.Computed) << path;
  return CalcStringAsUtf8(r.Data);
}

TEST(CalcpackProgram, AccentsReachTheCalculatorAsTheSameText) {
  const struct {
    const char* Utf8;
    const char* Cp437;
    // clang-format off
  } texts[] = {
      {"été:summer", "\x82t\x82:summer"},
      {"çà:à", "\x87\x85:\x85"},
      {"Noël", "No\x89l"},
      {"Ça va ?", "\x80" "a va ?"},
      {"T89:Francais\\English|fenêtre:window|île:island",
       "T89:Francais\\English|fen\x88tre:window|\x8Cle:island"},
  };
  // clang-format on
  const struct {
    const char* Out;
    CalcForm Form;
  } forms[] = {
      {"fr.89s", CalcForm::Ti89}, {"fr.9xs", CalcForm::Ti92Plus}, {"fr.v2s", CalcForm::Voyage200}};
  const struct {
    bool Utf8Input;
    std::vector<std::string> Options;
    const char* ReadAs;
  } runs[] = {
      {false, {}, "code page 437"},
      {true, {}, "UTF-8"},
      {false, {"--charset=cp437"}, "code page 437"},
      {true, {"--charset=utf8", "--strict"}, "UTF-8"},
  };
  for (const auto& t : texts)
    for (const auto& f : forms)
      for (const auto& r : runs) {
        SCOPED_TRACE(std::string(t.Utf8) + " " + f.Out + " " + r.ReadAs);
        TempFolder dir;
        WriteBytes(dir / "in.dat", StringObject(r.Utf8Input ? t.Utf8 : t.Cp437));
        std::vector<std::string> args = r.Options;
        args.insert(args.end(), {"in.dat", f.Out, "main"});
        RunResult run = RunCalcpackProgram(dir.Path, args);
        ASSERT_EQ(run.Exit, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        EXPECT_TRUE(run.Out.ends_with(std::string(", text read as ") + r.ReadAs + "\n")) << run.Out;
        EXPECT_EQ(TextReadBack(dir / f.Out), t.Utf8);
        const Bytes file = ReadBytes(dir / f.Out);
        EXPECT_EQ(file.size(), VarFileOverhead + std::strlen(t.Cp437) + 3);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 8), FormSignature(f.Form));
      }
}

TEST(CalcpackProgram, RawKeepsTheBytes) {
  TempFolder dir;
  const Bytes object = StringObject("T89:x|\x82t\x82:summer|\xB0");
  WriteBytes(dir / "in.dat", object);
  RunResult run =
      RunCalcpackProgram(dir.Path, {"--charset=raw", "--strict", "in.dat", "fr.89s", "main"});
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.Out,
            "Calcpack: fr.89s: string \"fr\" in folder main, 111 bytes, text read as raw bytes\n");
  EXPECT_EQ(ReadBytes(dir / "fr.89s"), BuildVarFile(object, "main", "fr", CalcForm::Ti89));
  // The calculator shows code page 437's é as its own Γ.
  EXPECT_EQ(TextReadBack(dir / "fr.89s"), "T89:x|ΓtΓ:summer|°");
}

// A character the calculator lacks: "?" and a warning naming it, or under
// --strict a refusal with the same warnings.
TEST(CalcpackProgram, CharactersTheCalculatorLacks) {
  const std::string box =
      "Calcpack: warning: in.dat: U+2591 \"░\" (B0) in entry 1 at byte offset 7 is not in the "
      "calculator's character set; written as \"?\"\n";
  auto dash = [](int entry, int offset) {
    return "Calcpack: warning: in.dat: U+2500 \"─\" (E2 94 80) in entry " + std::to_string(entry) +
           " at byte offset " + std::to_string(offset) +
           " is not in the calculator's character set; written as \"?\"\n";
  };
  const struct {
    const char* What;
    std::string Text;
    std::string Warnings;
    std::string ReadBack;
    std::string StrictRefusal;
    // clang-format off
  } cases[] = {
      // dioexport folds a head word's É (0x90) to 0xB0.
      {"box drawing in code page 437", "T89:x|\xB0t\x82:summer|", box, "T89:x|?té:summer|",
       "Calcpack: in.dat: 1 character is not in the calculator's character set; nothing written "
       "(--strict)\n"},
      {"a control character named, not printed", "T89:\xC2\x9B",
       "Calcpack: warning: in.dat: U+009B (C2 9B) in the header at byte offset 5 is not in the "
       "calculator's character set; written as \"?\"\n",
       "T89:?",
       "Calcpack: in.dat: 1 character is not in the calculator's character set; nothing written "
       "(--strict)\n"},
      {"seven in UTF-8: five named, then the count",
       "T89:é|\xE2\x94\x80|\xE2\x94\x80\xE2\x94\x80|a\xE2\x94\x80|\xE2\x94\x80|\xE2\x94\x80|\xE2\x94\x80",
       dash(1, 8) + dash(2, 12) + dash(2, 15) + dash(3, 20) + dash(4, 24) +
           "Calcpack: warning: in.dat: 2 more characters not in the calculator's character set "
           "written as \"?\" (7 in all)\n",
       "T89:é|?|??|a?|?|?|?",
       "Calcpack: in.dat: 7 characters are not in the calculator's character set; nothing written "
       "(--strict)\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TempFolder dir;
    WriteBytes(dir / "in.dat", StringObject(c.Text));
    RunResult run = RunCalcpackProgram(dir.Path, {"in.dat", "fr.89s", "main"});
    EXPECT_EQ(run.Exit, 0);
    EXPECT_EQ(run.Err, c.Warnings);
    EXPECT_EQ(TextReadBack(dir / "fr.89s"), c.ReadBack);

    fs::remove(dir / "fr.89s");
    RunResult strict = RunCalcpackProgram(dir.Path, {"--strict", "in.dat", "fr.89s", "main"});
    EXPECT_EQ(strict.Exit, 1);
    EXPECT_EQ(strict.Err, c.Warnings + c.StrictRefusal);
    EXPECT_EQ(strict.Out, "");
    EXPECT_EQ(Listing(dir.Path), std::set<std::string>{"in.dat"});
  }
}

// The calculator's limit holds for the converted text: UTF-8 shrinks.
TEST(CalcpackProgram, TheLimitCountsTheConvertedText) {
  auto utf8Object = [](std::size_t accents) {
    std::string text;
    for (std::size_t i = 0; i < accents; ++i) text += "é";
    return StringObject(text);
  };
  const std::size_t fits = MaxObjectLength - 3;  // one calculator byte each
  const struct {
    const char* What;
    Bytes Input;
    std::string Says;  // the refusal, or empty when written
  } cases[] = {
      {"exactly the limit", utf8Object(fits), ""},
      {"one over", utf8Object(fits + 1),
       "Calcpack: in.dat is longer than the 65518 bytes a calculator string can hold (65519 bytes "
       "in the calculator's character set); --split writes it as several strings and a group "
       "file\n"},
      {"longer than any text that could fit", LongObject(MaxTextFileLength + 1),
       "Calcpack: in.dat is longer than the 65518 bytes a calculator string can hold; --split "
       "writes it as several strings and a group file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TempFolder dir;
    WriteBytes(dir / "in.dat", c.Input);
    RunResult run = RunCalcpackProgram(dir.Path, {"in.dat", "fr.89s", "main"});
    EXPECT_EQ(run.Err, c.Says);
    EXPECT_EQ(run.Exit, c.Says.empty() ? 0 : 1);
    if (c.Says.empty()) {
      Bytes expected = StringObject(std::string(fits, '\xE9'));
      EXPECT_EQ(ReadBytes(dir / "fr.89s"), BuildVarFile(expected, "main", "fr", CalcForm::Ti89));
    } else {
      EXPECT_EQ(Listing(dir.Path), std::set<std::string>{"in.dat"});
    }
  }
}

// ---- near forms and composed text ----

TEST(CalcpackNearForms, OnlyForCharactersTheCalculatorLacks) {
  std::size_t forms = 0;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    const std::string_view written = NearFormOf(cp);
    if (written.empty()) continue;
    ++forms;
    EXPECT_EQ(CalcCharFor(cp), NoCalcChar) << "the calculator has U+" << std::hex << unsigned(cp);
    for (char c : written) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << std::hex << unsigned(cp);
    // No longer than the character's UTF-8: a field within 255 bytes of
    // UTF-8 is within 255 on the calculator, which the card check relies on.
    std::string utf8;
    AppendUtf8(utf8, cp);
    EXPECT_LE(written.size(), utf8.size()) << std::hex << unsigned(cp);
  }
  EXPECT_GT(forms, 0u);
  EXPECT_EQ(NearFormOf(U'’'), "'");
}

// A blank written in a near form is named in the count's line, any other
// character shown: glib's blanks are the reference.
TEST(CalcpackNearForms, TheCountNamesExactlyTheBlanks) {
  for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
    if (NearFormOf(cp).empty()) continue;
    const std::string line = NearFormLine({NearFormUse{cp, 1}});
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X (1)", static_cast<unsigned>(cp));
    EXPECT_EQ(line.ends_with(name), bool(g_unichar_isspace(cp))) << line;
  }
}

// Each text as the calculator reads it back, and what standard error says;
// under --strict a near form is refused as "?" is.
TEST(CalcpackProgram, NearFormsAndComposedText) {
  const struct {
    const char* What;
    std::string Charset;
    std::string Text;
    std::string ReadBack;
    std::string Err;
    int StrictRefused;  // characters --strict names, 0 when it writes the file too
    // clang-format off
  } cases[] = {
      {"apostrophes and a ligature", "", "T89:x|aujourd’hui:today|sœur:sister|l’été", "T89:x|aujourd'hui:today|soeur:sister|l'été",
       "Calcpack: 3 characters written in a near form: ’ (2), œ (1)\n", 3},
      {"dashes and double quotes", "", "a–b—c “d” Œuvre", "a-b-c \"d\" OEuvre",
       "Calcpack: 5 characters written in a near form: – (1), — (1), “ (1), ” (1), Œ (1)\n", 5},
      {"no-break spaces named, guillemets kept", "", "«\u00A0oui\u00A0»", "« oui »",
       "Calcpack: 2 characters written in a near form: U+00A0 (2)\n", 2},
      {"the calculator's own ellipsis", "", "et…", "et…", "", 0},
      {"decomposed é", "", "e\u0301te\u0301:summer", "été:summer", "", 0},
      {"two marks composed into a letter the calculator lacks", "", "a\u0323\u0302", "?",
       "Calcpack: warning: in.dat: U+1EAD \"ậ\" (61 CC A3 CC 82) in the header at byte offset 1 is "
       "not in the calculator's character set; written as \"?\"\n", 1},
      {"a singleton composed", "", "\u212B", "Å", "", 0},
      {"a mark nothing composes with", "", "T89:q\u0301",  "T89:q?",
       "Calcpack: warning: in.dat: U+0301 \"\u0301\" (71 CC 81) in the header at byte offset 5 is "
       "not in the calculator's character set; written as \"?\"\n", 1},
      {"code page 437's no-break space", "--charset=cp437", "a\xFF" "b", "a b",
       "Calcpack: 1 character written in a near form: U+00A0 (1)\n", 1},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TempFolder dir;
    WriteBytes(dir / "in.dat", StringObject(c.Text));
    std::vector<std::string> args{"in.dat", "fr.89s", "main"};
    if (!c.Charset.empty()) args.push_back(c.Charset);
    RunResult run = RunCalcpackProgram(dir.Path, args);
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Err, c.Err);
    EXPECT_EQ(TextReadBack(dir / "fr.89s"), c.ReadBack);

    fs::remove(dir / "fr.89s");
    args.push_back("--strict");
    RunResult strict = RunCalcpackProgram(dir.Path, args);
    EXPECT_EQ(strict.Exit, c.StrictRefused == 0 ? 0 : 1) << strict.Err;
    if (c.StrictRefused != 0) {
      const std::string n = std::to_string(c.StrictRefused);
      EXPECT_TRUE(strict.Err.ends_with(
          "Calcpack: in.dat: " + n + (c.StrictRefused == 1 ? " character is" : " characters are") +
          " not in the calculator's character set; nothing written (--strict)\n"))
          << strict.Err;
      EXPECT_EQ(Listing(dir.Path), std::set<std::string>{"in.dat"});
    }
  }
  // Composed, the decomposed text is the same file as the precomposed one.
  TempFolder dir;
  WriteBytes(dir / "nfd.dat", StringObject("T89:x|e\u0301te\u0301:summer"));
  WriteBytes(dir / "nfc.dat", StringObject("T89:x|été:summer"));
  ASSERT_EQ(RunCalcpackProgram(dir.Path, {"nfd.dat", "a.89s", "main"}).Exit, 0);
  ASSERT_EQ(RunCalcpackProgram(dir.Path, {"nfc.dat", "b.89s", "main"}).Exit, 0);
  const Bytes a = ReadBytes(dir / "a.89s"), b = ReadBytes(dir / "b.89s");
  EXPECT_TRUE(std::equal(a.begin() + 0x48, a.end(), b.begin() + 0x48, b.end()));
}

// ---- --show ----

// A good variable file of our own making: the calculator's é is 0xE9.
Bytes ShownFile(CalcForm form) {
  return BuildVarFile(StringObject("T89:Francais\\English|chat:cat|\xE9t\xE9:summer"), "main", "fr",
                      form);
}

TEST(CalcpackShow, GoodFiles) {
  // The text comes out as UTF-8 in any locale.
  setenv("LC_ALL", "C", 1);
  const Bytes object = StringObject("T89:Francais\\English|chat:cat|\xE9t\xE9:summer");
  const struct {
    const char* File;
    CalcForm Form;
    const char* Model;
  } forms[] = {{"fr.89s", CalcForm::Ti89, "TI89"},
               {"fr.9xs", CalcForm::Ti92Plus, "TI92+"},
               {"fr.v2s", CalcForm::Voyage200, "V200"}};
  char checksum[8];
  std::snprintf(checksum, sizeof checksum, "%04X", ObjectChecksum(object));
  for (const auto& f : forms) {
    SCOPED_TRACE(f.File);
    TempFolder dir;
    WriteBytes(dir / f.File, ShownFile(f.Form));
    RunResult run = RunCalcpackProgram(dir.Path, {"--show", f.File});
    EXPECT_EQ(run.Exit, 0);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Out, std::string("model: ") + f.Model +
                           "\nfolder: main\nvariable: fr\ntype: string (STR)\n"
                           "text length: 40 bytes\nchecksum: " +
                           checksum +
                           " (right)\n"
                           "T89:Francais\\English|chat:cat|été:summer\n");
    RunResult table = RunCalcpackProgram(dir.Path, {"--show", "--table", f.File});
    EXPECT_EQ(table.Exit, 0);
    EXPECT_EQ(table.Err, "");
    EXPECT_EQ(table.Out, "#languages:Francais,English\nchat\tcat\nété\tsummer\n");
  }
}

// A damaged file: one line on standard error, exit 1; nothing on standard
// output but for a wrong checksum, which is told after everything else.
TEST(CalcpackShow, DamagedFiles) {
  const Bytes good = ShownFile(CalcForm::Ti89);
  auto with = [&](std::size_t at, std::uint8_t value) {
    Bytes b = good;
    b[at] = value;
    return b;
  };
  // A string object that does not begin with 0x00, its checksum made right.
  Bytes badFrame = with(0x58, 0x01);
  badFrame[badFrame.size() - 2] += 1;
  const struct {
    const char* What;
    std::optional<Bytes> File;  // none: a folder of that name
    std::string Err;
    bool Shown = false;  // the report is printed before the line
    // clang-format off
  } cases[] = {
      {"cut in its header", Bytes(good.begin(), good.begin() + 70),
       "Calcpack: x.89s is truncated: 70 bytes, where the smallest variable file needs 90\n"},
      {"cut in its string", Bytes(good.begin(), good.end() - 10),
       "Calcpack: x.89s is truncated: 123 bytes, where its header needs 133\n"},
      {"a length word past the end", with(0x56, 0x01),
       "Calcpack: x.89s is truncated: 133 bytes, where its string's length word needs 389\n"},
      {"not a variable file", Bytes{'h', 'e', 'l', 'l', 'o', '\n'},
       "Calcpack: x.89s is not a calculator variable file (it has no TI file signature)\n"},
      {"empty", Bytes{},
       "Calcpack: x.89s is not a calculator variable file (it has no TI file signature)\n"},
      {"a folder", std::nullopt, "Calcpack: cannot read x.89s: it is a folder, not a variable file\n"},
      {"a program, not a string", with(0x48, 0x12),
       "Calcpack: x.89s: the variable fr is not a string or a text (type 0x12 PRGM)\n"},
      {"a string object badly framed", badFrame,
       "Calcpack: x.89s: the string object is damaged: it must begin with 0x00 and end with 0x00 0x2D\n"},
      {"a wrong checksum", with(good.size() - 1, good.back() ^ 0x10),
       "Calcpack: x.89s: checksum: wrong (stored 00C7, computed 10C7)\n", true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TempFolder dir;
    if (c.File) WriteBytes(dir / "x.89s", *c.File);
    else fs::create_directory(dir / "x.89s");
    for (bool table : {false, true}) {
      std::vector<std::string> args{"--show", "x.89s"};
      if (table) args.push_back("--table");
      RunResult run = RunCalcpackProgram(dir.Path, args);
      EXPECT_EQ(run.Exit, 1);
      EXPECT_EQ(run.Err, c.Err);
      if (!c.Shown) {
        EXPECT_EQ(run.Out, "");
      } else if (table) {
        EXPECT_EQ(run.Out, "#languages:Francais,English\nchat\tcat\nété\tsummer\n");
      } else {
        EXPECT_NE(run.Out.find("checksum: 00C7 (wrong)\n"), std::string::npos) << run.Out;
        EXPECT_TRUE(run.Out.ends_with("|été:summer\n")) << run.Out;
      }
    }
  }
}

TEST(CalcpackShowTable, FieldsQuotedWhereThePairerWouldReadThemOtherwise) {
  const struct {
    const char* Field;
    const char* Written;
  } cases[] = {
      {"chat", "chat"},
      {"le chat", "le chat"},
      {"", ""},
      {"l'été, au soleil; enfin", "l'été, au soleil; enfin"},
      {"\"le\" chat", "\"\"\"le\"\" chat\""},
      {"a\tb", "\"a\tb\""},
      {"a\nb", "\"a\nb\""},
      {" chat", "\" chat\""},
      {"chat ", "\"chat \""},
      {"#1", "\"#1\""},
      {"a#1", "a#1"},
  };
  for (const auto& c : cases) EXPECT_EQ(TableField(c.Field), c.Written) << c.Field;
}

TEST(CalcpackShowTable, OnlyWordListsMakeATable) {
  EXPECT_EQ(TableOfText("T89:Francais\\English|chat:cat|l'heure:time: 10:30", "x"),
            "#languages:Francais,English\nchat\tcat\nl'heure\ttime: 10:30\n");
  // dioexport ends its text with "|", which a header line keeps; a header
  // alone is an empty table.
  EXPECT_EQ(TableOfText("T89:francais\\english|ete:summer|", "x"),
            "#languages:francais,english\n#trailing bar:true\nete\tsummer\n");
  EXPECT_EQ(TableOfText("T89:de\\fr", "x"), "#languages:de,fr\n");
  const struct {
    const char* Text;
    const char* Says;
  } refused[] = {
      {"chat:cat", "it does not begin with T89:"},
      {"T89:Francais|chat:cat", "the header names no two languages"},
      {"T89:a\\b\\c|chat:cat", "the header names no two languages"},
      {"T89:\\English|chat:cat", "a language name is empty"},
      {"T89:fr,be\\en|chat:cat", "the language name fr,be holds \",\" or \":\""},
      {"T89:fr\\en|chat:cat|chien", "entry 2 has no \":\""},
      {"T89:fr\\en||chat:cat", "entry 1 has no \":\""},
  };
  for (const auto& r : refused) {
    const std::string message = RefusalOf([&] { TableOfText(r.Text, "x.89s"); });
    EXPECT_TRUE(message.starts_with("x.89s: the text is not a word list")) << message;
    EXPECT_NE(message.find(r.Says), std::string::npos) << message;
  }
}

}  // namespace
