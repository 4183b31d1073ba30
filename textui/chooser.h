// The modal file chooser: a small framed window in the middle of the screen
// listing the subdirectories of the current directory, the files matching a
// mask and the drives. The user walks with the cursor keys and Enter and picks
// a file with Enter, or leaves with Esc.
#pragma once

#include "platform/base/text.h"

// mask: one file pattern, or several joined by "|" ("*.dio", "*.*|*.txt").
// Returns the picked file's full path, the directory part beginning with the
// drive ("C:\DICT\FR.DIO" and the 7 blanks that pad its list entry), or the
// empty text after Esc. On return the list's memory has been given back, the
// directory that was current at the call is current again (for a root only
// its drive: that drive keeps the directory last walked into on it), and the
// window stays on the screen.
Text ChooseFile(const Text& mask);
