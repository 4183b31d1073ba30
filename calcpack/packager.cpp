#include "calcpack/packager.h"

#include <csignal>
#include <ostream>

#include "calcpack/charset.h"
#include "calcpack/commandline.h"
#include "calcpack/names.h"
#include "calcpack/objectfile.h"
#include "calcpack/outfile.h"
#include "calcpack/refusal.h"
#include "calcpack/show.h"
#include "calcpack/varfile.h"
#include "cmdline/texts.h"
#include "platform/syscalls.h"

namespace {

void Pack(const std::string& in, const std::string& outPath, const std::string& folder,
          const CalcpackCommand& options, std::ostream& out, std::ostream& err) {
  CalcForm form = FormForPath(outPath);
  DerivedName name = VariableNameFor(outPath);
  CheckVariableName(name, outPath);
  CheckFolderName(folder);

  Bytes input = ReadObjectFile(in);
  CheckStringObject(input, in);
  TextCharset charset = ResolveCharset(input, options.Charset);
  // Under --strict a near form is refused as "?" is.
  ConvertedObject converted = ConvertObject(input, charset, in, !options.Strict);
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
  const std::string nearForms = NearFormLine(converted.NearForms);
  if (!nearForms.empty()) err << nearForms << "\n";
  for (const std::string& line : warnings) err << line << "\n";
  if (name.Name != name.Base)
    err << "Calcpack: variable name \"" << name.Name << "\" used for \"" << name.Base << "\"\n";
  out << "Calcpack: " << outPath << ": string \"" << name.Name << "\" in folder " << folder << ", "
      << file.size() << " bytes, text read as " << CharsetDescription(charset) << "\n";
}

}  // namespace

int RunCalcpack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // A file-size limit must show as a failed write, which removes the
  // temporary file, not as the signal that would end the process.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  Sys.Sigaction(SIGXFSZ, &ignore, nullptr);
  try {
    const CalcpackCommand command = ParseCalcpackLine(args);
    const std::vector<std::string>& words = command.Operands;
    switch (command.Action) {
      case CalcpackAction::Help: out << CalcpackUsage; break;
      case CalcpackAction::Version: out << VersionText("Calcpack"); break;
      case CalcpackAction::Show: ShowVariableFile(words[0], command.Table, out); break;
      case CalcpackAction::Pack: Pack(words[0], words[1], words[2], command, out, err); break;
    }
  } catch (const PackRefusal& refusal) {
    if (refusal.ExitCode == 2) {
      if (!refusal.Message.empty()) err << "Calcpack: " << refusal.Message << "\n";
      err << TryHelpText("Calcpack") << "\n";
      return 2;
    }
    // What was printed before the refusal (a shown file) is still checked.
    const int code = CheckedOutput(refusal.ExitCode, out, err);
    err << "Calcpack: " << refusal.Message << "\n";
    return code;
  }
  return CheckedOutput(0, out, err);
}
