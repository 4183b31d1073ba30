// The dictionary reader and the export on any dictionary, header offset and
// record size: the export ends without a runtime error; its text is "|" and
// bytes that all have bit 0x20 set, so the framed file is a calculator string
// Calcpack takes whenever it fits; and when no folded byte is one of the
// delimiters "|", ":" and ",", the entries read back as the runs of records
// from record 1 with equal folded head words, ended where the rules end them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "calcpack/packager.h"
#include "calctext/calctext.h"
#include "dioexport/dioexport.h"
#include "dioexport/export.h"
#include "dioexport/fold.h"
#include "dioexport/records.h"
#include "platform/base/runtime.h"
#include "platform/dosfs/drives.h"
#include "platform/start/program.h"
#include "scratch.h"
#include "support/seams/testprogram.h"

namespace {

const std::string Header = "T89:francais\\english";

bool IsDelimiter(unsigned char folded) { return folded == '|' || folded == ':' || folded == ','; }

// A field read from the dictionary's bytes in memory: folded, trailing blanks
// dropped before folding; empty when fewer than 20 bytes are there.
std::string FoldedField(const std::string& dict, std::uint32_t position, std::uint32_t record) {
  if (record > LastRecordNumber || position > dict.size() || dict.size() - position < FieldSize)
    return "";
  std::string field = dict.substr(position, FieldSize);
  while (!field.empty() && field.back() == ' ') field.pop_back();
  return FoldWord(Text(field)).Str();
}

std::vector<std::string> Split(const std::string& s, char at) {
  std::vector<std::string> parts(1);
  for (char c : s)
    if (c == at) parts.emplace_back();
    else parts.back() += c;
  return parts;
}

// The entries against the records, from record 1.
void CheckEntries(const std::string& body, const std::string& dict, const Dictionary& d) {
  auto head = [&](std::uint32_t r) { return FoldedField(dict, HeadWordPosition(d, r), r); };
  auto translation = [&](std::uint32_t r) {
    return FoldedField(dict, TranslationPosition(d, r), r);
  };
  std::vector<std::string> pieces = Split(body, '|');  // pieces[0] is before the first bar
  std::uint32_t record = 1;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::string& piece = pieces[i];
    bool last = i + 1 == pieces.size();
    if (piece.empty()) {
      // A bar whose attempt found an empty field: only at the end.
      if (!last || (!head(record).empty() && !translation(record).empty())) std::abort();
      return;
    }
    std::size_t colon = piece.find(':');
    if (colon == std::string::npos) std::abort();
    std::string entryHead = piece.substr(0, colon);
    std::vector<std::string> translations = Split(piece.substr(colon + 1), ',');
    if (entryHead.empty() || translations[0].empty()) std::abort();
    for (const std::string& t : translations) {
      if (head(record) != entryHead || translation(record) != t) std::abort();
      ++record;
    }
    if (head(record) == entryHead) std::abort();  // the run went on
    // Only an empty last translation ends the export after an entry.
    if (last != translations.back().empty()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  DriveReset();  // C: is the host root, so a host path is a DOS path
  return 0;
}

// Input: flags (bit 0: replace every byte that folds to a delimiter by "a"),
// the header offset (-128 to 127), the record size less one, the dictionary.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  bool plain = data[0] & 1;
  Dictionary d;
  d.HeaderOffset = static_cast<std::int8_t>(data[1]);
  d.RecordSize = data[2] + 1;
  std::string dict(reinterpret_cast<const char*>(data + 3), size - 3);
  if (plain)
    for (char& c : dict)
      if (IsDelimiter(FoldByte(static_cast<unsigned char>(c)))) c = 'a';

  std::string dictPath = ScratchWrite("dict.dio", dict);
  std::string outPath = ScratchFolder() + "/out.dat";
  int code = RunTestProgram({}, DioexportHeapLimit, [&] {
    d.File = FileOpen(Text(dictPath), FileAccess::ReadOnly);
    FileHandle out = FileCreate(Text(outPath));
    WriteByte(out, CalcOpeningByte);
    WritePiece(out, Text(Header));
    ExportEntries(d, out);
    WriteByte(out, CalcClosingByte);
    WriteByte(out, CalcTypeByte);
    FileClose(d.File);
    FileClose(out);
  });
  if (code != 0) std::abort();

  std::string file = ScratchRead(outPath);
  std::string opening = std::string(1, '\0') + Header;
  if (file.size() < opening.size() + 3 || file.compare(0, opening.size(), opening) != 0 ||
      file.compare(file.size() - 2, 2, std::string("\0-", 2)) != 0)
    std::abort();
  std::string body = file.substr(opening.size(), file.size() - opening.size() - 2);
  if (body[0] != '|') std::abort();
  for (unsigned char c : body)
    if (!(c & 0x20)) std::abort();
  if (plain) CheckEntries(body, dict, d);

  if (file.size() <= 65518) {
    std::string varPath = ScratchFolder() + "/out.89s";
    std::ostringstream out, err;
    if (RunCalcpack({outPath, varPath, "main"}, out, err) != 0) std::abort();
    std::remove(varPath.c_str());
  }
  return 0;
}
