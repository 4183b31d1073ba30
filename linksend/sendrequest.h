// What Calcpack hands the sending library, calcpack-send.so: the variables
// of the files to send, already read and checked by Calcpack's own reader,
// the cable and the model. The library links the link libraries (libticalcs2,
// libticables2 and what they bring), which no other run loads.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SendVariable {
  std::string Folder, Name;
  std::uint8_t Type = 0;
  std::uint8_t Attribute = 0;      // as the file holds it: 3 archived
  std::vector<std::uint8_t> Data;  // the variable's length word, then its object
  std::string Shown;               // "main\fr", printable, as the messages show it
};

struct SendFile {
  std::string Shown;  // the file's name as the messages show it, printable
  std::vector<SendVariable> Variables;
};

struct SendRequest {
  std::string Cable;  // as the link library names it ("SilverLink"); empty: probe USB
  std::string Model;  // "TI89", "TI92+" or "V200"
  std::vector<SendFile> Files;
  // Called once a file is sent, with the cable's name as the library knows it.
  void (*Sent)(const SendFile& file, const std::string& cable) = nullptr;
  // Ends the run with one line that says why; never returns.
  void (*Refuse)(const std::string& reason) = nullptr;
};

// The name the program loads the library by, and the symbol it calls.
constexpr const char* SenderFile = "calcpack-send.so";
constexpr const char* SenderSymbol = "CalctoolsSendFiles";
using SenderCall = void (*)(const SendRequest*);
