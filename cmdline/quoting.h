// Names and texts from outside (file names, the names a package gives its
// decks, note types and fields, the words of a table, the messages of the
// libraries that read them) as the programs print them: control characters and
// bytes that are not UTF-8 shown as escapes, so that nothing a stranger's file
// holds can move the cursor, retitle or clear the terminal, or split a line.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Whether tab and newline are kept as they are (a text of several lines) or
// escaped as well (a name or a message that must stay on its line).
enum class LineBreaks { Kept, Escaped };

// The UTF-8 text with every C0 control character (but tab and newline when
// kept) and DEL as "\xNN", every C1 control character (U+0080 to U+009F) as
// "\u00NN", and every byte that does not begin a valid UTF-8 sequence as
// "\xNN"; everything else as it is. Hex digits are lower case.
std::string PrintableText(std::string_view utf8, LineBreaks breaks);

// The offset of the first character PrintableText would escape with line
// breaks kept, or npos when there is none; its escape in `escape`.
std::size_t FirstUnprintable(std::string_view utf8, std::string& escape);

// A name as a message gives it: escaped as PrintableText escapes it with line
// breaks escaped, and put in single quotes when it is empty or holds a blank
// or a quote (a quote inside written \'), so that where the name ends is never
// in doubt. Any other name is given bare.
std::string QuotedName(std::string_view name);
