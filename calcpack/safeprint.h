// Text taken from a file, made safe to print on a terminal or anywhere else:
// control characters and bytes that are not UTF-8 are shown as escapes, so
// that nothing a file holds can move the cursor, switch the character set or
// reach the reader as a byte the output cannot hold.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Whether tab and newline are kept as they are (a text of several lines) or
// escaped as well (a name that must stay on its line).
enum class LineBreaks { Kept, Escaped };

// The UTF-8 text with every C0 control character (but tab and newline when
// kept) and DEL as "\xNN", every C1 control character (U+0080 to U+009F) as
// "\u00NN", and every byte that does not begin a valid UTF-8 sequence as
// "\xNN"; everything else as it is. Hex digits are lower case.
std::string PrintableText(std::string_view utf8, LineBreaks breaks);

// The offset of the first character PrintableText would escape with line
// breaks kept, or npos when there is none; its escape in `escape`.
std::size_t FirstUnprintable(std::string_view utf8, std::string& escape);

// A folder or variable name as the file holds it (the calculator's character
// set), in UTF-8 and made safe to print on one line.
std::string PrintableCalcName(std::string_view calcName);
