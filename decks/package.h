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
#include <algorithm>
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

// Field k (from 0) of a note's fields, each ended or separated by 0x1F;
// empty past its last.
inline std::string_view FieldAt(std::string_view fields, std::size_t k) {
  for (; k > 0; --k) {
    const std::size_t end = fields.find('\x1f');
    if (end == std::string_view::npos) return {};
    fields.remove_prefix(end + 1);
  }
  return fields.substr(0, fields.find('\x1f'));
}
inline std::string_view NoteField(const PackageNote& note, std::size_t k) {
  return FieldAt(note.Fields, k);
}

// A note as a reader gives it out while it reads: views into the reader's
// own row, good until the next note is asked for.
struct PackageNoteView {
  std::int64_t Id = 0;
  std::uint32_t Type = 0;
  std::string_view Fields;  // as the note type orders them, separated by 0x1F
  // Indexes in PackageContents::Decks, each once; only when the request asks
  // for them.
  const std::uint32_t* Decks = nullptr;
  std::size_t DeckCount = 0;
};

// The notes of a package one at a time, in the order of their ids, while the
// reader holds the package open.
struct PackageNotes {
  void* Reader = nullptr;
  std::size_t Count = 0;  // how many notes the package holds: room is made once
  // The next note into note; false after the last.
  bool (*Next)(void* reader, PackageNoteView& note) = nullptr;
  // The deck a message names a note by, the home deck of its first card (an
  // index in PackageContents::Decks); -1 for a note in no deck.
  std::int64_t (*DeckOf)(void* reader, std::int64_t noteId) = nullptr;
};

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
  // Set: the notes are not held in the contents but given to Take one at a
  // time, once the decks and note types are read and before the package is
  // closed. The zip's bytes are read no more by then: the taker may give
  // them up. NotesWithDecks: each note comes with its decks, which the cards
  // give (read only then).
  void* Taker = nullptr;
  void (*Take)(void* taker, const PackageContents& contents, PackageNotes& notes) = nullptr;
  bool NotesWithDecks = false;
};

// The notes held in the contents, given out as a reader gives them: from
// the readers that hold every note, and for the tests.
struct HeldNotes {
  const PackageContents* Contents = nullptr;
  std::size_t At = 0;
};
inline PackageNotes GiveHeldNotes(HeldNotes& held) {
  PackageNotes notes;
  notes.Reader = &held;
  notes.Count = held.Contents->Notes.size();
  notes.Next = [](void* reader, PackageNoteView& view) {
    auto& h = *static_cast<HeldNotes*>(reader);
    if (h.At == h.Contents->Notes.size()) return false;
    const PackageNote& note = h.Contents->Notes[h.At++];
    view.Id = note.Id;
    view.Type = note.Type;
    view.Fields = note.Fields;
    view.Decks = note.Decks.data();
    view.DeckCount = note.Decks.size();
    return true;
  };
  notes.DeckOf = [](void* reader, std::int64_t noteId) -> std::int64_t {
    const auto& all = static_cast<HeldNotes*>(reader)->Contents->Notes;
    const auto note =
        std::lower_bound(all.begin(), all.end(), noteId,
                         [](const PackageNote& n, std::int64_t id) { return n.Id < id; });
    if (note == all.end() || note->Id != noteId || note->Decks.empty()) return -1;
    return note->Decks[0];
  };
  return notes;
}

// Whether bytes begin as a zip does (a local header, or the end record of an
// empty zip).
inline bool LooksLikeZip(std::string_view bytes) {
  return bytes.substr(0, 4) == "PK\3\4" || bytes.substr(0, 4) == "PK\5\6";
}

// The name the program loads the readers by, and the symbol it calls.
constexpr const char* PackageReaderFile = "pairlists-decks.so";
constexpr const char* PackageReaderSymbol = "CalctoolsReadPackage";
using PackageReaderCall = void (*)(const PackageRequest*, PackageContents*);
