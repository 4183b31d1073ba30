// The plain text of a field that a flash-card program exported as HTML: tags
// removed, line-breaking tags and entities made into the characters they show.
#pragma once
#include <string>
#include <string_view>

// Tags go. Runs of blanks and the tags <br> and <div> (opening or closing)
// show as one blank between two texts and none at the ends, as a browser
// shows them. The entities &amp; &lt; &gt; &quot; &#39; &apos; and numeric
// ones (&#233; &#xE9;) become their characters, &nbsp; a blank; others stay
// as written, as does a "<" that opens no tag.
std::string CleanHtml(std::string_view field);
