// The link cables that --cable names, in the words a user types and as the
// link library itself names them (its names are what the sending library
// hands it). Checked on the command line, before any file is written.
#pragma once
#include <string_view>

struct CableWord {
  const char* Word;   // as typed: "silverlink"
  const char* Shown;  // as the link library names it, and our messages: "SilverLink"
};

// Every cable --cable takes, the usual ones first.
extern const CableWord CableWords[10];

// The cable typed as word (in any case), or null when there is none.
const CableWord* CableNamed(std::string_view word);

// The words, for a message: "silverlink, directlink, ... or tcps".
const char* CableWordList();
