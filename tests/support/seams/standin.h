// A terminal that stands in for a real one, through the host-call table: the
// open of /dev/tty gives a descriptor of /dev/null, which is 80 x 25, takes
// any modes, and keeps or drops what is written to it. It is readable while
// no key waits in the keyboard's buffer: each read hands the keyboard the
// codes of the next key set for it, as decoded (KeysTyped), and says that no
// byte came.
#pragma once
#include <deque>
#include <string>
#include <vector>

// Opens it as the program's terminal (TerminalOpen), unless one is open.
void StandInOpen();
// Closes it (TerminalClose), unless frames are kept or keys set.
void StandInClose();
// While set, every write to it is appended to *writes; nullptr drops them.
void StandInKeepWrites(std::vector<std::string>* writes);
// The codes of each key, one key a read (a character's code; 0 and a scan
// code; KeyBreak). A read after the last key ends the program with
// KeyScriptEnded. `active` false: no keys are set.
void StandInKeys(std::deque<std::vector<int>> keys, bool active);
