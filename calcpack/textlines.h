// A word list's text as the lines a student reads in the calculator's Text
// Editor, and those lines back as the word list's text: the header
// "T89:Francais\English" becomes "Francais : English", the entry
// "|ami:friend,boyfriend" the line "ami : friend, boyfriend".
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "calcpack/varfile.h"

// The lines of a string object (0x00, the text, 0x00, 0x2D), its text
// already in the calculator's set: the header (the text before its first
// "|") without "T89:" and with each "\" written " : ", then one line per
// entry, its head, " : " and its translation, a blank after each comma that
// no blank follows. An entry without ":" is its line as it is; the empty
// entry after a last "|" (dioexport ends so) makes no line. Refuses (exit 1,
// naming path and the entry) a 0x0D in the text, which would end a line of
// the text variable where the word list has none.
std::vector<std::string> WordListLines(const Bytes& stringObject, const std::string& path);

// The word list's text the lines stand for, in the shape WordListLines
// reads: "T89:" and the header line with its first " : " written "\", then
// "|" and each line with its first " : " written ":" and each ", " in the
// translation written ",", and a last "|" after an empty last line. Packed
// again, the text gives the same lines.
std::string WordListTextOfLines(const std::vector<std::string>& lines);
