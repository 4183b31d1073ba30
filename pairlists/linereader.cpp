#include "pairlists/linereader.h"

namespace {

constexpr unsigned char CR = 0x0D, LF = 0x0A, CtrlZ = 0x1A;
constexpr int EndOfData = -1;

// The next byte without taking it, refilling the buffer when it is used up.
int Peek(LineReader& r) {
  if (r.Next == r.Count) {
    if (r.File >= 0) {
      r.Count = FileRead(r.File, r.Buffer, sizeof r.Buffer);
    } else {
      r.Count = static_cast<std::uint16_t>(
          r.Bytes.copy(reinterpret_cast<char*>(r.Buffer), sizeof r.Buffer));
      r.Bytes.remove_prefix(r.Count);
    }
    r.Next = 0;
    if (r.Count == 0) return EndOfData;
  }
  return r.Buffer[r.Next];
}

}  // namespace

void ReaderOpen(LineReader& reader, const Text& path) {
  reader.File = FileOpen(path, FileAccess::ReadOnly);
  reader.Count = reader.Next = 0;
}

void ReaderOpenHost(LineReader& reader, const std::string& path) {
  reader.File = FileOpenHost(path, FileAccess::ReadOnly);
  reader.Count = reader.Next = 0;
}

void ReaderOpenBytes(LineReader& reader, std::string_view bytes) {
  reader.File = -1;
  reader.Bytes = bytes;
  reader.Count = reader.Next = 0;
}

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
    ++reader.Next;
  }
  // Past the line end: everything up to and including the next CR or LF, and
  // one LF right after a CR; never past a Ctrl-Z.
  for (int c = Peek(reader); c != EndOfData && c != CtrlZ; c = Peek(reader)) {
    ++reader.Next;
    if (c == LF) break;
    if (c == CR) {
      if (Peek(reader) == LF) ++reader.Next;
      break;
    }
  }
  return line;
}

void ReaderClose(LineReader& reader) {
  if (reader.File >= 0) FileClose(reader.File);
}
