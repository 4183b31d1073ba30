#include "calcpack/commandline.h"

#include <getopt.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include "calcpack/refusal.h"

const char* const CalcpackUsage =
    "Usage: Calcpack [OPTION]... IN.dat OUT.89s FOLDER\n"
    "  or:  Calcpack --show [--table] FILE\n"
    "Wraps the calculator text file IN.dat (0x00, the text, 0x00, 0x2D) into a\n"
    "variable file holding one string variable in the calculator folder FOLDER.\n"
    "The variable is named after OUT without its extension: lower-cased, only\n"
    "a-z, 0-9 and _ kept, at most 8 characters. OUT ending in .89s gives the\n"
    "TI-89 form, .9xs the TI-92 Plus form, .v2s the Voyage 200 form.\n"
    "The text is written in the calculator's character set: ASCII stays as it\n"
    "is, UTF-8 is composed first (e and a combining accent make one letter),\n"
    "and every other character becomes the calculator's code for it. One the\n"
    "calculator lacks is written in a near form where there is one (' for a\n"
    "curly apostrophe, oe for the ligature, - for a dash, a blank for a no-break\n"
    "space), counted in one line, and otherwise as \"?\" with a warning.\n"
    "\n"
    "With --show, reads the variable file FILE (.89s, .9xs, .v2s) and prints its\n"
    "model, folder, variable name, type, text length and checksum, then the\n"
    "text as the calculator shows it, in UTF-8; a control character or a byte\n"
    "that is not UTF-8 is shown escaped (\\x01, \\u009b, \\xff).\n"
    "\n"
    "Options:\n"
    "      --charset=SET  how to read the text's bytes 0x80 to 0xFF:\n"
    "                       auto   UTF-8 when the text is valid UTF-8 holding at\n"
    "                              least one multi-byte character, code page 437\n"
    "                              otherwise (the default)\n"
    "                       cp437  code page 437, as dioexport and pairlists write it\n"
    "                       utf8   UTF-8\n"
    "                       raw    no conversion: every byte goes to the\n"
    "                              calculator as it is\n"
    "      --strict       refuse a text holding a character the calculator lacks,\n"
    "                     instead of writing a near form or \"?\" for it\n"
    "      --show         show the variable file FILE instead of writing one\n"
    "      --table        with --show: print the entries as a table for\n"
    "                     pairlists --table, a #languages line, then head TAB\n"
    "                     translation, quoted as CSV where needed\n"
    "  -h, --help         show this text\n"
    "      --version      show the version\n"
    "\n"
    "Examples:\n"
    "  Calcpack animaux.dat animaux.89s main\n"
    "  Calcpack --show animaux.89s\n"
    "  Calcpack --show --table animaux.89s > animaux.tsv\n"
    "\n"
    "Exit code: 0 written or shown, 1 refused, not written, or a damaged FILE,\n"
    "2 wrong usage.\n";

const char* const CalcpackVersion =
    "Calcpack (calctools) " CALCTOOLS_VERSION
    "\n"
    "Copyright (C) 2026 calctools maintainers\n"
    "License GPL-2.0-or-later: GNU GPL version 2 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

const char* const TryHelpLine = "Try 'Calcpack --help' for more information.";

namespace {

// getopt's codes of the options that have no short form.
enum : int { CharsetOpt = 0x100, StrictOpt, ShowOpt, TableOpt, VersionOpt };

const option LongOptions[] = {
    {"charset", required_argument, nullptr, CharsetOpt},
    {"strict", no_argument, nullptr, StrictOpt},
    {"show", no_argument, nullptr, ShowOpt},
    {"table", no_argument, nullptr, TableOpt},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, VersionOpt},
    {nullptr, 0, nullptr, 0},
};

TextCharset CharsetNamed(const std::string& name) {
  const struct {
    const char* Name;
    TextCharset Set;
  } names[] = {{"auto", TextCharset::Auto},
               {"cp437", TextCharset::Cp437},
               {"utf8", TextCharset::Utf8},
               {"raw", TextCharset::Raw}};
  for (const auto& n : names)
    if (name == n.Name) return n.Set;
  RefuseUsage("invalid argument '" + name + "' for '--charset'; use auto, cp437, utf8 or raw");
}

// The operands a form takes: fewer or more are refused.
void CheckOperandCount(const std::vector<std::string>& operands, std::size_t wanted) {
  if (operands.size() < wanted) RefuseUsage("missing operand");
  if (operands.size() > wanted) RefuseUsage("extra operand '" + operands[wanted] + "'");
}

}  // namespace

[[noreturn]] void RefuseUsage(std::string message) { throw PackRefusal{std::move(message), 2}; }

CalcpackCommand ParseCalcpackLine(const std::vector<std::string>& args) {
  // getopt names the program after argv[0] in its messages; it may reorder
  // argv, so it gets copies of the words.
  std::vector<std::string> words{"Calcpack"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  CalcpackCommand command;
  bool show = false, charsetGiven = false;
  optind = 0;  // a fresh scan, also when a process parses more than once
  opterr = 1;
  for (int c; (c = getopt_long(static_cast<int>(words.size()), argv.data(), "h", LongOptions,
                               nullptr)) != -1;) {
    switch (c) {
      case CharsetOpt:
        command.Charset = CharsetNamed(optarg);
        charsetGiven = true;
        break;
      case StrictOpt: command.Strict = true; break;
      case ShowOpt: show = true; break;
      case TableOpt: command.Table = true; break;
      // As soon as it is seen, as GNU programs do: what follows is not read.
      case 'h': command.Action = CalcpackAction::Help; return command;
      case VersionOpt: command.Action = CalcpackAction::Version; return command;
      default: RefuseUsage("");
    }
  }
  for (int i = optind; i < static_cast<int>(words.size()); ++i) command.Operands.push_back(argv[i]);

  if (show) {
    if (command.Strict || charsetGiven) RefuseUsage("--show takes neither --charset nor --strict");
    command.Action = CalcpackAction::Show;
    CheckOperandCount(command.Operands, 1);
    return command;
  }
  if (command.Table) RefuseUsage("--table goes with --show");
  CheckOperandCount(command.Operands, 3);
  return command;
}

int CheckedOutput(int code, std::ostream& out, std::ostream& err) {
  // The stream keeps no errno of its own: the failed write or flush of
  // standard output beneath it is the last call to have set it.
  if (out) {
    errno = 0;
    out.flush();
    if (out) return code;
  }
  const int cause = errno != 0 ? errno : EIO;
  err << "Calcpack: write error: " << std::strerror(cause) << "\n";
  return 1;
}
