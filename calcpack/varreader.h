// A variable file read back for --show, by our own reading of its layout
// (varlayout.h), and refused with one line when it is not one whole string
// or text variable. The tests read our files back with the link software's own
// library instead, as a reader independent of ours.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "calcpack/varfile.h"

struct ReadVariable {
  std::string Model;  // the link software's name of the model: "TI89", "TI92+", "V200"
  std::string Folder, Name;
  std::uint8_t Type = 0;
  std::uint8_t Attribute = 0;      // 0 none, 3 archived
  std::string TypeName;            // the link software's name of the type ("STR", "TEXT")
  Bytes Object;                    // the string object: 0x00, the text, 0x00, 0x2D (or a text's)
  std::vector<std::string> Lines;  // a text's lines, in the calculator's set
  std::uint16_t Stored = 0;        // the checksum the file holds
  std::uint16_t Computed = 0;      // ours, over the length word and the object
};

// The one string or text variable of the file at path. Refuses (exit 1,
// naming path) a file that is not a variable file of the TI-89 family, one
// that is cut short, one holding another type of variable or more than one,
// and an object that is not laid out as its type's. A wrong checksum is not
// refused here.
ReadVariable ReadVariableFile(const std::string& path);

// The checks of the object (after its length word) of a variable read back,
// for a file of one variable and for a group: a string's framing, a text's
// lines, which go to Lines. Refuses (exit 1, naming path, and the variable
// after inGroup: " NAME" in a group, "" alone) an object that is not laid out
// as its type's, and any type but a string's and a text's.
void CheckVariableObject(ReadVariable& v, const std::string& path, const std::string& inGroup);
