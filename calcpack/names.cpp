#include "calcpack/names.h"

#include <cstddef>

#include "calcpack/refusal.h"
#include "calctext/calcname.h"
#include "cmdline/quoting.h"

namespace {

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The last part of a path, cut at its last dot: the base before it and the
// extension from the dot on (empty when the name has no dot).
struct FileNameParts {
  std::string_view Base, Extension;
};
FileNameParts SplitFileName(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) return {file, {}};
  return {file.substr(0, dot), file.substr(dot)};
}

}  // namespace

std::string_view FileExtension(std::string_view path) { return SplitFileName(path).Extension; }

DerivedName VariableNameFor(std::string_view outPath) {
  std::string_view base = SplitFileName(outPath).Base;
  return DerivedName{std::string(base), CalcNameOf(base)};
}

CalcForm FormForPath(std::string_view outPath) {
  std::string ext = LowerAscii(FileExtension(outPath));
  if (ext == ".89s") return CalcForm::Ti89;
  if (ext == ".9xs") return CalcForm::Ti92Plus;
  if (ext == ".v2s") return CalcForm::Voyage200;
  Refuse(QuotedName(outPath) +
         ": the variable file must end in .89s (TI-89), .9xs (TI-92 Plus) or .v2s (Voyage 200)");
}

void CheckVariableName(const DerivedName& derived, std::string_view outPath) {
  std::string fault = CalcNameFault(derived.Name);
  if (fault.empty()) return;
  std::string what = derived.Name == derived.Base ? "the variable name \"" + derived.Name + "\""
                                                  : "the variable name \"" + derived.Name +
                                                        "\" made of \"" + derived.Base + "\"";
  Refuse(QuotedName(outPath) + ": " + what + " " + fault);
}

void CheckFolderName(std::string_view folder) {
  const std::string fault = CalcFolderFault(folder);
  if (!fault.empty()) Refuse("the folder name \"" + std::string(folder) + "\" " + fault);
}
