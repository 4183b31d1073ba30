#include "dioexport/records.h"

#include <cstring>

namespace {

Text ReadField(const Dictionary& dict, std::uint32_t position) {
  unsigned char field[FieldSize];
  if (dict.Whole != nullptr) {
    // As a seek and a read would find it: a field the data ends inside is empty.
    if (position > dict.Whole->size() || dict.Whole->size() - position < FieldSize) return Text();
    std::memcpy(field, dict.Whole->data() + position, FieldSize);
  } else {
    FileSeek(dict.File, position);
    std::uint16_t got = FileRead(dict.File, field, FieldSize);
    if (got < FieldSize) return Text();
  }
  std::size_t n = FieldSize;
  while (n > 0 && field[n - 1] == 0x20) --n;
  return Text(field, n);
}

}  // namespace

std::uint32_t TranslationPosition(const Dictionary& dict, std::uint32_t record) {
  return static_cast<std::uint32_t>(dict.HeaderOffset) +
         static_cast<std::uint16_t>(record) * static_cast<std::uint32_t>(dict.RecordSize);
}

std::uint32_t HeadWordPosition(const Dictionary& dict, std::uint32_t record) {
  return TranslationPosition(dict, record) + static_cast<std::uint32_t>(dict.RecordSize / 2);
}

Text ReadHeadWord(const Dictionary& dict, std::uint32_t record) {
  if (record > LastRecordNumber) return Text();
  return ReadField(dict, HeadWordPosition(dict, record));
}

Text ReadTranslation(const Dictionary& dict, std::uint32_t record) {
  if (record > LastRecordNumber) return Text();
  return ReadField(dict, TranslationPosition(dict, record));
}
