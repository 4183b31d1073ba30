#include "dioexport/export.h"

#include "calctext/calctext.h"
#include "dioexport/fold.h"

void ExportEntries(const Dictionary& dict, CalcTextOut output) {
  std::uint32_t record = 1;
  for (;;) {
    // A bar goes before every attempt to start an entry; when the attempt
    // finds an empty field it stays, so an export normally ends with "|".
    WriteByte(output, CalcEntryBar);
    Text head = ReadHeadWord(dict, record);
    Text translation = ReadTranslation(dict, record);
    if (head.empty() || translation.empty()) return;

    Text entryHead = FoldWord(head);
    WritePiece(output, entryHead);
    WriteByte(output, CalcHeadEnd, Repeat(2));
    std::uint16_t translationCount = 1;
    Text lastTranslation;
    do {
      if (translationCount > 1) WriteByte(output, CalcSeparator);
      lastTranslation = FoldWord(ReadTranslation(dict, record));
      WritePiece(output, lastTranslation);
      ++record;
      ++translationCount;
    } while (FoldWord(ReadHeadWord(dict, record)) == entryHead);

    // An entry whose last translation is empty ends the export.
    if (lastTranslation.empty()) return;
  }
}
