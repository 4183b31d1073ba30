#include "calcpack/packager.h"

#include <csignal>
#include <ostream>

#include "calcpack/charset.h"
#include "calcpack/names.h"
#include "calcpack/objectfile.h"
#include "calcpack/outfile.h"
#include "calcpack/refusal.h"
#include "calcpack/varfile.h"

const char* const CalcpackUsage =
    "Usage: Calcpack [--charset=SET] [--strict] [--] IN.dat OUT.89s FOLDER\n"
    "       Calcpack --help | --version\n"
    "Wraps the calculator text file IN.dat (0x00, the text, 0x00, 0x2D) into a\n"
    "variable file holding one string variable in the calculator folder FOLDER.\n"
    "The variable is named after OUT without its extension: lower-cased, only\n"
    "a-z, 0-9 and _ kept, at most 8 characters. OUT ending in .89s gives the\n"
    "TI-89 form, .9xs the TI-92 Plus form, .v2s the Voyage 200 form.\n"
    "The text is written in the calculator's character set: ASCII stays as it\n"
    "is, every other character becomes the calculator's code for it, and one\n"
    "the calculator lacks becomes \"?\" with a warning.\n"
    "Options:\n"
    "  --charset=auto   the text is UTF-8 when it is valid UTF-8 holding at least\n"
    "                   one multi-byte character, code page 437 otherwise (the\n"
    "                   default)\n"
    "  --charset=cp437  the text is code page 437, as dioexport and pairlists\n"
    "                   write it\n"
    "  --charset=utf8   the text is UTF-8\n"
    "  --charset=raw    no conversion: every byte goes to the calculator as it is\n"
    "  --strict         refuse a text holding a character the calculator lacks,\n"
    "                   instead of writing \"?\" for it\n"
    "  --help           show this text\n"
    "  --version        show the version\n"
    "Exit code: 0 written, 1 refused or not written, 2 wrong usage.\n";

namespace {

struct PackOptions {
  TextCharset Charset = TextCharset::Auto;
  bool Strict = false;
};

void Pack(const std::string& in, const std::string& outPath, const std::string& folder,
          const PackOptions& options, std::ostream& out, std::ostream& err) {
  CalcForm form = FormForPath(outPath);
  DerivedName name = VariableNameFor(outPath);
  CheckVariableName(name, outPath);
  CheckFolderName(folder);

  Bytes input = ReadObjectFile(in);
  CheckStringObject(input, in);
  TextCharset charset = ResolveCharset(input, options.Charset);
  ConvertedObject converted = ConvertObject(input, charset, in);
  CheckObjectLength(converted.Object.size(), input.size(), in);
  std::vector<std::string> warnings = MissingCharLines(converted.Missing, input, in);
  if (options.Strict && !converted.Missing.empty()) {
    for (const std::string& line : warnings) err << line << "\n";
    const std::size_t n = converted.Missing.size();
    Refuse(in + ": " + std::to_string(n) + (n == 1 ? " character is" : " characters are") +
           " not in the calculator's character set; nothing written (--strict)");
  }

  Bytes file = BuildVarFile(converted.Object, folder, name.Name, form);
  WriteFileInPlace(outPath, file);
  // After the write, so that a run refused on the way prints only why.
  for (const std::string& line : warnings) err << line << "\n";
  if (name.Name != name.Base)
    err << "Calcpack: variable name \"" << name.Name << "\" used for \"" << name.Base << "\"\n";
  out << "Calcpack: " << outPath << ": string \"" << name.Name << "\" in folder " << folder << ", "
      << file.size() << " bytes, text read as " << CharsetDescription(charset) << "\n";
}

// The set named by --charset=NAME; false for an unknown name.
bool CharsetNamed(const std::string& name, TextCharset& set) {
  const struct {
    const char* Name;
    TextCharset Set;
  } names[] = {{"auto", TextCharset::Auto},
               {"cp437", TextCharset::Cp437},
               {"utf8", TextCharset::Utf8},
               {"raw", TextCharset::Raw}};
  for (const auto& n : names)
    if (name == n.Name) {
      set = n.Set;
      return true;
    }
  return false;
}

}  // namespace

int RunCalcpack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Options come before the three words, so that a file named "--x" can
  // follow them; "--" ends the options.
  PackOptions options;
  std::size_t first = 0;
  const std::string charsetOption = "--charset=";
  for (; first < args.size() && args[first].starts_with("--"); ++first) {
    const std::string& a = args[first];
    if (a == "--") {
      ++first;
      break;
    }
    if (a == "--help") {
      out << CalcpackUsage;
      return 0;
    }
    if (a == "--version") {
      out << "Calcpack " CALCTOOLS_VERSION "\n";
      return 0;
    }
    if (a == "--strict") {
      options.Strict = true;
    } else if (a.starts_with(charsetOption)) {
      if (!CharsetNamed(a.substr(charsetOption.size()), options.Charset)) {
        err << "Calcpack: unknown character set \"" << a.substr(charsetOption.size())
            << "\"; use auto, cp437, utf8 or raw\n"
            << CalcpackUsage;
        return 2;
      }
    } else {
      err << "Calcpack: unknown option \"" << a << "\"\n" << CalcpackUsage;
      return 2;
    }
  }
  if (args.size() - first != 3) {
    err << CalcpackUsage;
    return 2;
  }
  // A file-size limit must show as a failed write, which removes the
  // temporary file, not as the signal that would end the process.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    Pack(args[first], args[first + 1], args[first + 2], options, out, err);
  } catch (const PackRefusal& refusal) {
    err << "Calcpack: " << refusal.Message << "\n";
    return refusal.ExitCode;
  }
  return 0;
}
