#include "calctext/calctext.h"

#include <cstring>

Text CalcTextName(const Text& outputName) { return outputName + Text(".dat"); }

FileHandle CreateCalcText(const Text& outputName, Place at) {
  return FileCreateLocked(CalcTextName(outputName), at);
}

namespace {

void Put(CalcTextOut out, const unsigned char* bytes, std::size_t n, Place at) {
  if (out.Whole != nullptr) out.Whole->append(reinterpret_cast<const char*>(bytes), n);
  else FileWrite(out.File, bytes, static_cast<std::uint16_t>(n), at);
}

}  // namespace

void WritePiece(CalcTextOut out, const Text& piece, Place at) {
  if (piece.empty()) return;
  Put(out, piece.data(), piece.size(), at);
}

void WriteByte(CalcTextOut out, unsigned char byte, Place at) { Put(out, &byte, 1, at); }

void WriteOpeningAndHeader(CalcTextOut out, const Text& header, Place at) {
  unsigned char piece[1 + Text::Capacity];
  piece[0] = CalcOpeningByte;
  std::memcpy(piece + 1, header.data(), header.size());
  Put(out, piece, 1 + header.size(), at);
}

void WriteEntryHead(CalcTextOut out, const Text& head, Place at) {
  unsigned char piece[2 + Text::Capacity];
  piece[0] = CalcEntryBar;
  std::memcpy(piece + 1, head.data(), head.size());
  piece[1 + head.size()] = CalcHeadEnd;
  Put(out, piece, 2 + head.size(), at);
}

void WriteClosingAndType(CalcTextOut out, Place at) {
  const unsigned char piece[2] = {CalcClosingByte, CalcTypeByte};
  Put(out, piece, 2, at);
}

void WriteOpeningAndHeader(CalcTextOut out, std::string_view header, Place at) {
  std::string piece(1, static_cast<char>(CalcOpeningByte));
  piece.append(header);
  Put(out, reinterpret_cast<const unsigned char*>(piece.data()), piece.size(), at);
}

void WriteEntry(CalcTextOut out, std::string_view head, std::string_view body, Place at) {
  if (out.Whole == nullptr) {
    std::string piece(1, static_cast<char>(CalcEntryBar));
    piece.append(head).push_back(static_cast<char>(CalcHeadEnd));
    Put(out, reinterpret_cast<const unsigned char*>(piece.data()), piece.size(), at);
    if (!body.empty())
      Put(out, reinterpret_cast<const unsigned char*>(body.data()), body.size(), at);
    return;
  }
  std::string& whole = *out.Whole;
  whole.push_back(static_cast<char>(CalcEntryBar));
  whole.append(head);
  whole.push_back(static_cast<char>(CalcHeadEnd));
  whole.append(body);
}
