// The whole of a file that a script names, read once from its start to its
// end: a regular file, a pipe or FIFO, a terminal, or standard input when the
// name is "-". A program run from a script reads its input so; one that
// shows a screen keeps to regular files, which the file services open.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/runtime.h"

// The name "-" stands for standard input.
constexpr const char* StandardInputName = "-";

// The most a whole read may take, given the bytes read so far (by their
// start a caller tells a package from a text).
using InputLimit = std::size_t (*)(std::string_view start);

// The bytes of the file. A folder ends the program with 5 and the line
// "PROG: PATH is a folder, not a file"; a socket or a block device with 5;
// a failed open or read with its error number, naming the path. With a
// limit, the read stops once it holds more bytes than the limit allows, so
// that an endless pipe or a device such as /dev/zero ends: a caller that gets
// more bytes than its limit refuses the file.
std::string ReadWholeInput(const std::string& path, InputLimit limit = nullptr,
                           Place at = Place::Of("ReadWholeInput"));

// At most `most` bytes from the start of a regular file, for a hint about
// what a named file holds; empty, and nothing said, for standard input, a
// pipe, a folder or a file that cannot be read.
std::string RegularFileStart(const std::string& path, std::size_t most);

// "is a folder, not a file": the explanation of a folder given as a file.
std::string FolderGivenAsFile(const std::string& shownName);
