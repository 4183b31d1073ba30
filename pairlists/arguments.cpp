#include "pairlists/arguments.h"

#include <cstdlib>

#include "cmdline/quoting.h"
#include "cmdline/texts.h"
#include "pairlists/filekind.h"
#include "pairlists/tableheader.h"
#include "platform/base/runtime.h"
#include "platform/base/wholeinput.h"

namespace {

// A separator named by its word (tab, comma, semicolon, pipe, space), or any
// other string as itself; never one holding a line end, which ends a row.
std::string SeparatorGiven(const std::string& word, const char* option) {
  if (word.empty()) EndWithUsage(std::string("the ") + option + " is empty");
  if (word.find_first_of("\r\n") != std::string::npos)
    EndWithUsage(std::string("the ") + option + " holds a line end");
  const std::string named = SeparatorNamed(word);
  return named.empty() ? word : named;
}

// Between rows: a line end (newline), a semicolon, or any string as itself.
std::string RowSeparatorGiven(const std::string& word) {
  if (word == "newline") return {};
  if (word == "semicolon") return ";";
  if (word.empty()) EndWithUsage("the row separator is empty");
  return word;
}

// The set the lists or the table are read in.
CalcCharset CharsetGiven(const std::string& word) {
  const CharsetWord* named = CharsetNamed(word);
  if (named == nullptr) EndWithUsage(CharsetRefusal(word));
  return named->Set;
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
  if (const std::string problem = LanguagesProblem(head, translation); !problem.empty())
    EndWithUsage("invalid languages '" + word + "': " + problem);
}

// An output name as given, a name or a path, refused before anything is
// made when Calcpack would refuse the variable named after it.
void TakeName(const std::string& name, PairlistsRequest& request) {
  if (name.empty()) EndWithUsage("the output name is empty");
  CheckOutputName(name, request.Packing);
  request.Name = name;
}

// The refusal of a line short of operands. Two word lists and a name are
// the form without --table: where its first file is a package or reads as a
// table, the line it was meant as is the way out.
[[noreturn]] void RefuseMissingOperands(const std::vector<std::string>& operands, bool table) {
  if (table) EndWithUsage(MissingOperandsText(operands, {"FILE", "NAME"}));
  std::string problem = MissingOperandsText(operands, {"HEADS", "TRANSLATIONS", "NAME"});
  const std::string& first = operands[0];
  const std::string start = RegularFileStart(first, 4096);
  const char* kind = KindOfFile(start) == FileKind::Package ? "a package"
                     : StartsLikeATable(start)              ? "a table"
                                                            : nullptr;
  if (kind)
    problem += "; " + QuotedName(first) + " is " + kind +
               ", which --table reads: pairlists --table " + QuotedName(first) + " " +
               (operands.size() > 1 ? QuotedName(operands[1]) : "NAME");
  EndWithUsage(problem);
}

}  // namespace

PairlistsTaken PairlistsTakeArguments(const CommandLine& line) {
  PairlistsTaken taken;
  PairlistsRequest& request = taken.Request;
  request.Table = HasOption(line, "table");
  if (!request.Table)
    for (const char* tableOnly :
         {"separator", "row-separator", "columns", "header", "deck", "list", "html"})
      if (HasOption(line, tableOnly))
        EndWithUsage(std::string("--") + tableOnly + " is an option of --table");
  if (HasOption(line, "separator"))
    request.Reading.Separator = SeparatorGiven(OptionValue(line, "separator"), "separator");
  if (HasOption(line, "row-separator"))
    request.Reading.RowSeparator = RowSeparatorGiven(OptionValue(line, "row-separator"));
  if (!request.Reading.RowSeparator.empty() &&
      request.Reading.RowSeparator == request.Reading.Separator)
    EndWithUsage("the separator and the row separator are the same");
  request.Reading.Header = HasOption(line, "header");
  if (HasOption(line, "charset")) {
    request.Reading.Charset = CharsetGiven(OptionValue(line, "charset"));
    request.CharsetGiven = true;
  }
  if (HasOption(line, "columns"))
    TakeColumns(OptionValue(line, "columns"), request.Reading, request.Package);
  for (const GivenOption& option : line.Options)
    if (option.Long == "deck") {
      if (option.Value.empty()) EndWithUsage("the deck name is empty");
      request.Package.Decks.push_back(option.Value);
    }
  request.List = HasOption(line, "list");
  request.Reading.Html = HasOption(line, "html");
  if (HasOption(line, "languages")) {
    TakeLanguages(OptionValue(line, "languages"), request.HeadLanguage,
                  request.TranslationLanguage);
    request.Reading.HeadLanguage = request.HeadLanguage;
    request.Reading.TranslationLanguage = request.TranslationLanguage;
    request.Package.HeadLanguage = request.HeadLanguage;
    request.Package.TranslationLanguage = request.TranslationLanguage;
  }

  // With a screen nothing is named; without one, the files and the name.
  const std::vector<std::string>& operands = line.Operands;
  request.Packing = TakePackOptions(line, operands.empty());
  request.Reading.Split = request.Package.Split = request.Packing.Split;
  request.Reading.Text = request.Package.Text = request.Packing.Text;
  if (HasOption(line, "strict")) {
    if (operands.empty())
      EndWithUsage(
          "--strict goes with the files named on the command line; the screen form "
          "packs as NAME.89s in folder main");
    request.Reading.Strict = request.Package.Strict = request.Packing.Strict = true;
  }
  // Without a screen the characters the calculator lacks are said here, by
  // the note or line that holds them.
  request.Reading.SayChars = request.Package.SayChars = !operands.empty();
  const std::size_t wanted = request.List ? 1 : request.Table ? 2 : 3;
  if (operands.empty()) {
    if (request.List) EndWithUsage("--list needs the package it lists");
    return taken;
  }
  if (operands.size() < wanted) RefuseMissingOperands(operands, request.Table);
  if (operands.size() > wanted) EndWithUsage("extra operand " + QuotedName(operands[wanted]));
  taken.WithoutScreen = true;
  request.Heads = operands[0];
  if (request.List) return taken;
  if (!request.Table) request.Translations = operands[1];
  if (!request.Table && request.Heads == "-" && request.Translations == "-")
    EndWithUsage("only one of the two lists can be standard input");
  TakeName(operands.back(), request);
  return taken;
}
