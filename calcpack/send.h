// Calcpack --send: the files are read back by Calcpack's own readers and
// checked whole before anything goes on the cable, then handed to the sending
// library, which Calcpack loads only for this (it brings the link libraries).
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

// Loads the sending library, once: a run that packs and then sends learns
// before it writes anything when the library is missing (exit 1, one line).
void LoadSender();

// Sends the variable and group files at paths, in order, on the cable the
// library names cableShown ("SilverLink"; empty: the first USB cable found),
// to the model the link software names model ("TI89"; empty: the files' own,
// which must then agree). Says a line on out for each file sent. Refuses
// (exit 1) a damaged file before sending any, and a failed send with one line.
void SendFiles(const std::vector<std::string>& paths, const std::string& cableShown,
               const std::string& model, std::ostream& out);
