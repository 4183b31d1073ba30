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

// While set, the presenter draws on the stand-in terminal (standin.h), and
// every write to it is appended to *writes (a flush is one write). nullptr
// ends the capture and closes the stand-in when no keys are set for it.
void VideoCaptureFlushes(std::vector<std::string>* writes);
