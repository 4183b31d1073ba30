#include "dioexport/dioexport.h"

#include "calctext/calctext.h"
#include "calctext/packager.h"
#include "dioexport/arguments.h"
#include "dioexport/export.h"
#include "dioexport/records.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/runtime.h"
#include "platform/video.h"
#include "textui/chooser.h"
#include "textui/screen.h"

namespace {

const Text Header("T89:francais\\english");
const Text Mask("*.dio");

}  // namespace

Text NamePart(const Text& path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (path[i] == '\\' || path[i] == ':') start = i + 1;
  Text name;
  for (std::size_t i = start; i < path.size() && path[i] != '.' && name.size() < 8; ++i)
    name.Append(path[i]);
  return name;
}

void DioexportCheckArguments() {
  std::vector<Text> words = TailWords(CommandTail());
  const std::string forms =
      "decimal (40) or $ hexadecimal ($28), with an optional sign, within 32 bits";
  if (words.size() != 2)
    EndWithUsage("needs two arguments, the header offset and the record size, each a number in " +
                 forms + "; got " + std::to_string(words.size()));
  const char* roles[] = {"the header offset (first argument)", "the record size (second argument)"};
  for (std::size_t i = 0; i < 2; ++i)
    if (!ArgumentNumber(words[i]))
      EndWithUsage(std::string(roles[i]) + " '" + Cp437ToUtf8(words[i].Str()) +
                   "' is not a number in " + forms);
}

void DioexportMain() {
  ClearScreen();
  std::vector<Text> words = TailWords(CommandTail());

  // A record size below 1 would read the same bytes for ever (0) or walk
  // backwards through the file; refuse it before anything is shown.
  Dictionary dict;
  dict.HeaderOffset = *ArgumentNumber(words[0]);
  dict.RecordSize = *ArgumentNumber(words[1]);
  if (dict.RecordSize < 1) {
    ConsoleWrite("The record size (second argument) must be a number of at least 1.\n");
    EndProgram(1);
  }

  CurrentFrame = DoubleFrame;
  Text chosen = ChooseFile(Mask);
  if (chosen.empty()) return;
  Text name = NamePart(chosen);

  FileHandle output = FileCreate(CalcTextName(name));
  WriteByte(output, CalcOpeningByte);
  WritePiece(output, Header);
  // The file the user picked, where it was picked; it is only read.
  dict.File = FileOpen(chosen, FileAccess::ReadOnly);

  ExportEntries(dict, output);

  WriteByte(output, CalcClosingByte);
  WriteByte(output, CalcTypeByte);
  FileClose(dict.File);
  FileClose(output);
  RunPackager(name);
}
