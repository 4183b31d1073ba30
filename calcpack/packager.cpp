#include "calcpack/packager.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <ostream>

#include "calcpack/charset.h"
#include "calcpack/commandline.h"
#include "calcpack/groupfile.h"
#include "calcpack/groupreader.h"
#include "calcpack/names.h"
#include "calcpack/objectfile.h"
#include "calcpack/outfile.h"
#include "calcpack/outlock.h"
#include "calcpack/refusal.h"
#include "calcpack/send.h"
#include "calcpack/setfile.h"
#include "calcpack/show.h"
#include "calcpack/split.h"
#include "calcpack/textlines.h"
#include "calcpack/textvar.h"
#include "calcpack/varfile.h"
#include "calctext/hostcalcname.h"
#include "calctext/packoptions.h"
#include "cmdline/quoting.h"
#include "cmdline/texts.h"
#include "platform/base/runtime.h"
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

// The parts of the set that the group file at group names beyond the first
// `kept` (OUTk.89s for k > kept) and that are there: what a set of fewer
// parts leaves behind. A group file that is not there or cannot be read
// names none.
std::vector<std::string> StaleParts(const std::string& group, const OutParts& out,
                                    std::size_t kept) {
  std::vector<std::string> stale;
  struct stat st;
  if (Sys.Lstat(group.c_str(), &st) != 0) {
    if (errno == ENOENT) return stale;
    Refuse("cannot read " + group + ": " + std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) return stale;
  std::size_t named = 0;
  try {
    named = ReadGroupFile(group).size();
  } catch (const PackRefusal& refusal) {
    // A file that could not be read is a fault to report before anything
    // changes; one that is no group file of ours names no parts.
    if (refusal.Message.starts_with("cannot open ") || refusal.Message.starts_with("cannot read "))
      throw;
    return stale;
  }
  for (std::size_t k = kept + 1; k <= named; ++k) {
    const std::string path = out.Stem + std::to_string(k) + out.Extension;
    if (Sys.Lstat(path.c_str(), &st) == 0) {
      if (S_ISREG(st.st_mode)) stale.push_back(path);
    } else if (errno != ENOENT) {
      Refuse("cannot read " + QuotedName(path) + ": " + std::strerror(errno));
    }
  }
  return stale;
}

// The variables' type, and the word the lines saying what was written use.
struct WrittenKind {
  std::uint8_t Type;
  std::string Word;
};

// Writes the parts as OUT1.89s ... OUTn.89s and the group file holding them
// all, as one set: the old set stays whole until the new one is, and the
// old set's parts beyond the new one's go. The lines that say what was
// written go to say before the first rename; a file that could not be
// removed afterwards is named on err.
void WriteParts(const std::vector<Bytes>& parts, const std::string& outPath,
                const std::string& folder, const std::string& stem, CalcForm form,
                std::uint8_t attribute, const WrittenKind& kind, const Saying& say,
                std::ostream& err) {
  const OutParts out = SplitOutPath(outPath);
  std::vector<GroupVariable> variables;
  std::vector<SetFile> files;
  std::vector<std::string> lines;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const std::string path = out.Stem + std::to_string(k + 1) + out.Extension;
    GroupVariable v{CalcPartName(stem, k + 1), parts[k], kind.Type};
    Bytes file = BuildVarFile(v.Object, folder, v.Name, form, attribute, kind.Type);
    lines.push_back("Calcpack: " + QuotedName(path) + ": " + kind.Word + " \"" + v.Name +
                    "\" in folder " + folder + ", " + std::to_string(file.size()) + " bytes");
    files.push_back({path, std::move(file)});
    variables.push_back(std::move(v));
  }
  const std::string group = GroupPathFor(outPath);
  Bytes file = BuildGroupFile(variables, folder, form, attribute);
  lines.push_back("Calcpack: " + QuotedName(group) + ": group of " +
                  std::to_string(variables.size()) + " " + kind.Word + "s in folder " + folder +
                  ", " + std::to_string(file.size()) + " bytes");
  files.push_back({group, std::move(file)});
  for (const std::string& line :
       WriteSetInPlace(files, StaleParts(group, out, parts.size()), [&] { say(lines); }))
    err << OnOneLine("Calcpack: " + line) << "\n";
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

void Pack(const std::string& inPath, const std::string& outPath, const std::string& givenFolder,
          const CalcpackCommand& options, std::ostream& out, std::ostream& err) {
  // The whole run: no other run of ours writes in the folder meanwhile.
  OutputLock lock(outPath);
  CalcForm form = FormForPath(outPath);
  const bool text = KindForPath(outPath) == VariableKind::Text;
  const WrittenKind kind =
      text ? WrittenKind{TextTypeId, "text"} : WrittenKind{StringTypeId, "string"};
  DerivedName name = options.Variable.empty()
                         ? VariableNameFor(outPath)
                         : DerivedName{options.Variable, CalcNameOf(options.Variable)};
  CheckVariableName(name, outPath);
  const std::string folder = FolderNameFor(givenFolder);
  if (options.Send) LoadSender();

  const std::size_t limit = options.Split ? MaxSplitTextFileLength : MaxTextFileLength;
  Bytes input = ReadObjectFile(inPath, limit);
  const std::string in = ShownPath(inPath);
  CheckStringObject(input, in, limit);
  CalcCharset charset = ResolveCharset(input, options.Charset);
  // Under --strict a near form is refused as "?" is.
  ConvertedObject converted = ConvertObject(input, charset, in, !options.Strict);
  // A text's lines are made of the converted string, so that its characters
  // and their warnings are a string's.
  const std::vector<std::string> lines =
      text ? WordListLines(converted.Object, in) : std::vector<std::string>();
  const std::size_t length = text ? TextObjectLength(lines) : converted.Object.size();
  const bool split = options.Split && length > MaxObjectLength;
  if (!split && text) CheckTextLength(length, in);
  if (!split && !text) CheckObjectLength(length, input.size(), in);
  std::vector<std::string> warnings;
  if (!options.QuietChars) warnings = MissingCharLines(converted.Missing, input, in);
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
    const std::string nearForms = options.QuietChars ? "" : NearFormLine(converted.NearForms);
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
    WriteParts(text ? SplitTextLines(lines, in) : SplitObject(converted.Object, in), outPath,
               folder, name.Name, form, attribute, kind, say, err);
    if (options.Send) SendWritten(GroupPathFor(outPath), form, options, out);
  } else {
    Bytes file = BuildVarFile(text ? BuildTextObject(lines) : converted.Object, folder, name.Name,
                              form, attribute, kind.Type);
    std::vector<std::string> done{"Calcpack: " + QuotedName(outPath) + ": " + kind.Word + " \"" +
                                  name.Name + "\" in folder " + folder + ", " +
                                  std::to_string(file.size()) + " bytes"};
    WriteFileInPlace(outPath, file, [&] { say(done); });
    if (options.Send) SendWritten(outPath, form, options, out);
  }
}

}  // namespace

int RunCalcpack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // A file-size limit must show as a failed write, which removes the
  // temporary file, not as the signal that would end the process.
  SignalDisposition(SIGXFSZ, SIG_IGN);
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
