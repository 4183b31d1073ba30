#include "calctext/calctext.h"

#include <cstring>

Text CalcTextName(const Text& outputName) { return outputName + Text(".dat"); }

FileHandle CreateCalcText(const Text& outputName, Place at) {
  return FileCreateLocked(CalcTextName(outputName), at);
}

void WritePiece(FileHandle file, const Text& piece, Place at) {
  if (piece.empty()) return;
  FileWrite(file, piece.data(), static_cast<std::uint16_t>(piece.size()), at);
}

void WriteByte(FileHandle file, unsigned char byte, Place at) { FileWrite(file, &byte, 1, at); }

void WriteOpeningAndHeader(FileHandle file, const Text& header, Place at) {
  unsigned char piece[1 + Text::Capacity];
  piece[0] = CalcOpeningByte;
  std::memcpy(piece + 1, header.data(), header.size());
  FileWrite(file, piece, static_cast<std::uint16_t>(1 + header.size()), at);
}

void WriteEntryHead(FileHandle file, const Text& head, Place at) {
  unsigned char piece[2 + Text::Capacity];
  piece[0] = CalcEntryBar;
  std::memcpy(piece + 1, head.data(), head.size());
  piece[1 + head.size()] = CalcHeadEnd;
  FileWrite(file, piece, static_cast<std::uint16_t>(2 + head.size()), at);
}

void WriteClosingAndType(FileHandle file, Place at) {
  const unsigned char piece[2] = {CalcClosingByte, CalcTypeByte};
  FileWrite(file, piece, 2, at);
}
