#include "calcpack/packager.h"

#include <cerrno>
#include <csignal>
#include <functional>
#include <ostream>

#include "calcpack/charset.h"
#include "calcpack/commandline.h"
#include "calcpack/groupfile.h"
#include "calcpack/names.h"
#include "calcpack/objectfile.h"
#include "calcpack/outfile.h"
#include "calcpack/refusal.h"
#include "calcpack/send.h"
#include "calcpack/show.h"
#include "calcpack/split.h"
#include "calcpack/varfile.h"
#include "calctext/calcname.h"
#include "calctext/packoptions.h"
#include "cmdline/quoting.h"
#include "cmdline/texts.h"
#include "platform/base/syscalls.h"

namespace {

// A line the run says, escaped whole: the names in it are quoted where they
// are made, and nothing a name or a library put in it may reach the terminal.
std::string OnOneLine(const std::string& line) { return PrintableText(line, LineBreaks::Escaped); }

// OUT without its extension, and the extension: "a/fr" and ".89s".
struct OutParts {
  std::string Stem, Extension;
};

OutParts SplitOutPath(const std::string& outPath) {
  const std::string_view extension = FileExtension(outPath);
  return {outPath.substr(0, outPath.size() - extension.size()), std::string(extension)};
}

// The group file beside OUT: its extension's last letter "g" for "s".
std::string GroupPathFor(const std::string& outPath) {
  std::string group = outPath;
  group.back() = group.back() == 'S' ? 'G' : 'g';
  return group;
}

// What the run says it wrote, said before the last file is put in place.
using Saying = std::function<void(std::vector<std::string>&)>;

// Writes the parts as OUT1.89s ... OUTn.89s and the group file holding them
// all; a failed write removes the files this run wrote before it. The lines
// that say what was written go to say before the group file's rename.
void WriteParts(const std::vector<Bytes>& parts, const std::string& outPath,
                const std::string& folder, const std::string& stem, CalcForm form,
                std::uint8_t attribute, const Saying& say) {
  const OutParts out = SplitOutPath(outPath);
  std::vector<GroupVariable> variables;
  std::vector<std::string> lines, written;
  try {
    for (std::size_t k = 0; k < parts.size(); ++k) {
      const std::string path = out.Stem + std::to_string(k + 1) + out.Extension;
      GroupVariable v{CalcPartName(stem, k + 1), parts[k]};
      const Bytes file = BuildVarFile(v.Object, folder, v.Name, form, attribute);
      WriteFileInPlace(path, file);
      written.push_back(path);
      lines.push_back("Calcpack: " + QuotedName(path) + ": string \"" + v.Name + "\" in folder " +
                      folder + ", " + std::to_string(file.size()) + " bytes");
      variables.push_back(std::move(v));
    }
    const std::string group = GroupPathFor(outPath);
    const Bytes file = BuildGroupFile(variables, folder, form, attribute);
    lines.push_back("Calcpack: " + QuotedName(group) + ": group of " +
                    std::to_string(variables.size()) + " strings in folder " + folder + ", " +
                    std::to_string(file.size()) + " bytes");
    WriteFileInPlace(group, file, [&] { say(lines); });
  } catch (const PackRefusal&) {
    const int saved = errno;
    for (const std::string& path : written) Sys.Unlink(path.c_str());
    errno = saved;
    throw;
  }
}

// Standard output written and flushed: a line saying that a file was written
// must have been said before the file is put in place, or the file is not.
void CheckSaid(std::ostream& out, const std::string& outPath) {
  errno = 0;
  out.flush();
  if (out) return;
  // The stream keeps no errno: the failed write beneath it set it last.
  // RunCalcpack reports the write error from it, then this refusal.
  if (errno == 0) errno = EIO;
  Refuse(QuotedName(outPath) + " was not replaced, as the line saying it was written could not be");
}

// Sends the file the run has written; a failed send ends the run with its
// own status, as the files stay written.
void SendWritten(const std::string& path, CalcForm form, const CalcpackCommand& options,
                 std::ostream& out) {
  const char* model = form == CalcForm::Ti89       ? "TI89"
                      : form == CalcForm::Ti92Plus ? "TI92+"
                                                   : "V200";
  try {
    SendFiles({path}, options.Cable, model, out);
  } catch (PackRefusal& refusal) {
    refusal.ExitCode = WrittenNotSentStatus;
    throw;
  }
}

void Pack(const std::string& inPath, const std::string& outPath, const std::string& folder,
          const CalcpackCommand& options, std::ostream& out, std::ostream& err) {
  CalcForm form = FormForPath(outPath);
  DerivedName name = options.Variable.empty()
                         ? VariableNameFor(outPath)
                         : DerivedName{options.Variable, CalcNameOf(options.Variable)};
  CheckVariableName(name, outPath);
  CheckFolderName(folder);
  if (options.Send) LoadSender();

  const std::size_t limit = options.Split ? MaxSplitTextFileLength : MaxTextFileLength;
  Bytes input = ReadObjectFile(inPath, limit);
  const std::string in = ShownPath(inPath);
  CheckStringObject(input, in, limit);
  TextCharset charset = ResolveCharset(input, options.Charset);
  // Under --strict a near form is refused as "?" is.
  ConvertedObject converted = ConvertObject(input, charset, in, !options.Strict);
  const bool split = options.Split && converted.Object.size() > MaxObjectLength;
  if (!split) CheckObjectLength(converted.Object.size(), input.size(), in);
  std::vector<std::string> warnings = MissingCharLines(converted.Missing, input, in);
  if (options.Strict && !converted.Missing.empty()) {
    for (const std::string& line : warnings) err << OnOneLine(line) << "\n";
    const std::size_t n = converted.Missing.size();
    Refuse(in + ": " + std::to_string(n) + (n == 1 ? " character is" : " characters are") +
           " not in the calculator's character set; nothing written (--strict)");
  }

  // Once the bytes are on the disk, so that a run refused on the way prints
  // only why; before the rename, so that no file is put in place that the
  // run could not say it wrote.
  const Saying say = [&](std::vector<std::string>& done) {
    done.back() += std::string(", text read as ") + std::string(CharsetDescription(charset));
    const std::string nearForms = NearFormLine(converted.NearForms);
    if (!nearForms.empty()) err << OnOneLine(nearForms) << "\n";
    for (const std::string& line : warnings) err << OnOneLine(line) << "\n";
    if (name.Name != name.Base)
      err << OnOneLine("Calcpack: variable name \"" + name.Name + "\" used for \"" + name.Base +
                       "\"")
          << "\n";
    for (const std::string& line : done) out << OnOneLine(line) << "\n";
    CheckSaid(out, outPath);
  };
  const std::uint8_t attribute = options.Archive ? ArchivedAttribute : 0;
  if (split) {
    WriteParts(SplitObject(converted.Object, in), outPath, folder, name.Name, form, attribute, say);
    if (options.Send) SendWritten(GroupPathFor(outPath), form, options, out);
  } else {
    Bytes file = BuildVarFile(converted.Object, folder, name.Name, form, attribute);
    std::vector<std::string> done{"Calcpack: " + QuotedName(outPath) + ": string \"" + name.Name +
                                  "\" in folder " + folder + ", " + std::to_string(file.size()) +
                                  " bytes"};
    WriteFileInPlace(outPath, file, [&] { say(done); });
    if (options.Send) SendWritten(outPath, form, options, out);
  }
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
      case CalcpackAction::Send: SendFiles(words, command.Cable, command.Model, out); break;
      case CalcpackAction::Pack: Pack(words[0], words[1], words[2], command, out, err); break;
    }
  } catch (const PackRefusal& refusal) {
    if (refusal.ExitCode == 2) {
      if (!refusal.Message.empty()) err << "Calcpack: " << OnOneLine(refusal.Message) << "\n";
      err << TryHelpText("Calcpack") << "\n";
      return 2;
    }
    // What was printed before the refusal (a shown file) is still checked.
    const int code = CheckedOutput(refusal.ExitCode, out, err);
    err << "Calcpack: " << OnOneLine(refusal.Message) << "\n";
    return code;
  }
  return CheckedOutput(0, out, err);
}
