// Keys for tests, typed at the stand-in terminal (standin.h): the codes
// ReadKey gives from now on, in order (KeyBreak allowed), one key at each
// read of the terminal. When the script runs out, a read ends the program
// with KeyScriptEnded.
#pragma once
#include <vector>

void KeyScript(std::vector<int> codes);
// No script and no terminal: a key asked for ends the program.
void KeyScriptClear();
