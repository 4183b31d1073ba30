// The variables of a TI-89 family variable file, read from its bytes as the
// layout of varfile.h lays out one variable; a table of several, with their
// folders, as a group file lays them out, is read too, so that the caller can
// say how many it found. Only the layout is read here: what the variables
// hold is the caller's to check.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "calcpack/varfile.h"

struct LaidOutVariable {
  std::string Folder, Name;
  std::uint8_t Type = 0;
  std::uint8_t Attribute = 0;
  Bytes Data;                // the length word, then the object
  std::uint16_t Stored = 0;  // the checksum the file holds after it
};

struct VariableFileLayout {
  std::string Model;  // as the link software names it: "TI89", "TI92+", "V200"
  std::vector<LaidOutVariable> Variables;
};

// The file's model and variables. Refuses (exit 1, naming path) bytes without
// a TI file signature, a file that is not a variable or group file of the
// TI-89 family (by its signature and its extension: .89s, .9xs, .v2s and the
// like), and a table or data that lie past the end of the file.
// named: the file was read by a name whose extension must tell the model,
// not through a pipe (standard input, a FIFO), where the signature alone does.
VariableFileLayout ReadVariableLayout(const Bytes& file, const std::string& path,
                                      bool named = true);

// The link software's name of a TI-89 variable type ("STR", "PRGM"), or empty.
std::string VariableTypeName(std::uint8_t type);
