#include "calcpack/names.h"

#include <cstddef>

#include "calcpack/refusal.h"
#include "calctext/hostcalcname.h"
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

namespace {

// The forms and kinds of variable file OUT may name, by extension.
struct OutExtension {
  std::string_view Extension;
  CalcForm Form;
  VariableKind Kind;
};
constexpr OutExtension OutExtensions[] = {
    {".89s", CalcForm::Ti89, VariableKind::String},
    {".9xs", CalcForm::Ti92Plus, VariableKind::String},
    {".v2s", CalcForm::Voyage200, VariableKind::String},
    {".89t", CalcForm::Ti89, VariableKind::Text},
    {".9xt", CalcForm::Ti92Plus, VariableKind::Text},
    {".v2t", CalcForm::Voyage200, VariableKind::Text},
};

const OutExtension& OutExtensionOf(std::string_view outPath) {
  const std::string ext = LowerAscii(FileExtension(outPath));
  for (const OutExtension& known : OutExtensions)
    if (ext == known.Extension) return known;
  Refuse(QuotedName(outPath) +
         ": the variable file must end in .89s (TI-89), .9xs (TI-92 Plus) or .v2s (Voyage 200) "
         "for a string, or .89t, .9xt or .v2t for a text");
}

}  // namespace

CalcForm FormForPath(std::string_view outPath) { return OutExtensionOf(outPath).Form; }

VariableKind KindForPath(std::string_view outPath) { return OutExtensionOf(outPath).Kind; }

void CheckVariableName(const DerivedName& derived, std::string_view outPath) {
  std::string fault = CalcNameFault(derived.Name);
  if (fault.empty()) return;
  std::string what = derived.Name == derived.Base ? "the variable name \"" + derived.Name + "\""
                                                  : "the variable name \"" + derived.Name +
                                                        "\" made of \"" + derived.Base + "\"";
  Refuse(QuotedName(outPath) + ": " + what + " " + fault);
}

std::string FolderNameFor(std::string_view given) {
  const std::string folder = CalcNameOf(given);
  const std::string fault = CalcFolderFault(folder);
  if (fault.empty()) return folder;
  Refuse("the folder name \"" + folder + "\"" +
         (folder == given ? "" : " made of \"" + std::string(given) + "\"") + " " + fault);
}
