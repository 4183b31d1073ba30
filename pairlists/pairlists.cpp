#include "pairlists/pairlists.h"

#include <string>

#include "calctext/calctext.h"
#include "calctext/packager.h"
#include "pairlists/arguments.h"
#include "pairlists/cardtable.h"
#include "pairlists/filekind.h"
#include "pairlists/linereader.h"
#include "pairlists/packagecards.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "platform/video.h"
#include "textui/chooser.h"
#include "textui/lineinput.h"
#include "textui/screen.h"

namespace {

const Text Prompt("Output filename (without extension) : ");
const Text AnyFile("*.*");

// Only the first file's end ends the pairing; a missing translation is empty.
void PairLines(LineReader& heads, LineReader& translations, CalcTextOut output) {
  while (!ReaderAtEnd(heads)) {
    Text head = ReaderLine(heads);
    Text translation = ReaderLine(translations);
    WriteEntryHead(output, head);
    WritePiece(output, translation);
  }
}

// The header of the two-list forms: the languages of --languages, as given.
Text ListsHeader() {
  const PairlistsRequest& request = PairlistsRequested();
  if (request.HeadLanguage.empty()) return Text("T89:Francais\\English");
  return Text("T89:" + request.HeadLanguage + "\\" + request.TranslationLanguage);
}

// Where the output goes: the name typed in the name box (a DOS name), or the
// name given on the command line (a host name, made exactly as given).
struct Output {
  Text Typed;
  std::string Given;
};

Output TypedOutput() {
  ClearScreen();
  return Output{LineInput(Prompt, Digits | Letters | NoSpace), {}};
}

FileHandle CreateOutput(const Output& output) {
  if (output.Given.empty()) return CreateCalcText(output.Typed);
  return FileCreateHostLocked(output.Given + ".dat");
}

void Package(const Output& output) {
  if (output.Given.empty()) RunPackager(output.Typed);
  else RunPackagerOnHost(output.Given, PairlistsRequested().Packing);
}

// NAME.dat as write makes it: in the screen form each piece written to the
// file as it is made; in the script form the whole text made in memory first,
// then the file created and written in one request.
template <typename Write>
void WriteCalcTextFile(const Output& output, Write write) {
  if (output.Given.empty()) {
    FileHandle file = CreateOutput(output);
    write(CalcTextOut(file));
    FileClose(file);
    return;
  }
  std::string text;
  write(CalcTextOut(text));
  FileHandle file = CreateOutput(output);
  FileWriteWhole(file, text);
  FileClose(file);
}

void PairTwoLists(LineReader& first, LineReader& second, const Output& output) {
  WriteCalcTextFile(output, [&](CalcTextOut out) {
    WriteOpeningAndHeader(out, ListsHeader());
    PairLines(first, second, out);
    WriteClosingAndType(out);
  });
  ReaderClose(first);
  ReaderClose(second);
  Package(output);
}

// The whole table in memory: the reader needs all of it at once. The screen
// form reads it as DOS would, 32 KiB a request; the script form in one.
std::string WholeFile(FileHandle file) {
  std::string bytes;
  unsigned char buffer[32768];
  for (std::uint16_t n; (n = FileRead(file, buffer, sizeof buffer)) > 0;)
    bytes.append(reinterpret_cast<const char*>(buffer), n);
  FileClose(file);
  return bytes;
}

std::string WholeHostFile(const std::string& path) {
  FileHandle file = FileOpenHost(path, FileAccess::ReadOnly);
  std::string bytes = FileReadWhole(file);
  FileClose(file);
  return bytes;
}

[[noreturn]] void RefuseFile(const std::string& fileName, const std::string& reason) {
  ErrorWrite("pairlists: " + fileName + ": " + reason + "\n");
  EndProgram(1);
}

// The cards of the file picked as a table: a package's, or a text table's.
CardDeck ReadCards(const std::string& bytes, const std::string& fileName) {
  const PairlistsRequest& request = PairlistsRequested();
  switch (KindOfFile(bytes)) {
    case FileKind::Package: {
      PackageContents contents;
      ReadPackageFile(bytes, fileName, contents);
      return PackageCards(contents, fileName, request.Package);
    }
    case FileKind::Table:
      if (!request.Package.Decks.empty() || !request.Package.HeadField.empty())
        RefuseFile(fileName,
                   std::string("a text table, which has no ") +
                       (request.Package.Decks.empty() ? "field names (its columns are numbers)"
                                                      : "decks"));
      return ReadCardTable(bytes, fileName, request.Reading);
    case FileKind::Other: break;
  }
  RefuseFile(fileName, "not a table, an Anki package or a Mnemosyne card set");
}

// A table of cards, read and checked whole before anything is written.
void WriteTable(const std::string& bytes, const std::string& fileName, const Output& output) {
  CardDeck deck = ReadCards(bytes, fileName);
  WriteCalcTextFile(output, [&](CalcTextOut out) {
    WriteOpeningAndHeader(out, Text(deck.Header));
    for (const Card& card : deck.Cards) WriteEntry(out, card.Head, card.Translation);
    WriteClosingAndType(out);
  });
  Package(output);
}

// --list: what a package holds, on standard output; nothing is written.
void ListPackage(const std::string& bytes, const std::string& fileName) {
  if (KindOfFile(bytes) != FileKind::Package)
    RefuseFile(fileName, "not an Anki package or a Mnemosyne card set, which --list lists");
  PackageContents contents;
  ReadPackageFile(bytes, fileName, contents);
  ConsoleWrite(PackageListing(contents));
}

}  // namespace

void PairlistsMain() {
  const PairlistsRequest& request = PairlistsRequested();
  if (RunsWithoutScreen()) {
    const Output output{{}, request.Name};
    if (request.List) {
      ListPackage(WholeHostFile(request.Heads), request.Heads);
    } else if (request.Table) {
      WriteTable(WholeHostFile(request.Heads), request.Heads, output);
    } else {
      LineReader first, second;
      ReaderOpenHost(first, request.Heads);
      ReaderOpenHost(second, request.Translations);
      PairTwoLists(first, second, output);
    }
    EndProgram(0);
  }

  ClearScreen();
  CurrentFrame = DoubleFrame;
  // Esc in a chooser ends the run by returning: the ordinary end needs no
  // unwinding.
  if (request.Table) {
    Text path = ChooseFile(AnyFile);
    if (path.empty()) return;
    Output output = TypedOutput();
    WriteTable(WholeFile(FileOpen(path, FileAccess::ReadOnly)), Cp437ToUtf8(path.Str()), output);
    return;
  }
  Text firstPath = ChooseFile(AnyFile);
  if (firstPath.empty()) return;
  Text secondPath = ChooseFile(AnyFile);
  if (secondPath.empty()) return;
  Output output = TypedOutput();
  LineReader first, second;
  ReaderOpen(first, firstPath);
  ReaderOpen(second, secondPath);
  PairTwoLists(first, second, output);
}
