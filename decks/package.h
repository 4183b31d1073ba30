// What a flash-card program's package holds, as the readers of this folder
// take it out: the decks, the note types with their fields, and each note's
// fields and the decks its cards are in. Anki's packages (.apkg, .colpkg) and
// Mnemosyne's card sets (.cards) are zips; which one a zip is, its members say.
//
// The readers are a library of their own, loaded by the program only when it
// meets a zip (they bring SQLite, zlib, zstd and expat with them). A package
// that cannot be read is refused through the caller's Refuse, which never
// returns; nothing of the package is written anywhere.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class ClozeSyntax {
  None,       // a note type of fields to pick from
  Anki,       // {{c1::answer::hint}} in the first field
  Mnemosyne,  // [answer] or [answer:hint] in the first field
  // Mnemosyne's sentence: the first field a sentence with [word] marks, shown
  // whole against its meaning, and each mark a cloze of its own.
  MnemosyneSentence,
};

struct PackageNoteType {
  std::string Name;
  ClozeSyntax Cloze = ClozeSyntax::None;
  std::vector<std::string> Fields;  // in order
  // The fields a card shows by default, from 0.
  std::size_t HeadField = 0, TranslationField = 1;
};

// A large collection holds tens of thousands of notes: a note keeps its
// fields as one string, as the collection does.
struct PackageNote {
  std::int64_t Id = 0;
  std::uint32_t Type = 0;            // index in PackageContents::Types
  std::string Fields;                // as the note type orders them, each
                                     // ended by 0x1F, markup kept
  std::vector<std::uint32_t> Decks;  // indexes in PackageContents::Decks, each once
};

// Field k of a note (from 0); empty past its last.
inline std::string_view NoteField(const PackageNote& note, std::size_t k) {
  std::string_view rest = note.Fields;
  for (; k > 0; --k) {
    const std::size_t end = rest.find('\x1f');
    if (end == std::string_view::npos) return {};
    rest.remove_prefix(end + 1);
  }
  return rest.substr(0, rest.find('\x1f'));
}

struct PackageContents {
  const char* Kind = "";           // "Anki package", "Mnemosyne card set"
  std::vector<std::string> Decks;  // full names, levels joined by "::"
  // Indexes in Decks of the filtered decks: a card in one counts in its home
  // deck, so a filtered deck holds no note of its own.
  std::vector<std::uint32_t> FilteredDecks;
  std::vector<PackageNoteType> Types;
  std::vector<PackageNote> Notes;  // in the order of their ids
};

struct PackageRequest {
  std::string_view Bytes;  // the whole zip
  // Ends the run with one line that says why; never returns.
  void (*Refuse)(const std::string& reason) = nullptr;
};

// Whether bytes begin as a zip does (a local header, or the end record of an
// empty zip).
inline bool LooksLikeZip(std::string_view bytes) {
  return bytes.substr(0, 4) == "PK\3\4" || bytes.substr(0, 4) == "PK\5\6";
}

// The name the program loads the readers by, and the symbol it calls.
constexpr const char* PackageReaderFile = "pairlists-decks.so";
constexpr const char* PackageReaderSymbol = "CalctoolsReadPackage";
using PackageReaderCall = void (*)(const PackageRequest*, PackageContents*);
