// The one text rule for a field that carries markup (every field of an Anki
// or Mnemosyne package, and a table's fields with "#html:true" or --html):
// the plain text that the flash-card program shows of it, on one line.
#pragma once
#include <string>
#include <string_view>

// <br>, <div> (opening or closing), line breaks, tabs and control characters
// become a blank, runs of blanks one blank, and the ends are trimmed; tags and
// comments go, <style> and <script> with their content; "[sound:...]" and
// "[[type:...]]" go; every entity is decoded, named (&eacute;) or numeric
// (&#233; &#xE9;), &nbsp; and control characters (&#10;, &#0;) as a blank; an
// "&" or "<" that begins none is kept as it is.
std::string CleanHtml(std::string_view field);
// The same, appended to out: a reader that builds one text of many fields
// cleans each straight into it. Gives the length it appended.
std::size_t AppendCleanHtml(std::string& out, std::string_view field);
