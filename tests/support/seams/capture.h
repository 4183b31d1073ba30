// What the programs write, kept instead of written, through the host-call
// table: their standard output (the console: the error report, "^C", the
// packager's lines) and their error stream, and the frames the presenter
// sends to a terminal that stands in for a real one.
#pragma once
#include <string>
#include <vector>

// While on, writes to standard output and error are kept (and not written).
void CaptureOutput(bool on);
std::string& ConsoleCaptured();
std::string& ErrorsCaptured();

// While set, the presenter draws on a stand-in terminal of 80 x 25 that the
// table gives for /dev/tty, and every write to it is appended to *writes (a
// flush is one write). nullptr ends the capture; the stand-in stays the
// terminal, its writes dropped.
void VideoCaptureFlushes(std::vector<std::string>* writes);
