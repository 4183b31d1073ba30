#include "pairlists/linereader.h"

namespace {

constexpr unsigned char CR = 0x0D, LF = 0x0A, CtrlZ = 0x1A;
constexpr int EndOfData = -1;

// The next byte without taking it, refilling the buffer when it is used up.
int Peek(LineReader& r) {
  if (r.InMemory) {
    if (r.WholeNext == r.Whole.size()) return EndOfData;
    return static_cast<unsigned char>(r.Whole[r.WholeNext]);
  }
  if (r.Next == r.Count) {
    r.Count = FileRead(r.File, r.Buffer, sizeof r.Buffer);
    r.Next = 0;
    if (r.Count == 0) return EndOfData;
  }
  return r.Buffer[r.Next];
}

}  // namespace

void ReaderOpen(LineReader& reader, const Text& path) {
  reader.File = FileOpen(path, FileAccess::ReadOnly);
  reader.Count = reader.Next = 0;
  reader.InMemory = false;
}

void ReaderOpenHost(LineReader& reader, const std::string& path) {
  FileHandle file = FileOpenHost(path, FileAccess::ReadOnly);
  reader.Whole = FileReadWhole(file);
  FileClose(file);
  reader.InMemory = true;
  reader.WholeNext = 0;
}

void ReaderOpenBytes(LineReader& reader, std::string bytes) {
  reader.Whole = std::move(bytes);
  reader.InMemory = true;
  reader.WholeNext = 0;
}

namespace {

// Takes the byte Peek gave.
void Take(LineReader& r) {
  if (r.InMemory) ++r.WholeNext;
  else ++r.Next;
}

}  // namespace

bool ReaderAtEnd(LineReader& reader) {
  int c = Peek(reader);
  return c == EndOfData || c == CtrlZ;
}

Text ReaderLine(LineReader& reader) {
  Text line;
  for (int c = Peek(reader);
       c != EndOfData && c != CR && c != LF && c != CtrlZ && line.size() < Text::Capacity;
       c = Peek(reader)) {
    line.Append(static_cast<unsigned char>(c));
    Take(reader);
  }
  // Past the line end: everything up to and including the next CR or LF, and
  // one LF right after a CR; never past a Ctrl-Z.
  for (int c = Peek(reader); c != EndOfData && c != CtrlZ; c = Peek(reader)) {
    Take(reader);
    if (c == LF) break;
    if (c == CR) {
      if (Peek(reader) == LF) Take(reader);
      break;
    }
  }
  return line;
}

void ReaderClose(LineReader& reader) {
  if (!reader.InMemory) FileClose(reader.File);
}
