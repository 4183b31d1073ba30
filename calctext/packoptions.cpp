#include "calctext/packoptions.h"

#include <iterator>

#include "calctext/cables.h"
#include "calctext/hostcalcname.h"
#include "cmdline/quoting.h"
#include "platform/base/runtime.h"
#include "platform/dosfs/files.h"

namespace {

// A plain array: the programs' descriptions, built at start-up in files of
// their own, take these before this file's objects may have been made.
constexpr OptionSpec PackOptionSpecs[] = {
    {"split", 0, false}, {"archive", 0, false}, {"text", 0, false}, {"variable", 0, true},
    {"folder", 0, true}, {"model", 0, true},    {"send", 0, false}, {"cable", 0, true}};

}  // namespace

std::vector<OptionSpec> WithPackOptions(std::vector<OptionSpec> own) {
  own.insert(own.end(), std::begin(PackOptionSpecs), std::end(PackOptionSpecs));
  return own;
}

PackOptions TakePackOptions(const CommandLine& line, bool withScreen) {
  PackOptions options;
  for (const OptionSpec& spec : PackOptionSpecs)
    if (withScreen && HasOption(line, spec.Long))
      EndWithUsage(std::string("--") + spec.Long +
                   " goes with the files named on the command line; the screen form packs as "
                   "NAME.89s in folder main");
  options.Split = HasOption(line, "split");
  options.Archive = HasOption(line, "archive");
  if (HasOption(line, "variable")) {
    options.Variable = OptionValue(line, "variable");
    if (options.Variable.empty()) EndWithUsage("the variable name of --variable is empty");
  }
  if (HasOption(line, "folder")) {
    const std::string given = OptionValue(line, "folder");
    options.Folder = CalcNameOf(given);
    const std::string fault = CalcFolderFault(options.Folder);
    if (!fault.empty())
      EndWithUsage("the calculator folder name '" + options.Folder + "' made of --folder='" +
                   given + "' " + fault);
  }
  if (HasOption(line, "model")) {
    const std::string model = OptionValue(line, "model");
    const std::string_view extension = ModelExtension(model);
    if (extension.empty())
      EndWithUsage("invalid model '" + model + "'; it is ti89, ti92plus or v200");
    options.Extension = extension;
  }
  // Calcpack writes a text variable for an OUT ending in .89t, .9xt or .v2t.
  options.Text = HasOption(line, "text");
  if (options.Text) options.Extension.back() = 't';
  options.Send = HasOption(line, "send");
  if (HasOption(line, "cable")) {
    options.Cable = OptionValue(line, "cable");
    if (CableNamed(options.Cable) == nullptr)
      EndWithUsage("invalid cable '" + options.Cable + "'; it is " + CableWordList());
    if (!options.Send) EndWithUsage("--cable goes with --send");
  }
  return options;
}

void CheckOutputName(const std::string& name, const PackOptions& options) {
  const std::size_t slash = name.rfind('/');
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  if (last.empty())
    EndWithUsage("the output name " + QuotedName(name) + " ends in '/'; it names no file");
  if (slash != std::string::npos) {
    const std::string folder = slash == 0 ? "/" : name.substr(0, slash);
    if (!FolderExistsHost(folder))
      EndWithUsage("the folder " + QuotedName(folder) + " of the output name " + QuotedName(name) +
                   " is not there");
  }
  const std::string& raw = options.Variable.empty() ? last : options.Variable;
  const std::string variable = CalcNameOf(raw);
  const std::string fault = CalcNameFault(variable);
  if (fault.empty()) return;
  const std::string from = options.Variable.empty() ? "the output name " + QuotedName(name)
                                                    : "--variable='" + options.Variable + "'";
  EndWithUsage("the calculator variable name '" + variable + "' made of " + from + " " + fault);
}

std::vector<std::string> PackOptionWords(const PackOptions& options) {
  std::vector<std::string> words;
  if (options.Split) words.push_back("--split");
  if (options.Archive) words.push_back("--archive");
  if (!options.Variable.empty()) words.push_back("--variable=" + options.Variable);
  if (!options.Charset.empty()) words.push_back("--charset=" + options.Charset);
  if (options.Strict) words.push_back("--strict");
  if (options.QuietChars) words.push_back("--quiet-chars");
  if (options.Send) words.push_back("--send");
  if (!options.Cable.empty()) words.push_back("--cable=" + options.Cable);
  return words;
}
