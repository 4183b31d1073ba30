// Reading a variable file back with libtifiles, as the calculator link
// software reads it, and its string back to Unicode with libticonv.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TiRead {
  int Result = -1;    // tifiles_file_read_regular's result, 0 when read
  int FileModel = 0;  // the model libtifiles takes from the file's extension
  int Model = 0;      // the model it takes from the file's signature
  unsigned Entries = 0;
  std::string Folder, Name;
  std::uint8_t Type = 0, Attr = 0;
  std::vector<std::uint8_t> Data;  // the length word and the object
  std::uint16_t Computed = 0, Stored = 0;
};

TiRead ReadWithTifiles(const std::string& path);

// One variable of a file as libtifiles reads it.
struct TiEntry {
  std::string Folder, Name;
  std::uint8_t Type = 0, Attr = 0;
  std::vector<std::uint8_t> Data;  // the length word and the object
};

// Every variable of a one-variable or group file; Result as in TiRead.
struct TiGroupRead {
  int Result = -1;
  int Model = 0;
  std::vector<TiEntry> Entries;
};
TiGroupRead ReadAllWithTifiles(const std::string& path);

// The text of a string variable's data (the length word, 0x00, the text,
// 0x00, 0x2D) turned from the calculator's character set into UTF-8 by
// libticonv; "(not a string)" when the data is not framed so.
std::string CalcStringAsUtf8(const std::vector<std::uint8_t>& data);
