// A word list's text ("T89:HEAD\TRANSLATION", then "|head:translation"
// entries, as dioexport and pairlists write it) as the table pairlists
// --table reads back: a #languages line, then one entry a line, head TAB
// translation, so that the table packs again into the same variable.
#pragma once
#include <string>
#include <string_view>

// The table of the text (UTF-8), every line ended by a line end. A field is
// quoted as CSV where it holds a quote, a tab or a line break, begins or ends
// with a blank, or begins with "#". Refuses (exit 1, naming path) any text of
// another shape, and one holding a control character other than tab and
// newline (naming its entry). A last "|" with nothing after it (dioexport
// ends so) makes no entry but the header line "#trailing bar:true", which
// pairlists obeys.
std::string TableOfText(std::string_view text, const std::string& path);

// One field as the table holds it: as it is, or quoted.
std::string TableField(std::string_view field);
