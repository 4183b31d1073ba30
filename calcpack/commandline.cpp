#include "calcpack/commandline.h"

#include <cerrno>
#include <ostream>

#include "calcpack/groupreader.h"
#include "calcpack/refusal.h"
#include "calctext/cables.h"
#include "cmdline/options.h"
#include "cmdline/quoting.h"
#include "cmdline/texts.h"

const char* const CalcpackUsage =
    "Usage: Calcpack [OPTION]... IN.dat OUT.89s FOLDER\n"
    "  or:  Calcpack --show [--table] FILE\n"
    "  or:  Calcpack --send [--cable=NAME] [--model=MODEL] FILE...\n"
    "Wraps the calculator text file IN.dat (0x00, the text, 0x00, 0x2D) into a\n"
    "variable file holding one string variable in the calculator folder FOLDER.\n"
    "The variable is named after OUT without its extension (or --variable):\n"
    "accented letters made plain (e for e acute, oe for the ligature), lower-\n"
    "cased, only a-z, 0-9 and _ kept, at most 8 characters; FOLDER's name is made\n"
    "the same way (Vocab is the folder vocab). OUT ending in .89s\n"
    "gives the TI-89 form, .9xs the TI-92 Plus form, .v2s the Voyage 200 form.\n"
    "A string holds at most 65518 bytes; with --split a longer text is written\n"
    "as OUT1.89s, OUT2.89s ... (the variables NAME1, NAME2 ...), each starting\n"
    "with the text's header and holding whole entries, and the group file\n"
    "OUT.89g (.9xg, .v2g) holding all of them, for one send to the calculator.\n"
    "The text is written in the calculator's character set: ASCII stays as it\n"
    "is, UTF-8 is composed first (e and a combining accent make one letter),\n"
    "and every other character becomes the calculator's code for it. One the\n"
    "calculator lacks is written in a near form where there is one (' for a\n"
    "curly apostrophe, oe for the ligature, - for a dash, a blank for a no-break\n"
    "space), counted in one line, and otherwise as \"?\" with a warning.\n"
    "\n"
    "OUT ending in .89t (.9xt, .v2t) gives a text variable instead, which the\n"
    "calculator's Text Editor opens (APPS, Text Editor, Open): the header without\n"
    "T89: and with its \\ written \" : \" as the first line, then a line for each\n"
    "entry, head : translation, with a blank after each comma of the translation.\n"
    "With --split the parts OUT1.89t ... hold the header line and whole lines.\n"
    "\n"
    "With --show, reads the variable file FILE (.89s, .9xs, .v2s, or a text:\n"
    ".89t, .9xt, .v2t) and prints its model, folder, variable name, type, text\n"
    "length and checksum, then the text as the calculator shows it, in UTF-8 (a\n"
    "text line by line); a group file (.89g, .9xg, .v2g) is shown so, variable by\n"
    "variable. A control character or a byte that is not UTF-8 is shown escaped\n"
    "(\\x01, \\u009b, \\xff).\n"
    "\n"
    "With --send, sends the variable and group files FILE... (.89s, .89t, .9xs,\n"
    ".v2s and the like, and .89g: every variable of the group in order) to the\n"
    "calculator, archived variables as archived, each file read back and checked\n"
    "whole first. Given with IN OUT FOLDER, it sends what the run has written (the\n"
    "group file of --split), and exit code 3 tells that the files are written but\n"
    "were not sent. The cable is the first USB one found (the SilverLink, or the\n"
    "TI-89 Titanium's own USB port) unless --cable names it; the calculator is\n"
    "not asked its model: it is --model, or the files' own.\n"
    "\n"
    "IN.dat or FILE named - is standard input (the form still from OUT's\n"
    "extension, the shown file's from its own signature); a pipe or FIFO is read\n"
    "once, whole.\n"
    "\n"
    "Options:\n"
    "      --charset=SET  how to read the text's bytes 0x80 to 0xFF:\n"
    "                       auto   UTF-8 when the text is valid UTF-8 holding at\n"
    "                              least one multi-byte character, code page 437\n"
    "                              otherwise (the default)\n"
    "                       cp437  code page 437, as dioexport and pairlists write it\n"
    "                       utf8   UTF-8\n"
    "                       windows-1252\n"
    "                              Windows-1252, as Windows editors save text\n"
    "                       raw    no conversion: every byte goes to the\n"
    "                              calculator as it is\n"
    "      --strict       refuse a text holding a character the calculator lacks,\n"
    "                     instead of writing a near form or \"?\" for it\n"
    "      --quiet-chars  say nothing of the characters written in a near form or\n"
    "                     as \"?\" (for a program that has said them in its own\n"
    "                     words, as pairlists does)\n"
    "      --split        write a text too long for one string as several\n"
    "                     variables and a group file holding them all\n"
    "      --archive      mark every variable archived, so that the calculator\n"
    "                     keeps it in its flash archive rather than in RAM\n"
    "      --variable=NAME  name the variable NAME (the stem of the parts' names\n"
    "                     with --split) instead of after OUT\n"
    "      --show         show the variable file FILE instead of writing one\n"
    "      --table        with --show: print the entries as a table for\n"
    "                     pairlists --table, a #languages line, then head TAB\n"
    "                     translation, quoted as CSV where needed\n"
    "      --send         send the files to the calculator\n"
    "      --cable=NAME   with --send: the link cable, silverlink, directlink,\n"
    "                     graylink, blacklink, parallel, linkport, vti, tiemu,\n"
    "                     tcpc or tcps\n"
    "      --model=MODEL  with --send FILE...: the calculator, ti89, ti92plus or\n"
    "                     v200, instead of the files' own model\n"
    "  -h, --help         show this text\n"
    "      --version      show the version\n"
    "\n"
    "Examples (saisons.dat is a calculator text file as dioexport and pairlists\n"
    "write it before packaging):\n"
    "  Calcpack saisons.dat saisons.89s main\n"
    "  pairlists --table --split --archive words5000.txt words   # Calcpack --split\n"
    "  Calcpack --show words.89g                   # words1, words2, words3\n"
    "  Calcpack --show saisons.89s\n"
    "  Calcpack --show --table saisons.89s > saisons.tsv\n"
    "  pairlists --table saisons.tsv retour         # saisons.89s's text again\n"
    "  cat saisons.89s | Calcpack --show -\n"
    "  Calcpack --send saisons.89s\n"
    "  Calcpack --send --cable=silverlink --model=v200 saisons.89s\n"
    "\n"
    "Exit code: 0 written, shown or sent, 1 refused, not written, not sent, or a\n"
    "damaged FILE, 2 wrong usage, 3 written but not sent.\n";

namespace {

CalcCharset CharsetGiven(const std::string& name) {
  const CharsetWord* word = CharsetNamed(name);
  if (word == nullptr) RefuseUsage(CharsetRefusal(name));
  return word->Set;
}

void CheckCharset(const std::string& name) { CharsetGiven(name); }

std::string CableShown(const std::string& word) {
  const CableWord* cable = CableNamed(word);
  if (cable == nullptr)
    RefuseUsage("invalid argument '" + word + "' for '--cable'; use " + CableWordList());
  return cable->Shown;
}

void CheckCable(const std::string& word) { CableShown(word); }

// The link software's name of a model as --model takes it.
std::string ModelNamed(const std::string& word) {
  if (word == "ti89") return "TI89";
  if (word == "ti92plus") return "TI92+";
  if (word == "v200") return "V200";
  RefuseUsage("invalid argument '" + word + "' for '--model'; use ti89, ti92plus or v200");
}

void CheckModel(const std::string& word) { ModelNamed(word); }

// Whether a word names a file to send rather than a calculator folder, which
// holds no dot.
bool IsSendablePath(const std::string& path) {
  if (IsGroupPath(path)) return true;
  const std::size_t dot = path.rfind('.');
  return dot != std::string::npos && path.size() - dot == 4 && path.find('/', dot) == path.npos;
}

void RefuseLine(const std::string& problem) { RefuseUsage(problem); }

// The operands a form takes, by the names its usage gives them: fewer or
// more are refused.
void CheckOperandCount(const std::vector<std::string>& operands,
                       const std::vector<std::string>& wanted) {
  if (operands.size() < wanted.size()) RefuseUsage(MissingOperandsText(operands, wanted));
  if (operands.size() > wanted.size())
    RefuseUsage("extra operand " + QuotedName(operands[wanted.size()]));
}

}  // namespace

// Help and version answer the run as soon as they are seen, as GNU
// programs do: what follows is not read.
const std::vector<OptionSpec> CalcpackOptions = {
    {"charset", 0, true, false, CheckCharset},
    {"strict", 0, false},
    {"quiet-chars", 0, false},
    {"show", 0, false},
    {"table", 0, false},
    {"split", 0, false},
    {"archive", 0, false},
    {"variable", 0, true},
    {"send", 0, false},
    {"cable", 0, true, false, CheckCable},
    {"model", 0, true, false, CheckModel},
    {"help", 'h', false, true},
    {"version", 0, false, true},
};

[[noreturn]] void RefuseUsage(std::string message) { throw PackRefusal{std::move(message), 2}; }

CalcpackCommand ParseCalcpackLine(const std::vector<std::string>& args) {
  const CommandLine line = ParseCommandLine("Calcpack", args, CalcpackOptions, {false, RefuseLine});
  CalcpackCommand command;
  bool show = false, charsetGiven = false;
  for (const GivenOption& o : line.Options) {
    if (o.Long == "charset") {
      command.Charset = CharsetGiven(o.Value);
      charsetGiven = true;
    } else if (o.Long == "strict") {
      command.Strict = true;
    } else if (o.Long == "quiet-chars") {
      command.QuietChars = true;
    } else if (o.Long == "show") {
      show = true;
    } else if (o.Long == "table") {
      command.Table = true;
    } else if (o.Long == "split") {
      command.Split = true;
    } else if (o.Long == "archive") {
      command.Archive = true;
    } else if (o.Long == "variable") {
      command.Variable = o.Value;
    } else if (o.Long == "send") {
      command.Send = true;
    } else if (o.Long == "cable") {
      command.Cable = CableShown(o.Value);
    } else if (o.Long == "model") {
      command.Model = ModelNamed(o.Value);
    } else if (o.Long == "help") {
      command.Action = CalcpackAction::Help;
      return command;
    } else if (o.Long == "version") {
      command.Action = CalcpackAction::Version;
      return command;
    }
  }
  command.Operands = line.Operands;

  const bool packing = command.Strict || command.QuietChars || charsetGiven || command.Split ||
                       command.Archive || !command.Variable.empty();
  if (!command.Send && (!command.Cable.empty() || !command.Model.empty()))
    RefuseUsage(std::string(command.Cable.empty() ? "--model" : "--cable") + " goes with --send");
  if (show) {
    if (command.Send) RefuseUsage("--show and --send are two runs");
    if (packing)
      RefuseUsage(
          "--show takes no option of packing (--charset, --strict, --quiet-chars, --split, "
          "--archive, --variable)");
    command.Action = CalcpackAction::Show;
    CheckOperandCount(command.Operands, {"FILE"});
    return command;
  }
  if (command.Table) RefuseUsage("--table goes with --show");
  // FOLDER, a calculator name, holds no dot: a last word that names a file
  // asks to send files already written.
  if (command.Send && !command.Operands.empty() && IsSendablePath(command.Operands.back())) {
    if (packing)
      RefuseUsage(
          "--send FILE... takes no option of packing (--charset, --strict, --quiet-chars, "
          "--split, --archive, --variable)");
    command.Action = CalcpackAction::Send;
    return command;
  }
  if (command.Send && command.Operands.empty()) RefuseUsage("missing file to send");
  if (!command.Model.empty())
    RefuseUsage("--model goes with --send FILE...; OUT's extension names the model it writes");
  CheckOperandCount(command.Operands, {"IN.dat", "OUT.89s", "FOLDER"});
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
  err << WriteErrorText("Calcpack", cause) << "\n";
  return 1;
}
