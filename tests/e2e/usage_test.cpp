// The command lines of the programs: help, version and refused arguments,
// answered before the terminal is opened, so they work without one (a pipe, a
// script) and leave a terminal they are started in untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/detached.h"
#include "support/pty.h"
#include "support/tempdir.h"

namespace {

std::string Program(const char* name) { return std::string(BUILD_ROOT) + "/" + name; }

std::string Try(const std::string& name) {
  return "Try '" + name + " --help' for more information.\n";
}

// Every command line that is refused or answered without running: what
// standard error says and the exit code. A number with a sign is an operand
// wherever it stands, so a run that gets past the check needs a terminal.
TEST(Usage, CommandLineTable) {
  const std::string cables =
      "silverlink, directlink, graylink, blacklink, parallel, linkport, vti, tiemu, tcpc or tcps";
  const auto noTerminal = [](const std::string& name) {
    return name + ": needs a terminal of 80 x 24 or more; there is none.\n" + name +
           ": name the files on the command line to run without a terminal (see '" + name +
           " --help')\n";
  };
  const std::string numberForms =
      " is not a number in decimal (40) or $ hexadecimal ($28), with an optional sign, within "
      "32 bits\n";
  struct Case {
    const char* Name;
    std::vector<std::string> Args;
    std::string Err;
    int Code;
  } cases[] = {
      {"dioexport", {"--bogus"}, "dioexport: unrecognized option '--bogus'\n", 2},
      {"dioexport", {"-x", "0", "40"}, "dioexport: invalid option -- 'x'\n", 2},
      {"dioexport", {"--help=yes"}, "dioexport: option '--help' doesn't allow an argument\n", 2},
      {"dioexport", {}, "dioexport: missing HEADER-OFFSET and RECORD-SIZE\n", 2},
      {"dioexport", {"0"}, "dioexport: missing RECORD-SIZE after 0\n", 2},
      {"dioexport", {"0", "40", "FR.DIO", "x"}, "dioexport: extra operand x\n", 2},
      {"dioexport",
       {"abc", "40"},
       "dioexport: the header offset (first argument) 'abc'" + numberForms,
       2},
      {"dioexport",
       {"0", "4O"},
       "dioexport: the record size (second argument) '4O'" + numberForms,
       2},
      {"dioexport",
       {"0", "0"},
       "dioexport: the record size (second argument) must be a number of at least 1\n",
       1},
      {"dioexport",
       {"40", "-$28"},
       "dioexport: the record size (second argument) must be a number of at least 1\n",
       1},
      {"dioexport", {"-40", "40"}, noTerminal("dioexport"), 1},
      // A number keeps its place among the operands, also after "--".
      {"dioexport",
       {"x", "-40"},
       "dioexport: the header offset (first argument) 'x'" + numberForms,
       2},
      {"dioexport",
       {"0", "--", "-40"},
       "dioexport: the record size (second argument) must be a number of at least 1\n",
       1},
      {"dioexport", {"0", "+$28"}, noTerminal("dioexport"), 1},
      {"dioexport", {"0", "40", "--", "-v"}, "dioexport: file not found: -v\n", 2},
      {"pairlists", {"--bogus"}, "pairlists: unrecognized option '--bogus'\n", 2},
      {"pairlists", {"-q"}, "pairlists: invalid option -- 'q'\n", 2},
      {"pairlists", {"--languages"}, "pairlists: option '--languages' requires an argument\n", 2},
      {"pairlists", {"a", "b"}, "pairlists: missing NAME after b\n", 2},
      {"pairlists", {"a", "b", "c", "d"}, "pairlists: extra operand d\n", 2},
      {"pairlists", {"--table", "a"}, "pairlists: missing NAME after a\n", 2},
      {"pairlists", {"a", "--tab", "b", "c"}, "pairlists: extra operand c\n", 2},
      {"pairlists",
       {"a", "b", "x/y"},
       "pairlists: the folder x of the output name x/y is not there\n",
       2},
      {"pairlists", {"a", "b", ""}, "pairlists: the output name is empty\n", 2},
      {"pairlists",
       {"--separator=tab", "a", "b", "c"},
       "pairlists: --separator is an option of --table\n",
       2},
      {"pairlists", {"--columns=1,2"}, "pairlists: --columns is an option of --table\n", 2},
      {"pairlists", {"-t", "--separator="}, "pairlists: the separator is empty\n", 2},
      {"pairlists", {"--deck=A", "a", "b", "c"}, "pairlists: --deck is an option of --table\n", 2},
      {"pairlists", {"-t", "--list"}, "pairlists: --list needs the package it lists\n", 2},
      {"pairlists", {"-t", "--list", "a.apkg", "out"}, "pairlists: extra operand out\n", 2},
      {"pairlists", {"-t", "--deck=", "a", "b"}, "pairlists: the deck name is empty\n", 2},
      {"pairlists",
       {"-t", "--separator=;", "--row-separator=semicolon"},
       "pairlists: the separator and the row separator are the same\n",
       2},
      {"pairlists",
       {"--charset=latin1"},
       "pairlists: invalid argument 'latin1' for '--charset'; use auto, cp437, utf8, "
       "windows-1252 or raw\n",
       2},
      {"pairlists",
       {"-t", "--columns=0,2"},
       "pairlists: invalid columns '0,2'; they are two numbers from 1, as --columns=1,2, or two "
       "field names\n",
       2},
      {"pairlists",
       {"-t", "--columns=3"},
       "pairlists: invalid columns '3'; they are two numbers from 1, as --columns=1,2, or two "
       "field names\n",
       2},
      {"pairlists",
       {"--languages=Deutsch"},
       "pairlists: invalid languages 'Deutsch'; they are two names, as "
       "--languages=Deutsch,English\n",
       2},
      {"pairlists",
       {"--languages= ,English"},
       "pairlists: invalid languages ' ,English'; they are two names, as "
       "--languages=Deutsch,English\n",
       2},
      {"pairlists",
       {"--lang=Fr:be,English"},
       "pairlists: invalid languages 'Fr:be,English': a language name may not hold \"\\\", \"|\" "
       "or \":\"\n",
       2},
      {"pairlists",
       {"--languages=A|B,C"},
       "pairlists: invalid languages 'A|B,C': a language name may not hold \"\\\", \"|\" or "
       "\":\"\n",
       2},
      {"pairlists",
       {"--languages=A,B\\C"},
       "pairlists: invalid languages 'A,B\\C': a language name may not hold \"\\\", \"|\" or "
       "\":\"\n",
       2},
      {"pairlists", {}, noTerminal("pairlists"), 1},
      {"Calcpack",
       {"--charset=latin1", "in.dat", "fr.89s", "main"},
       "Calcpack: invalid argument 'latin1' for '--charset'; use auto, cp437, utf8, windows-1252 "
       "or raw\n",
       2},
      {"Calcpack",
       {"--charset=", "in.dat", "fr.89s", "main"},
       "Calcpack: invalid argument '' for '--charset'; use auto, cp437, utf8, windows-1252 or "
       "raw\n",
       2},
      {"Calcpack",
       {"in.dat", "fr.89s", "main", "--charset"},
       "Calcpack: option '--charset' requires an argument\n",
       2},
      {"Calcpack",
       {"--s", "in.dat", "fr.89s", "main"},
       "Calcpack: option '--s' is ambiguous; possibilities: '--strict' '--show' '--split' "
       "'--send'\n",
       2},
      {"Calcpack",
       {"--strict=yes", "in.dat", "fr.89s", "main"},
       "Calcpack: option '--strict' doesn't allow an argument\n",
       2},
      {"Calcpack",
       {"--show", "--strict", "a.89s"},
       "Calcpack: --show takes no option of packing (--charset, --strict, --quiet-chars, --split, "
       "--archive, "
       "--variable)\n",
       2},
      {"Calcpack", {}, "Calcpack: missing IN.dat, OUT.89s and FOLDER\n", 2},
      {"Calcpack", {"in.dat"}, "Calcpack: missing OUT.89s and FOLDER after in.dat\n", 2},
      {"Calcpack", {"in.dat", "fr.89s"}, "Calcpack: missing FOLDER after fr.89s\n", 2},
      {"Calcpack", {"--strict", "in.dat", "fr.89s"}, "Calcpack: missing FOLDER after fr.89s\n", 2},
      {"Calcpack", {"in.dat", "fr.89s", "main", "x"}, "Calcpack: extra operand x\n", 2},
      {"Calcpack",
       {"--", "--strict", "in.dat", "fr.89s", "main"},
       "Calcpack: extra operand main\n",
       2},
      {"Calcpack",
       {"--verbose", "in.dat", "fr.89s", "main"},
       "Calcpack: unrecognized option '--verbose'\n",
       2},
      {"Calcpack", {"-x", "in.dat", "fr.89s", "main"}, "Calcpack: invalid option -- 'x'\n", 2},
      {"Calcpack", {"--table", "fr.89s"}, "Calcpack: --table goes with --show\n", 2},
      {"Calcpack", {"--show"}, "Calcpack: missing FILE\n", 2},
      {"Calcpack", {"--show", "a.89s", "b.89s"}, "Calcpack: extra operand b.89s\n", 2},
      {"Calcpack", {"--bogus", "--help"}, "Calcpack: unrecognized option '--bogus'\n", 2},
      {"Calcpack", {"--cable=silverlink", "a.89s"}, "Calcpack: --cable goes with --send\n", 2},
      {"Calcpack",
       {"--send", "--cable=usb", "a.89s"},
       "Calcpack: invalid argument 'usb' for '--cable'; use " + cables + "\n",
       2},
      {"Calcpack",
       {"--send", "--model=ti83", "a.89s"},
       "Calcpack: invalid argument 'ti83' for '--model'; use ti89, ti92plus or v200\n",
       2},
      {"Calcpack",
       {"--send", "--split", "a.89s"},
       "Calcpack: --send FILE... takes no option of packing (--charset, --strict, --quiet-chars, "
       "--split, --archive, --variable)\n",
       2},
      {"Calcpack",
       {"--send", "--model=v200", "in.dat", "fr.89s", "main"},
       "Calcpack: --model goes with --send FILE...; OUT's extension names the model it writes\n",
       2},
      {"Calcpack", {"--send"}, "Calcpack: missing file to send\n", 2},
      {"Calcpack", {"--show", "--send", "a.89s"}, "Calcpack: --show and --send are two runs\n", 2},
      {"pairlists",
       {"--cable=silverlink", "a.txt", "b.txt", "x"},
       "pairlists: --cable goes with --send\n",
       2},
      {"pairlists",
       {"--send", "--cable=usb", "a.txt", "b.txt", "x"},
       "pairlists: invalid cable 'usb'; it is " + cables + "\n",
       2},
      {"dioexport",
       {"--send", "0", "40"},
       "dioexport: --send goes with the files named on the command line; the screen form packs "
       "as NAME.89s in folder main\n",
       2},
      {"pairlists", {"--table", "--languages=Deutsch,English"}, noTerminal("pairlists"), 1},
  };
  TempDir cwd;  // a script form that got through must not find the files
  DetachedOptions inCwd;
  inCwd.WorkDir = cwd.Path;
  for (const Case& c : cases) {
    std::string args;
    for (const std::string& a : c.Args) args += " '" + a + "'";
    Detached run = RunWithoutTerminal(Program(c.Name), c.Args, inCwd);
    std::string err = c.Err;
    if (c.Code == 2 && err.find("not found") == std::string::npos) err += Try(c.Name);
    EXPECT_EQ(run.Err, err) << c.Name << args;
    EXPECT_EQ(run.ExitCode, c.Code) << c.Name << args;
    EXPECT_EQ(run.Out, "") << c.Name << args;
  }
}

TEST(Usage, HelpListsEveryFormAndOption) {
  struct Case {
    const char* Name;
    std::vector<std::string> Topics;
  } cases[] = {
      {"dioexport",
       {"Usage: dioexport [OPTION]... HEADER-OFFSET RECORD-SIZE\n",
        "dioexport [OPTION]... HEADER-OFFSET RECORD-SIZE DICTIONARY\n", "'$28'", "--help",
        "--version", "Enter", "Esc", "COMSPEC", "Calcpack", ".89s", "vocabulary.dat"}},
      {"pairlists",
       {"Usage: pairlists [OPTION]...\n", "pairlists [OPTION]... HEADS TRANSLATIONS NAME\n",
        "pairlists --table [OPTION]...\n", "pairlists --table [OPTION]... FILE NAME\n", "--table",
        "--separator=", "--columns=H,T", "--languages=HEAD,TRANSLATION", "--help", "--version",
        "Enter", "Esc", "COMSPEC", "Calcpack", ".89s", "for f in *.tsv", "lesson10",
        "--separator=semicolon", "Calcpack --show"}},
  };
  for (const Case& c : cases) {
    for (const char* option : {"--help", "-h", "--hel"}) {
      Detached run = RunWithoutTerminal(Program(c.Name), {option});
      EXPECT_EQ(run.ExitCode, 0) << c.Name << " " << option << ": " << run.Err;
      EXPECT_EQ(run.Err, "") << c.Name;
      EXPECT_EQ(run.Out.rfind("Usage: ", 0), 0u) << run.Out;
      for (const std::string& topic : c.Topics)
        EXPECT_NE(run.Out.find(topic), std::string::npos) << c.Name << " help lacks " << topic;
    }
  }
}

TEST(Usage, VersionInTheUsualForm) {
  for (const char* name : {"dioexport", "pairlists"}) {
    Detached run = RunWithoutTerminal(Program(name), {"--version"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Out, std::string(name) +
                           " (calctools) " CALCTOOLS_VERSION
                           "\n"
                           "Copyright (C) 2026 calctools maintainers\n"
                           "License GPL-2.0-or-later: GNU GPL version 2 or later "
                           "<https://gnu.org/licenses/gpl.html>.\n"
                           "This is free software: you are free to change and "
                           "redistribute it.\n"
                           "There is NO WARRANTY, to the extent permitted by law.\n");
  }
}

// A line short of operands names what is missing; one meant for --table
// (its first file a table or a package, by its content) is shown with it.
TEST(Usage, MissingOperandsAreNamedWithTheWayOut) {
  TempDir dir;
  std::filesystem::copy(SOURCE_ROOT "/examples", dir.Path,
                        std::filesystem::copy_options::recursive);
  std::filesystem::copy_file(dir / "deck.apkg", dir / "deck.txt");
  DetachedOptions inExamples;
  inExamples.WorkDir = dir.Path;
  const std::string withTable = ", which --table reads: pairlists --table ";
  const struct {
    std::vector<std::string> Args;
    std::string Err;
  } cases[] = {
      {{"quizlet.txt", "animaux"},
       "missing NAME after animaux; quizlet.txt is a table" + withTable + "quizlet.txt animaux"},
      {{"liste.csv", "liste"},
       "missing NAME after liste; liste.csv is a table" + withTable + "liste.csv liste"},
      {{"verbes.txt"},
       "missing TRANSLATIONS and NAME after verbes.txt; verbes.txt is a table" + withTable +
           "verbes.txt NAME"},
      {{"deck.txt", "deck"},
       "missing NAME after deck; deck.txt is a package" + withTable + "deck.txt deck"},
      {{"francais.txt", "english.txt"}, "missing NAME after english.txt"},
      {{"-", "animaux"}, "missing NAME after animaux"},
      {{"nowhere.txt", "animaux"}, "missing NAME after animaux"},
      {{"--table", "deck.apkg"}, "missing NAME after deck.apkg"},
  };
  for (const auto& c : cases) {
    Detached run = RunWithoutTerminal(Program("pairlists"), c.Args, inExamples);
    EXPECT_EQ(run.ExitCode, 2) << c.Args[0];
    EXPECT_EQ(run.Err, "pairlists: " + c.Err + "\n" + Try("pairlists"));
  }
}

// Every form that prints on standard output, with it on a full disk: the
// failed write is said on standard error and the run ends with 1 (a
// script form's is Calcpack's line, which Calcpack reports).
TEST(Usage, EveryPrintingFormSaysAFailedWrite) {
  TempDir dir;
  std::filesystem::copy(SOURCE_ROOT "/examples", dir.Path,
                        std::filesystem::copy_options::recursive);
  DetachedOptions shown;
  shown.WorkDir = dir.Path;
  shown.Env = {{"PATH", std::string(BUILD_ROOT) + ":/usr/bin:/bin"}};
  shown.Unset = {"COMSPEC"};
  for (const char* form : {"--split", "--text"})
    ASSERT_EQ(RunWithoutTerminal(Program("pairlists"),
                                 {form, "francais.txt", "english.txt", "shown"}, shown)
                  .ExitCode,
              0);
  DetachedOptions full = shown;
  full.StdoutFile = "/dev/full";
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    const char* Says;  // the program that says it
  } forms[] = {
      {"dioexport", {"--help"}, "dioexport"},
      {"dioexport", {"--version"}, "dioexport"},
      {"dioexport", {"0", "40", "FR.DIO"}, "Calcpack"},
      {"pairlists", {"--help"}, "pairlists"},
      {"pairlists", {"--version"}, "pairlists"},
      {"pairlists", {"--table", "--list", "deck.apkg"}, "pairlists"},
      {"pairlists", {"--table", "--list", "-"}, "pairlists"},
      {"pairlists", {"francais.txt", "english.txt", "animaux"}, "Calcpack"},
      {"pairlists", {"--table", "deck.apkg", "deck"}, "Calcpack"},
      {"Calcpack", {"--help"}, "Calcpack"},
      {"Calcpack", {"--version"}, "Calcpack"},
      {"Calcpack", {"--show", "shown.89s"}, "Calcpack"},
      {"Calcpack", {"--show", "--table", "shown.89s"}, "Calcpack"},
      {"Calcpack", {"--show", "shown.89t"}, "Calcpack"},
      {"pairlists", {"--text", "francais.txt", "english.txt", "texte"}, "Calcpack"},
      {"Calcpack", {"saisons.dat", "saisons.89s", "main"}, "Calcpack"},
  };
  for (const auto& form : forms) {
    full.PipeStdin = form.Args.back() == "-";
    full.StdinBytes = full.PipeStdin ? ReadBytes(SOURCE_ROOT "/examples/deck.apkg") : "";
    Detached run = RunWithoutTerminal(Program(form.Name), form.Args, full);
    SCOPED_TRACE(std::string(form.Name) + " " + form.Args[0] + " " + form.Args.back());
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find(std::string(form.Says) + ": write error: No space left on device\n"),
              std::string::npos)
        << run.Err;
  }
}

// In a terminal: nothing but the text reaches it, and its modes stay.
TEST(Usage, TerminalIsLeftUntouched) {
  struct Case {
    const char* Name;
    std::vector<std::string> Args;
    int Code;
    std::string Starts;
  } cases[] = {
      {"dioexport", {"--help"}, 0, "Usage: dioexport [OPTION]... HEADER-OFFSET RECORD-SIZE\r\n"},
      {"pairlists", {"-h"}, 0, "Usage: pairlists [OPTION]...\r\n"},
      {"dioexport", {"0"}, 2, "dioexport: missing RECORD-SIZE after 0\r\nTry 'dioexport --help'"},
      {"dioexport", {"0", "0"}, 1, "dioexport: the record size (second argument) must be"},
      {"pairlists", {"--bogus"}, 2, "pairlists: unrecognized option '--bogus'\r\n"},
  };
  for (const Case& c : cases) {
    PtyOptions o;
    o.Args = c.Args;
    PtyProgram run(Program(c.Name), o);
    ASSERT_TRUE(run.WaitForExit());
    EXPECT_EQ(run.ExitCode(), c.Code) << c.Name;
    EXPECT_EQ(run.Output().rfind(c.Starts, 0), 0u) << run.Output();
    EXPECT_EQ(run.Output().find('\x1b'), std::string::npos) << "no sequence reaches the terminal";
    EXPECT_TRUE(SameModes(run.ModesAtStart(), run.ModesNow())) << DescribeModes(run.ModesNow());
  }
}

}  // namespace
