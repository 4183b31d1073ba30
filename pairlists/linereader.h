// A text file read line by line through a 128-byte buffer of its own, or,
// opened from a script, read whole at the open and taken from memory.
//
// A line ends at CR, at LF, at Ctrl-Z or at the end of the data and holds at
// most 255 characters; the rest of a longer line is skipped. CR LF is one line
// end, so files with DOS and with Linux line ends read alike. A Ctrl-Z is never consumed: once the
// reader stands in front of it every further line is empty.
#pragma once
#include <cstdint>
#include <string>

#include "platform/base/text.h"
#include "platform/dosfs/files.h"

struct LineReader {
  FileHandle File = -1;
  unsigned char Buffer[128] = {};
  std::uint16_t Count = 0;  // bytes in the buffer
  std::uint16_t Next = 0;   // the next byte to take
  bool InMemory = false;    // the whole file is in Whole
  std::string Whole;
  std::size_t WholeNext = 0;
};

// Opens the file read only; the name is used as the file services hold it
// (cut at 79, trailing blanks not part of it).
void ReaderOpen(LineReader& reader, const Text& path);
// The same on a host path, as a script names the file: read whole here, and
// closed.
void ReaderOpenHost(LineReader& reader, const std::string& path);
// The same on bytes already read whole (a script's list, standard input).
void ReaderOpenBytes(LineReader& reader, std::string bytes);
// True when no data is left or the next character is a Ctrl-Z; consumes nothing.
bool ReaderAtEnd(LineReader& reader);
// The next line; empty at the end of the data.
Text ReaderLine(LineReader& reader);
void ReaderClose(LineReader& reader);
