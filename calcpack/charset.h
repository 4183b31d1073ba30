// The text of a calculator text file read in its own character set (code page
// 437 as our programs write it, or UTF-8 as a Linux editor saves a word list)
// and written in the calculator's, character for character: UTF-8 composed
// first, a character the calculator lacks in its near form or as "?".
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "calcformat/charsetwords.h"
#include "calcpack/varfile.h"

// "code page 437", "UTF-8", "Windows-1252", "raw bytes": for the success
// line. Not for Auto.
std::string_view CharsetDescription(CalcCharset set);

// The set Auto stands for with this object: UTF-8 when its text is valid
// UTF-8 and holds at least one multi-byte sequence, code page 437 otherwise.
// Any other set is given back as it is.
CalcCharset ResolveCharset(const Bytes& object, CalcCharset asked);

// A character of the text that the calculator's set lacks; "?" stands for it.
struct MissingChar {
  char32_t CodePoint = 0;
  std::size_t Offset = 0;  // of its first byte in the text file
  std::size_t Length = 0;  // its bytes in the text file
  std::size_t Entry = 0;   // 0 in the header, n in the n-th "|" entry
};

// A character the calculator lacks written in its near form, and how often.
struct NearFormUse {
  char32_t CodePoint = 0;
  std::size_t Count = 0;
};

struct ConvertedObject {
  Bytes Object;  // the framing bytes kept, the text in the calculator's set
  std::vector<MissingChar> Missing;
  std::vector<NearFormUse> NearForms;  // in the order they first appear
};

// The converted object (set is not Auto; the object's framing is checked).
// Bytes 0x01 to 0x7F stay as they are, except that in UTF-8 a character and
// the combining marks after it are composed (NFC) before they are looked up.
// A character the calculator lacks is written in its near form when
// nearForms is set and it has one, else as "?". Refuses (exit 1, naming path
// and the offset) a text that is not valid UTF-8 when set is Utf8.
ConvertedObject ConvertObject(const Bytes& object, CalcCharset set, const std::string& path,
                              bool nearForms = true);

// The one line counting the near forms written (without a line end), or ""
// when there were none: "Calcpack: 3 characters written in a near form:
// ’ (2), œ (1)".
std::string NearFormLine(const std::vector<NearFormUse>& uses);

// The warning lines for the missing characters of input (without line ends):
// one per character, at most MissingLinesShown, then one with the count of
// the others.
constexpr std::size_t MissingLinesShown = 5;
std::vector<std::string> MissingCharLines(const std::vector<MissingChar>& missing,
                                          const Bytes& input, const std::string& path);
