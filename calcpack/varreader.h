// A variable file read back for --show, by our own reading of its layout
// (varlayout.h), and refused with one line when it is not one whole string
// variable. The tests read our files back with the link software's own
// library instead, as a reader independent of ours.
#pragma once
#include <cstdint>
#include <string>

#include "calcpack/varfile.h"

struct ReadVariable {
  std::string Model;  // the link software's name of the model: "TI89", "TI92+", "V200"
  std::string Folder, Name;
  std::uint8_t Type = 0;
  std::uint8_t Attribute = 0;  // 0 none, 3 archived
  std::string TypeName;        // the link software's name of the type ("STR")
  Bytes Object;                // the string object: 0x00, the text, 0x00, 0x2D
  std::uint16_t Stored = 0;    // the checksum the file holds
  std::uint16_t Computed = 0;  // ours, over the length word and the object
};

// The one string variable of the file at path. Refuses (exit 1, naming path)
// a file that is not a variable file of the TI-89 family, one that is cut
// short, one holding another type of variable or more than one, and a string
// object that is not framed as one. A wrong checksum is not refused here.
ReadVariable ReadVariableFile(const std::string& path);
