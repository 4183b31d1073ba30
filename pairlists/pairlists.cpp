#include "pairlists/pairlists.h"

#include "calctext/calctext.h"
#include "calctext/packager.h"
#include "pairlists/linereader.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "platform/video.h"
#include "textui/chooser.h"
#include "textui/lineinput.h"
#include "textui/screen.h"

namespace {

const Text Header("T89:Francais\\English");
const Text Prompt("Output filename (without extension) : ");

// Only the first file's end ends the pairing; a missing translation is empty.
void PairLines(LineReader& heads, LineReader& translations, FileHandle output) {
  while (!ReaderAtEnd(heads)) {
    Text head = ReaderLine(heads);
    Text translation = ReaderLine(translations);
    WriteEntryHead(output, head);
    WritePiece(output, translation);
  }
}

}  // namespace

void PairlistsMain() {
  ClearScreen();
  CurrentFrame = DoubleFrame;
  Text firstPath = ChooseFile(Text("*.*"));
  if (firstPath.empty()) return;
  Text secondPath = ChooseFile(Text("*.*"));
  if (secondPath.empty()) EndProgram(0);

  ClearScreen();
  Text name = LineInput(Prompt, Digits | Letters | NoSpace);

  LineReader first, second;
  ReaderOpen(first, firstPath);
  ReaderOpen(second, secondPath);
  FileHandle output = FileCreate(CalcTextName(name));
  WriteOpeningAndHeader(output, Header);
  PairLines(first, second, output);
  WriteClosingAndType(output);
  ReaderClose(first);
  ReaderClose(second);
  FileClose(output);
  RunPackager(name);
}
