// The calculator text file: read whole and checked to be a string object the
// calculator can hold.
#pragma once
#include <cstddef>
#include <string>

#include "calcpack/varfile.h"

// The longest text file whose text can still fit once converted: UTF-8 takes
// at most four bytes for a character that the calculator stores in one.
constexpr std::size_t MaxTextFileLength = 4 * (MaxObjectLength - 3) + 3;
// The same for a text split across as many strings as there may be parts.
constexpr std::size_t MaxSplitTextFileLength = MaxSplitParts * MaxTextFileLength;

// The name "-" stands for standard input; messages call it so.
inline constexpr const char* StandardInput = "-";
bool IsStandardInput(const std::string& path);
std::string ShownPath(const std::string& path);

// The file's bytes; at most limit + 1 of them are read (MaxTextFileLength, or
// MaxSplitTextFileLength for --split), enough to tell that a file is too
// long. Refuses a folder, a socket or a block device unread, and a file that
// cannot be opened or read. A pipe or FIFO (or standard input, for "-") is
// read once, to its end or past the limit.
Bytes ReadObjectFile(const std::string& path, std::size_t limit = MaxTextFileLength);

// The first limit + 1 bytes (at most) of the file at path, refused as
// ReadObjectFile refuses; kind names what the file should have been. regular,
// when given, tells whether it was a regular file (not a pipe, a FIFO, a
// device or standard input).
Bytes ReadInputFile(const std::string& path, std::size_t limit, const std::string& kind,
                    bool* regular = nullptr);

// Refuses (exit 1, naming path) anything but a string object: empty, longer
// than limit, a first byte other than 0x00, an end other than
// 0x00 0x2D, or a 0x00 inside the text, where the calculator would cut it.
void CheckStringObject(const Bytes& object, const std::string& path,
                       std::size_t limit = MaxTextFileLength);

// Refuses an object longer than MaxObjectLength, pointing to --split.
// convertedFrom: the length of the text file it was converted from, named when
// it differs.
void CheckObjectLength(std::size_t length, std::size_t convertedFrom, const std::string& path);
