// The dictionary: fixed-size records with a 20-byte translation field at the
// start of each record and a 20-byte head-word field at half the record size.
#pragma once
#include <cstdint>
#include <string>

#include "platform/base/text.h"
#include "platform/dosfs/files.h"

struct Dictionary {
  FileHandle File = -1;
  // The script form's dictionary, read whole: its fields are taken from
  // here, not read from File by a seek and a read each.
  const std::string* Whole = nullptr;
  std::int32_t HeaderOffset = 0;
  std::int32_t RecordSize = 0;
};

constexpr std::uint32_t LastRecordNumber = 65535;
constexpr std::uint16_t FieldSize = 20;

// The field's position: header offset + n * record size (+ record size div 2
// for the head word), in wrapping 32-bit arithmetic, as an unsigned offset.
std::uint32_t TranslationPosition(const Dictionary& dict, std::uint32_t record);
std::uint32_t HeadWordPosition(const Dictionary& dict, std::uint32_t record);

// The field with trailing blanks dropped; empty when fewer than 20 bytes could
// be read. Records past the last record number read as empty, so the record
// number never wraps.
Text ReadHeadWord(const Dictionary& dict, std::uint32_t record);
Text ReadTranslation(const Dictionary& dict, std::uint32_t record);
