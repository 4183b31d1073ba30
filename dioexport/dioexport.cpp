#include "dioexport/dioexport.h"

#include "calcformat/stringobject.h"
#include "calcformat/utf8.h"
#include "calctext/calctext.h"
#include "calctext/handoff.h"
#include "calctext/packoptions.h"
#include "cmdline/quoting.h"
#include "cmdline/texts.h"
#include "dioexport/arguments.h"
#include "dioexport/export.h"
#include "dioexport/records.h"
#include "platform/base/runtime.h"
#include "platform/console/video.h"
#include "platform/dosfs/files.h"
#include "platform/start/process.h"
#include "textui/chooser.h"
#include "textui/screen.h"

namespace {

const Text Header(CalcHeader("francais", "english"));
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

std::string HostNamePart(const std::string& path) {
  std::string name = path.substr(path.rfind('/') + 1);
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

namespace {

// NAME.dat in two parts, each piece written as it is produced: the opening
// byte and the header, then the entries and the closing bytes.
void WriteExportHead(CalcTextOut output) {
  WriteByte(output, CalcOpeningByte);
  WritePiece(output, Header);
}

void WriteExportBody(const Dictionary& dict, CalcTextOut output) {
  ExportEntries(dict, output);
  WriteByte(output, CalcClosingByte);
  WriteByte(output, CalcTypeByte, Repeat(2));
}

// The script form: the dictionary is read whole before anything is made, so
// a wrong path leaves nothing behind; the text is built in memory and written
// in one request.
void ExportNamedDictionary(Dictionary dict, const DioexportRequest& request) {
  dict.File = FileOpenHost(request.DictionaryPath, FileAccess::ReadOnly);
  const std::string whole = FileReadWhole(dict.File);
  FileClose(dict.File);
  dict.Whole = &whole;
  // The output is named after the dictionary, in the working folder.
  CalcTextTarget target;
  target.Given = HostNamePart(request.DictionaryPath);
  target.Packing = request.Packing;
  CheckOutputName(target.Given, target.Packing);
  WriteAndHandOff(target, [&](CalcTextOut text) {
    WriteExportHead(text);
    WriteExportBody(dict, text);
  });
}

}  // namespace

ProgramRun DioexportTakeCommandLine(const CommandLine& line) {
  const std::vector<std::string>& operands = line.Operands;
  if (operands.size() < 2)
    EndWithUsage(MissingOperandsText(operands, {"HEADER-OFFSET", "RECORD-SIZE"}));
  if (operands.size() > 3) EndWithUsage("extra operand " + QuotedName(operands[3]));
  const std::string forms =
      "decimal (40) or $ hexadecimal ($28), with an optional sign, within 32 bits";
  const char* roles[] = {"the header offset (first argument)", "the record size (second argument)"};
  for (std::size_t i = 0; i < 2; ++i)
    if (!ArgumentNumber(Text(operands[i])))
      EndWithUsage(std::string(roles[i]) + " '" + operands[i] + "' is not a number in " + forms);
  // A record size below 1 would read the same bytes for ever (0) or walk
  // backwards through the file.
  if (*ArgumentNumber(Text(operands[1])) < 1) {
    ErrorWrite("dioexport: the record size (second argument) must be a number of at least 1\n");
    EndProgram(1);
  }
  // The command tail holds the two numbers only; the dictionary's path stays
  // one word whatever it holds.
  SetCommandTail({operands[0], operands[1]});
  DioexportRequest request;
  const std::vector<Text> words = TailWords(CommandTail());
  request.HeaderOffset = *ArgumentNumber(words[0]);
  request.RecordSize = *ArgumentNumber(words[1]);
  request.DictionaryPath = operands.size() == 3 ? operands[2] : std::string();
  // Records are read by place, and the dictionary's name names the output.
  if (request.DictionaryPath == "-")
    EndWithUsage("the dictionary cannot be standard input: its records are read by place");
  request.Packing = TakePackOptions(line, request.DictionaryPath.empty());
  return {operands.size() == 3, [request] { DioexportMain(request); }};
}

void DioexportMain(const DioexportRequest& request) {
  Dictionary dict;
  dict.HeaderOffset = request.HeaderOffset;
  dict.RecordSize = request.RecordSize;
  if (RunsWithoutScreen()) {
    ExportNamedDictionary(dict, request);
    EndProgram(0);
  }

  ClearScreen();
  CurrentFrame = DoubleFrame;
  Text chosen = ChooseFile(Mask);
  if (chosen.empty()) return;
  Text name = NamePart(chosen);

  // The file the user picked, where it was picked; it is only read. Opened
  // first, so that a dictionary that cannot be read costs no file.
  dict.File = FileOpen(chosen, FileAccess::ReadOnly);
  CalcTextTarget target;
  target.Typed = name;
  // The dictionary is closed once its last record is written, before
  // NAME.dat is.
  WriteAndHandOff(target, [&](CalcTextOut output) {
    WriteExportHead(output);
    WriteExportBody(dict, output);
    FileClose(dict.File);
  });
}
