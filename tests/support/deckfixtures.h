// Flash-card packages made at test time: zips (stored or deflated members),
// zstd frames, and Anki collections of either schema (note types and decks
// as JSON in col, or as tables), written by SQLite from a plain description.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ZipEntry {
  std::string Name, Bytes;
  bool Deflate = true;
};
std::string MakeZip(const std::vector<ZipEntry>& entries);
// One zstd frame; withSize false leaves the content size out of its header,
// as a streaming writer does.
std::string ZstdFrame(const std::string& bytes, bool withSize);

struct FixtureNoteType {
  std::int64_t Id;
  std::string Name;
  bool Cloze = false;
  std::vector<std::string> Fields;
};
struct FixtureDeck {
  std::int64_t Id;
  std::string Name;  // levels joined by "::"
  bool Filtered = false;
};
struct FixtureNote {
  std::int64_t Id, Type;
  std::vector<std::string> Fields;
};
struct FixtureCard {
  std::int64_t Note, Deck;
  std::int64_t HomeDeck = 0;  // not 0: Deck is a filtered deck, this the card's home
};
struct FixtureCollection {
  std::vector<FixtureNoteType> Types;
  std::vector<FixtureDeck> Decks;
  std::vector<FixtureNote> Notes;
  std::vector<FixtureCard> Cards;
};

// The database file: schema 11 (JSON in col) or 18 (tables).
std::string CollectionImage(const FixtureCollection& collection, int schema);
// A database image changed by SQL, as a crafted package's would be (a table
// dropped and a view of the same name made in its place, ...).
std::string ImageAfterSql(const std::string& image, const std::string& sql);
// The collection Anki writes beside the real one: its one note says to update.
std::string PlaceholderImage(int schema, bool olderText = false);
// The "meta" member: protobuf field 1, the version.
std::string MetaMember(int version);

// A small collection of every kind of note: decks Langues, Langues::Français
// and a filtered deck; note types Basic (Français, English), Vocab (Word,
// Meaning, Example) and Cloze; a note with two cards, one in the filtered deck.
FixtureCollection SampleCollection();
// What --list says of the sample collection.
extern const char SampleListing[];
