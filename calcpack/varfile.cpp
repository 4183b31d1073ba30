#include "calcpack/varfile.h"

#include <cassert>

void PutLittle16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutLittle32(Bytes& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutPadded(Bytes& out, std::string_view s, std::size_t width) {
  assert(s.size() <= width);
  out.insert(out.end(), s.begin(), s.end());
  out.insert(out.end(), width - s.size(), 0x00);
}

void PutFileHeader(Bytes& out, std::string_view folder, CalcForm form, std::uint8_t type) {
  PutPadded(out, FormSignature(form), 8);
  out.push_back(0x01);
  out.push_back(0x00);
  PutPadded(out, folder, CalcNameMax);
  PutPadded(out, type == TextTypeId ? TextPackComment : PackComment, 40);
}

void PutVariableData(Bytes& out, const Bytes& object) {
  assert(object.size() <= MaxObjectLength);
  PutLittle32(out, 0);
  out.push_back(static_cast<std::uint8_t>(object.size() >> 8));  // big-endian length word
  out.push_back(static_cast<std::uint8_t>(object.size() & 0xFF));
  out.insert(out.end(), object.begin(), object.end());
  PutLittle16(out, ObjectChecksum(object));
}

std::string_view FormSignature(CalcForm form) {
  switch (form) {
    case CalcForm::Ti89: return "**TI89**";
    case CalcForm::Ti92Plus:
    case CalcForm::Voyage200: return "**TI92P*";
  }
  return "**TI89**";
}

std::uint16_t ObjectChecksum(const Bytes& object) {
  std::uint32_t sum = (object.size() >> 8) + (object.size() & 0xFF);  // the length word
  for (std::uint8_t b : object) sum += b;
  return static_cast<std::uint16_t>(sum & 0xFFFF);
}

Bytes BuildVarFile(const Bytes& object, std::string_view folder, std::string_view name,
                   CalcForm form, std::uint8_t attribute, std::uint8_t type) {
  assert(object.size() <= MaxObjectLength);
  assert(!folder.empty() && !name.empty());
  Bytes out;
  out.reserve(VarFileOverhead + object.size());

  PutFileHeader(out, folder, form, type);
  PutLittle16(out, 1);  // one entry
  PutLittle32(out, 0x52);
  PutPadded(out, name, CalcNameMax);
  out.push_back(type);
  out.push_back(attribute);
  PutLittle16(out, 0);
  PutLittle32(out, static_cast<std::uint32_t>(VarFileOverhead + object.size()));
  out.push_back(0xA5);
  out.push_back(0x5A);

  PutVariableData(out, object);

  assert(out.size() == VarFileOverhead + object.size());
  return out;
}
