// Calcpack --send: the files are read back by Calcpack's own readers and
// checked whole before anything goes on the cable, then handed to the sending
// library, which Calcpack loads only for this (it brings the link libraries).
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

// Sends the variable and group files at paths, in order, on the cable the
// library names cableShown ("SilverLink"; empty: the first USB cable found),
// to the model the link software names model ("TI89"; empty: the files' own,
// which must then agree). Says a line on out for each file sent. Refuses
// (exit 1) a damaged file before sending any, and a failed send with one line.
void SendFiles(const std::vector<std::string>& paths, const std::string& cableShown,
               const std::string& model, std::ostream& out);
