#include "pairlists/arguments.h"

#include <cstdlib>

#include "platform/runtime.h"

namespace {

PairlistsRequest Request;

char SeparatorNamed(const std::string& word) {
  const struct {
    const char* Name;
    char Byte;
  } names[] = {{"tab", '\t'}, {"comma", ','}, {"semicolon", ';'}, {"pipe", '|'}, {"space", ' '}};
  for (const auto& n : names)
    if (word == n.Name) return n.Byte;
  EndWithUsage("invalid separator '" + word + "'; it is tab, comma, semicolon, pipe or space");
}

std::string WithoutEndBlanks(const std::string& s) {
  const std::size_t first = s.find_first_not_of(" \t");
  return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// "H,T": two column numbers from 1, or two field names of a package's note
// types.
void TakeColumns(const std::string& word, TableOptions& reading, PackageChoice& package) {
  std::size_t comma = word.find(',');
  if (comma != std::string::npos && word.find(',', comma + 1) == std::string::npos &&
      word.find_first_not_of("0123456789,") != std::string::npos) {
    package.HeadField = WithoutEndBlanks(word.substr(0, comma));
    package.TranslationField = WithoutEndBlanks(word.substr(comma + 1));
    if (!package.HeadField.empty() && !package.TranslationField.empty()) return;
  }
  auto number = [&](const std::string& digits) {
    if (digits.empty() || digits.size() > 6 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      return 0;
    return std::atoi(digits.c_str());
  };
  int head = comma == std::string::npos ? 0 : number(word.substr(0, comma));
  int translation = comma == std::string::npos ? 0 : number(word.substr(comma + 1));
  if (head < 1 || translation < 1)
    EndWithUsage("invalid columns '" + word +
                 "'; they are two numbers from 1, as --columns=1,2, or two field names");
  reading.HeadColumn = package.HeadColumn = head;
  reading.TranslationColumn = package.TranslationColumn = translation;
}

// "HEAD,TRANSLATION": two names that the calculator text can hold in its
// header. Blanks around a name are dropped, as a table's languages line
// drops them, so that the header reads back as the same two names.
void TakeLanguages(const std::string& word, std::string& head, std::string& translation) {
  std::size_t comma = word.find(',');
  if (comma != std::string::npos) {
    head = WithoutEndBlanks(word.substr(0, comma));
    translation = WithoutEndBlanks(word.substr(comma + 1));
  }
  if (comma == std::string::npos || head.empty() || translation.empty() ||
      word.find(',', comma + 1) != std::string::npos)
    EndWithUsage("invalid languages '" + word +
                 "'; they are two names, as --languages=Deutsch,English");
  if (word.find_first_of("\\|:") != std::string::npos)
    EndWithUsage("invalid languages '" + word + "'; a language name holds no '\\', '|' or ':'");
  // "T89:", the names and "\" in the 255 characters of a header.
  if (head.size() + translation.size() > 250)
    EndWithUsage("invalid languages: the two names pass 250 bytes");
}

// An output name as given, a name or a path, refused before anything is
// made when Calcpack would refuse the variable named after it.
void TakeName(const std::string& name) {
  if (name.empty()) EndWithUsage("the output name is empty");
  CheckOutputName(name, Request.Packing);
  Request.Name = name;
}

}  // namespace

const PairlistsRequest& PairlistsRequested() { return Request; }

bool PairlistsCheckArguments(const CommandLine& line) {
  Request = PairlistsRequest();
  Request.Table = HasOption(line, "table");
  if (!Request.Table)
    for (const char* tableOnly : {"separator", "columns", "deck", "list", "html"})
      if (HasOption(line, tableOnly))
        EndWithUsage(std::string("--") + tableOnly + " is an option of --table");
  if (HasOption(line, "separator"))
    Request.Reading.Separator = SeparatorNamed(OptionValue(line, "separator"));
  if (HasOption(line, "columns"))
    TakeColumns(OptionValue(line, "columns"), Request.Reading, Request.Package);
  for (const GivenOption& option : line.Options)
    if (option.Long == "deck") {
      if (option.Value.empty()) EndWithUsage("the deck name is empty");
      Request.Package.Decks.push_back(option.Value);
    }
  Request.List = HasOption(line, "list");
  Request.Reading.Html = HasOption(line, "html");
  if (HasOption(line, "languages")) {
    TakeLanguages(OptionValue(line, "languages"), Request.HeadLanguage,
                  Request.TranslationLanguage);
    Request.Reading.HeadLanguage = Request.HeadLanguage;
    Request.Reading.TranslationLanguage = Request.TranslationLanguage;
    Request.Package.HeadLanguage = Request.HeadLanguage;
    Request.Package.TranslationLanguage = Request.TranslationLanguage;
  }

  // With a screen nothing is named; without one, the files and the name.
  const std::vector<std::string>& operands = line.Operands;
  Request.Packing = TakePackOptions(line, operands.empty());
  Request.Reading.Split = Request.Package.Split = Request.Packing.Split;
  const std::size_t wanted = Request.List ? 1 : Request.Table ? 2 : 3;
  if (operands.empty()) {
    if (Request.List) EndWithUsage("--list needs the package it lists");
    return false;
  }
  if (operands.size() < wanted) EndWithUsage("missing operand");
  if (operands.size() > wanted) EndWithUsage("extra operand '" + operands[wanted] + "'");
  Request.Heads = operands[0];
  if (Request.List) return true;
  if (!Request.Table) Request.Translations = operands[1];
  TakeName(operands.back());
  return true;
}
