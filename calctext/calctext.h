// The calculator text file: the body of a calculator string object.
//
//   0x00, header text, entries ("|" head ":" body), 0x00, 0x2D
//
// The screen forms write the file piece by piece, each piece by its own
// write request and tested at once, with nothing buffered, so that after a
// failure the file holds exactly the pieces written before it: the DOS
// design's failure tables say what stays on disk after each failed call, and
// the fault sweep checks it. The script forms build the same bytes in memory
// and write them whole, in one request.
#pragma once
#include <string>
#include <string_view>

#include "calcformat/stringobject.h"
#include "platform/base/text.h"
#include "platform/dosfs/files.h"

// Where the pieces go: a file, each piece written at once, or the end of a
// text in memory.
struct CalcTextOut {
  FileHandle File = -1;
  std::string* Whole = nullptr;
  CalcTextOut(FileHandle file) : File(file) {}
  CalcTextOut(std::string& whole) : Whole(&whole) {}
};

// The file's name for an output name: the name followed by ".dat".
Text CalcTextName(const Text& outputName);

// Creates NAME.dat for writing, locked for this run until the packager
// hand-off has erased it: a second run on the same name, of either program,
// never touches it (FileCreateLocked).
FileHandle CreateCalcText(const Text& outputName, Place at = Place::Of("CreateCalcText"));

// Writes the piece's characters in one write request. An empty piece adds no
// byte and makes no call to the file services.
void WritePiece(CalcTextOut out, const Text& piece, Place at = Place::Of("WritePiece"));
// One byte as a piece of its own.
void WriteByte(CalcTextOut out, unsigned char byte, Place at = Place::Of("WriteByte"));

// The framing in whole pieces, for a writer that sends each of them in one
// request: the opening byte with the header text; "|", the head and ":"
// (2 to 257 bytes); the closing byte with the type byte.
void WriteOpeningAndHeader(CalcTextOut out, const Text& header,
                           Place at = Place::Of("WriteOpeningAndHeader"));
void WriteEntryHead(CalcTextOut out, const Text& head, Place at = Place::Of("WriteEntryHead"));
void WriteClosingAndType(CalcTextOut out, Place at = Place::Of("WriteClosingAndType"));
// The same from host text, which may pass a Text's 255 bytes: a field holds
// 255 of the calculator's bytes, more in UTF-8.
void WriteOpeningAndHeader(CalcTextOut out, std::string_view header,
                           Place at = Place::Of("WriteOpeningAndHeaderText"));
// One entry from host text, checked by the caller: "|", the head and ":" in
// one piece, then the body in another, as WriteEntryHead and WritePiece write
// them; into memory without a piece.
void WriteEntry(CalcTextOut out, std::string_view head, std::string_view body,
                Place at = Place::Of("WriteEntry"));
