#include "decks/ankiread.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "decks/casefold.h"
#include "decks/collectionlimits.h"
#include "decks/zstdread.h"

namespace {

using RefuseCall = void (*)(const std::string& reason);

[[noreturn]] void Refuse(RefuseCall refuse, const std::string& reason) {
  refuse(reason);
  std::abort();
}

// ---- The collection's member ------------------------------------------------

const char* const CollectionNames[] = {nullptr, "collection.anki2", "collection.anki21",
                                       "collection.anki21b"};
constexpr int NewestVersion = 3;

// The texts of the one note of the collection that Anki writes beside the
// real one for versions that cannot read the real one.
const char* const PlaceholderTexts[] = {
    "Please update to the latest Anki version, then import the .colpkg/.apkg file again.",
    "This file requires a newer version of Anki.",
};

bool ReadVarint(std::string_view s, std::size_t& at, std::uint64_t& value) {
  value = 0;
  for (int shift = 0; shift < 64 && at < s.size(); shift += 7) {
    const auto b = static_cast<unsigned char>(s[at++]);
    value |= std::uint64_t{b & 0x7Fu} << shift;
    if ((b & 0x80) == 0) return true;
  }
  return false;
}

// ---- The database -------------------------------------------------------------

int CompareUnicase(void*, int aLength, const void* a, int bLength, const void* b) {
  return CompareFolded(std::string_view(static_cast<const char*>(a), aLength),
                       std::string_view(static_cast<const char*>(b), bLength));
}

struct Collection {
  sqlite3* Db = nullptr;
  std::string Image;  // the database file, which SQLite reads in place
  std::string Member;
  RefuseCall RefuseWith = nullptr;
  mutable StepBudget Steps;  // of the statement running
  ~Collection() { sqlite3_close(Db); }
};

// What stopped a statement, in words: one of the limits the collection is
// read under, else SQLite's own.
std::string DatabaseFailure(const Collection& c) {
  if (c.Steps.Spent)
    return "it takes more than the " + std::to_string(c.Steps.Budget) +
           " steps a collection of its size needs";
  switch (sqlite3_errcode(c.Db)) {
    case SQLITE_NOMEM:
      return "it needs more than the " + std::to_string(HeapLimitFor(c.Image.size()) >> 20) +
             " MiB of memory a collection of its size needs";
    case SQLITE_TOOBIG:
      return "it holds a text or blob longer than " + std::to_string(CollectionLengthLimit >> 20) +
             " MiB";
    default: return sqlite3_errmsg(c.Db);
  }
}

[[noreturn]] void RefuseDatabase(const Collection& c, const std::string& what) {
  Refuse(c.RefuseWith, c.Member + ": " + what + ": " + DatabaseFailure(c));
}

// The collection is data: every table the reader reads must be a table of
// its own, not a view or anything else that would run the file's code.
void CheckTables(const Collection& c, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const std::string what = c.Member + ": the collection's " + name;
    switch (KindOfTable(c.Db, name)) {
      case TableKind::Table: break;
      case TableKind::Missing: Refuse(c.RefuseWith, what + " table is missing");
      case TableKind::View: Refuse(c.RefuseWith, what + " are not a table (they are a view)");
      case TableKind::Virtual:
        Refuse(c.RefuseWith, what + " are not a table (they are a virtual table)");
      case TableKind::Triggered:
        Refuse(c.RefuseWith, what + " are not a plain table (they have a trigger)");
      case TableKind::Failed: RefuseDatabase(c, std::string("the ") + name + " cannot be read");
    }
  }
}

void OpenCollection(Collection& c) {
  // A database left in WAL mode opens from memory only as a rollback one.
  if (c.Image.size() > 19 && c.Image[18] == 2 && c.Image[19] == 2) c.Image[18] = c.Image[19] = 1;
  if (sqlite3_open_v2(":memory:", &c.Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK)
    RefuseDatabase(c, "the database does not open");
  c.Steps.Budget = StepsFor(c.Image.size());
  LimitConnection(c.Db, c.Steps);
  const auto size = static_cast<sqlite3_int64>(c.Image.size());
  if (sqlite3_deserialize(c.Db, "main", reinterpret_cast<unsigned char*>(c.Image.data()), size,
                          size, SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
    RefuseDatabase(c, "the database does not open");
  // The pages are in memory already: a small cache keeps them from being held twice.
  sqlite3_exec(c.Db, "pragma cache_size = -256", nullptr, nullptr, nullptr);
  sqlite3_create_collation_v2(c.Db, "unicase", SQLITE_UTF8, nullptr, CompareUnicase, nullptr);
}

struct Statement {
  sqlite3_stmt* S = nullptr;
  ~Statement() { sqlite3_finalize(S); }
};

// Runs sql, calling row for each row; what names the reading in a refusal.
template <typename Row>
void EachRow(const Collection& c, const char* sql, const std::string& what, Row row) {
  Statement st;
  c.Steps.Used = 0;
  if (sqlite3_prepare_v2(c.Db, sql, -1, &st.S, nullptr) != SQLITE_OK) RefuseDatabase(c, what);
  int status;
  while ((status = sqlite3_step(st.S)) == SQLITE_ROW) row(st.S);
  if (status != SQLITE_DONE) RefuseDatabase(c, what);
}

std::string_view ColumnText(sqlite3_stmt* s, int column) {
  const void* bytes = sqlite3_column_blob(s, column);
  const int n = sqlite3_column_bytes(s, column);
  return bytes ? std::string_view(static_cast<const char*>(bytes), n) : std::string_view();
}

bool HasTable(const Collection& c, const char* name) {
  bool found = false;
  Statement st;
  if (sqlite3_prepare_v2(c.Db,
                         "select 1 from sqlite_schema where type in ('table', 'view') and name = ?"
                         " collate nocase",
                         -1, &st.S, nullptr) != SQLITE_OK)
    RefuseDatabase(c, "the database cannot be read");
  sqlite3_bind_text(st.S, 1, name, -1, SQLITE_STATIC);
  const int status = sqlite3_step(st.S);
  if (status == SQLITE_ROW) found = true;
  else if (status != SQLITE_DONE) RefuseDatabase(c, "the database cannot be read");
  return found;
}

bool IsPlaceholder(const Collection& c) {
  std::int64_t notes = 0;
  bool placeholder = false;
  EachRow(c, "select flds from notes limit 2", "the notes cannot be read", [&](sqlite3_stmt* s) {
    ++notes;
    const std::string_view flds = ColumnText(s, 0);
    for (const char* text : PlaceholderTexts)
      if (flds.find(text) != std::string_view::npos) placeholder = true;
  });
  return notes == 1 && placeholder;
}

// ---- Decks and note types -------------------------------------------------------

struct Ids {
  std::map<std::int64_t, std::size_t> Decks, Types;
};

void AddDeck(PackageContents& contents, Ids& ids, std::int64_t id, std::string name,
             bool filtered) {
  ids.Decks[id] = contents.Decks.size();
  if (filtered) contents.FilteredDecks.push_back(static_cast<std::uint32_t>(contents.Decks.size()));
  contents.Decks.push_back(std::move(name));
}

// The older schema: the note types and decks are JSON in the one row of col.
void ReadJsonSchema(const Collection& c, PackageContents& contents, Ids& ids) {
  EachRow(c,
          "select cast(m.key as integer), json_extract(m.value, '$.name'),"
          " json_extract(m.value, '$.type') from col, json_each(col.models) m",
          "the note types (col.models) cannot be read", [&](sqlite3_stmt* s) {
            PackageNoteType type;
            type.Name = ColumnText(s, 1);
            if (sqlite3_column_int(s, 2) == 1) type.Cloze = ClozeSyntax::Anki;
            ids.Types[sqlite3_column_int64(s, 0)] = contents.Types.size();
            contents.Types.push_back(std::move(type));
          });
  EachRow(c,
          "select cast(m.key as integer), json_extract(f.value, '$.name') from col,"
          " json_each(col.models) m, json_each(m.value, '$.flds') f"
          " order by 1, json_extract(f.value, '$.ord')",
          "the note types' fields (col.models) cannot be read", [&](sqlite3_stmt* s) {
            auto at = ids.Types.find(sqlite3_column_int64(s, 0));
            if (at != ids.Types.end())
              contents.Types[at->second].Fields.emplace_back(ColumnText(s, 1));
          });
  EachRow(c,
          "select cast(d.key as integer), json_extract(d.value, '$.name'),"
          " json_extract(d.value, '$.dyn') from col, json_each(col.decks) d",
          "the decks (col.decks) cannot be read", [&](sqlite3_stmt* s) {
            // "dyn" is 1 for a filtered deck.
            AddDeck(contents, ids, sqlite3_column_int64(s, 0), std::string(ColumnText(s, 1)),
                    sqlite3_column_int(s, 2) == 1);
          });
}

// The newer schema: tables of note types, fields and decks; the levels of a
// deck's name are joined by 0x1F there.
void ReadTableSchema(const Collection& c, PackageContents& contents, Ids& ids) {
  EachRow(c, "select id, name, config from notetypes", "the note types cannot be read",
          [&](sqlite3_stmt* s) {
            PackageNoteType type;
            type.Name = ColumnText(s, 1);
            // The config's first field is the kind, 1 for cloze: bytes 08 01.
            if (ColumnText(s, 2).substr(0, 2) == std::string_view("\x08\x01", 2))
              type.Cloze = ClozeSyntax::Anki;
            ids.Types[sqlite3_column_int64(s, 0)] = contents.Types.size();
            contents.Types.push_back(std::move(type));
          });
  EachRow(c, "select ntid, name from fields order by ntid, ord", "the fields cannot be read",
          [&](sqlite3_stmt* s) {
            auto at = ids.Types.find(sqlite3_column_int64(s, 0));
            if (at != ids.Types.end())
              contents.Types[at->second].Fields.emplace_back(ColumnText(s, 1));
          });
  EachRow(c, "select id, name, kind from decks", "the decks cannot be read", [&](sqlite3_stmt* s) {
    std::string name;
    for (char ch : ColumnText(s, 1))
      if (ch == '\x1f') name += "::";
      else name.push_back(ch);
    // The kind is a message whose field 1 is a normal deck's settings and
    // field 2 a filtered deck's: it begins 0x12 for a filtered deck.
    AddDeck(contents, ids, sqlite3_column_int64(s, 0), std::move(name),
            ColumnText(s, 2).substr(0, 1) == "\x12");
  });
}

// ---- Notes and cards --------------------------------------------------------------

// The notes one at a time, from one statement over them in the order of
// their ids, each given as views into its row. Their decks, when they are
// asked for, come from the cards read before the first note: each card's
// note and home deck (a card in a filtered deck counts in its home deck), in
// the order of the notes, then of the cards.
struct NoteReading {
  const Collection* C = nullptr;
  const Ids* Known = nullptr;
  Statement Notes, DeckOfNote;
  std::vector<std::pair<std::int64_t, std::uint32_t>> CardDecks;
  std::size_t CardAt = 0;
  std::vector<std::uint32_t> Decks;  // of the note given last
  std::int64_t LastMid = 0, LastType = -1;
};

void StartNotes(NoteReading& r, const Collection& c, const Ids& ids, bool withDecks) {
  r.C = &c;
  r.Known = &ids;
  if (withDecks) {
    EachRow(c, "select nid, case when odid != 0 then odid else did end from cards",
            "the cards cannot be read", [&](sqlite3_stmt* s) {
              auto deck = ids.Decks.find(sqlite3_column_int64(s, 1));
              if (deck != ids.Decks.end())
                r.CardDecks.emplace_back(sqlite3_column_int64(s, 0),
                                         static_cast<std::uint32_t>(deck->second));
            });
    std::stable_sort(r.CardDecks.begin(), r.CardDecks.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  c.Steps.Used = 0;  // the notes' statement has the budget of one statement
  if (sqlite3_prepare_v2(c.Db, "select id, mid, flds from notes order by id", -1, &r.Notes.S,
                         nullptr) != SQLITE_OK)
    RefuseDatabase(c, "the notes cannot be read");
}

bool NextNote(void* reader, PackageNoteView& note) {
  NoteReading& r = *static_cast<NoteReading*>(reader);
  const Collection& c = *r.C;
  const int status = sqlite3_step(r.Notes.S);
  if (status == SQLITE_DONE) return false;
  if (status != SQLITE_ROW) RefuseDatabase(c, "the notes cannot be read");
  sqlite3_stmt* s = r.Notes.S;
  note.Id = sqlite3_column_int64(s, 0);
  note.Fields = ColumnText(s, 2);
  if (note.Fields.find('\0') != std::string_view::npos)
    Refuse(c.RefuseWith,
           c.Member + ": note " + std::to_string(note.Id) + ": its fields hold a NUL byte");
  // Notes of one type mostly follow one another: the last type found is
  // looked at first.
  const std::int64_t mid = sqlite3_column_int64(s, 1);
  if (mid != r.LastMid || r.LastType < 0) {
    auto type = r.Known->Types.find(mid);
    if (type == r.Known->Types.end())
      Refuse(c.RefuseWith, c.Member + ": note " + std::to_string(note.Id) +
                               " is of a note type the collection does not hold");
    r.LastMid = mid;
    r.LastType = static_cast<std::int64_t>(type->second);
  }
  note.Type = static_cast<std::uint32_t>(r.LastType);
  r.Decks.clear();
  while (r.CardAt < r.CardDecks.size() && r.CardDecks[r.CardAt].first < note.Id) ++r.CardAt;
  for (; r.CardAt < r.CardDecks.size() && r.CardDecks[r.CardAt].first == note.Id; ++r.CardAt)
    if (std::find(r.Decks.begin(), r.Decks.end(), r.CardDecks[r.CardAt].second) == r.Decks.end())
      r.Decks.push_back(r.CardDecks[r.CardAt].second);
  note.Decks = r.Decks.data();
  note.DeckCount = r.Decks.size();
  return true;
}

// Asked only for the few notes a message names: the cards of one note, by
// the index on their notes.
std::int64_t DeckOfNote(void* reader, std::int64_t noteId) {
  NoteReading& r = *static_cast<NoteReading*>(reader);
  const Collection& c = *r.C;
  if (r.DeckOfNote.S == nullptr &&
      sqlite3_prepare_v2(c.Db,
                         "select case when odid != 0 then odid else did end from cards"
                         " where nid = ? order by id",
                         -1, &r.DeckOfNote.S, nullptr) != SQLITE_OK)
    RefuseDatabase(c, "the cards cannot be read");
  sqlite3_reset(r.DeckOfNote.S);
  sqlite3_bind_int64(r.DeckOfNote.S, 1, noteId);
  int status;
  while ((status = sqlite3_step(r.DeckOfNote.S)) == SQLITE_ROW) {
    auto deck = r.Known->Decks.find(sqlite3_column_int64(r.DeckOfNote.S, 0));
    if (deck != r.Known->Decks.end()) return static_cast<std::int64_t>(deck->second);
  }
  if (status != SQLITE_DONE) RefuseDatabase(c, "the cards cannot be read");
  return -1;
}

// Every note held, with its decks (--list).
void ReadNotes(NoteReading& r, PackageContents& contents) {
  PackageNoteView view;
  while (NextNote(&r, view)) {
    PackageNote& note = contents.Notes.emplace_back();
    note.Id = view.Id;
    note.Type = view.Type;
    note.Fields.reserve(view.Fields.size() + 1);
    note.Fields.append(view.Fields).push_back('\x1f');
    note.Decks.assign(view.Decks, view.Decks + view.DeckCount);
  }
}

// The collection's database file. The newest generation's is zstd, stored
// as it is (decoded in place then) or deflated; the inflated frame and what
// it decodes to share the member's one budget.
std::string CollectionImage(std::string_view zip, const ZipMember& member, RefuseCall refuse) {
  UnpackBudget budget = MemberBudget(zip.size());
  if (member.Name != CollectionNames[3]) return UnpackMember(zip, member, refuse, budget);
  if (member.Method == 0)
    return DecodeZstd(StoredBytes(zip, member, refuse), member.Name, budget, refuse);
  const std::string frames = UnpackMember(zip, member, refuse, budget);
  return DecodeZstd(frames, member.Name, budget, refuse);
}

}  // namespace

int AnkiMetaVersion(std::string_view meta) {
  std::size_t at = 0;
  while (at < meta.size()) {
    std::uint64_t key = 0, value = 0;
    if (!ReadVarint(meta, at, key)) return 0;
    switch (key & 7) {
      case 0:
        if (!ReadVarint(meta, at, value)) return 0;
        if (key >> 3 == 1) return value > 1000 ? 1000 : static_cast<int>(value);
        break;
      case 1: at += 8; break;
      case 5: at += 4; break;
      case 2:
        if (!ReadVarint(meta, at, value) || value > meta.size() - std::min(at, meta.size()))
          return 0;
        at += value;
        break;
      default: return 0;
    }
  }
  return 0;
}

bool IsAnkiPackage(const std::vector<ZipMember>& members) {
  for (const char* name : {"meta", "collection.anki2", "collection.anki21", "collection.anki21b"})
    if (FindMember(members, name)) return true;
  return false;
}

void ReadAnkiPackage(const PackageRequest& request, const std::vector<ZipMember>& members,
                     PackageContents& contents) {
  const std::string_view zip = request.Bytes;
  const RefuseCall refuse = request.Refuse;
  int version = 0;
  if (const ZipMember* meta = FindMember(members, "meta")) {
    version = AnkiMetaVersion(UnpackMember(zip, *meta, refuse));
    if (version > NewestVersion)
      Refuse(refuse, "a package of version " + std::to_string(version) +
                         ", from an Anki newer than pairlists knows (it reads 1 to 3)");
  }
  if (version == 0) version = FindMember(members, CollectionNames[2]) ? 2 : 1;
  const ZipMember* member = FindMember(members, CollectionNames[version]);
  if (member == nullptr)
    Refuse(refuse,
           std::string("an Anki package without its collection ") + CollectionNames[version]);

  Collection c;
  c.RefuseWith = refuse;
  c.Member = member->Name;
  c.Image = CollectionImage(zip, *member, refuse);
  // SQLite's memory, for this reading only (the limit is the process's).
  const HeapLimitScope heapLimit(HeapLimitFor(c.Image.size()));
  OpenCollection(c);
  CheckTables(c, {"notes"});
  if (IsPlaceholder(c))
    Refuse(refuse, c.Member +
                       " is only the note Anki writes for versions that cannot read the"
                       " package (\"Please update ...\"), and the package holds no other"
                       " collection pairlists reads");
  Ids ids;
  if (HasTable(c, "notetypes")) {
    CheckTables(c, {"notetypes", "fields", "decks", "cards"});
    ReadTableSchema(c, contents, ids);
  } else {
    CheckTables(c, {"col", "cards"});
    ReadJsonSchema(c, contents, ids);
  }
  contents.Kind = "Anki package";
  NoteReading reading;
  StartNotes(reading, c, ids, request.Take == nullptr || request.NotesWithDecks);
  if (request.Take == nullptr) {
    ReadNotes(reading, contents);
    return;
  }
  PackageNotes notes;
  notes.Reader = &reading;
  EachRow(c, "select count(*) from notes", "the notes cannot be read", [&](sqlite3_stmt* s) {
    notes.Count = static_cast<std::size_t>(std::max<sqlite3_int64>(sqlite3_column_int64(s, 0), 0));
  });
  notes.Next = NextNote;
  notes.DeckOf = DeckOfNote;
  request.Take(request.Taker, contents, notes);
}
