// The calculator's string object as our calculator text files and variables
// hold it: the opening byte, the text (a header, then entries "|head:body"),
// the closing and type bytes; the header's form and its default languages;
// and the longest object a variable holds. It needs nothing of ours, so the
// programs, Calcpack and their readers all say it from here.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

constexpr unsigned char CalcOpeningByte = 0x00;
constexpr unsigned char CalcClosingByte = 0x00;
constexpr unsigned char CalcTypeByte = 0x2D;   // "-", the string type tag
constexpr unsigned char CalcEntryBar = 0x7C;   // "|" starts an entry
constexpr unsigned char CalcHeadEnd = 0x3A;    // ":" ends the entry's head
constexpr unsigned char CalcSeparator = 0x2C;  // "," between translations

// The framing around the text (the opening byte, the closing and type
// bytes), and what an entry adds to its head and body ("|" and ":").
constexpr std::size_t CalcFramingLength = 3;
constexpr std::size_t CalcEntryMarksLength = 2;

// A block of the calculator's heap holds 65,520 bytes with its length word.
constexpr std::size_t MaxObjectLength = 65518;

// The header: "T89:" and the two languages, a backslash between them.
constexpr std::string_view CalcHeaderStart = "T89:";
inline std::string CalcHeader(std::string_view head, std::string_view translation) {
  std::string header(CalcHeaderStart);
  header.append(head).append("\\").append(translation);
  return header;
}
// The languages of a list or a table that names none.
constexpr std::string_view DefaultHeadLanguage = "Francais";
constexpr std::string_view DefaultTranslationLanguage = "English";
inline std::string DefaultCalcHeader() {
  return CalcHeader(DefaultHeadLanguage, DefaultTranslationLanguage);
}
