#include "support/deckfixtures.h"

#include <sqlite3.h>
#include <zlib.h>
#include <zstd.h>

#include <stdexcept>

namespace {

void Le(std::string& out, std::uint32_t v, int bytes) {
  for (int k = 0; k < bytes; ++k) out.push_back(static_cast<char>(v >> (8 * k) & 0xFF));
}

std::string Deflated(const std::string& bytes) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, bytes.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string e = error ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error(e + " in " + sql);
  }
}

// Runs an insert with text and integer values bound in order.
struct Value {
  bool IsText;
  std::int64_t Number;
  std::string Text;
  Value(std::int64_t n) : IsText(false), Number(n) {}
  Value(int n) : IsText(false), Number(n) {}
  Value(std::string t) : IsText(true), Number(0), Text(std::move(t)) {}
  Value(const char* t) : IsText(true), Number(0), Text(t) {}
};

void Insert(sqlite3* db, const std::string& sql, const std::vector<Value>& values) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(db));
  for (std::size_t k = 0; k < values.size(); ++k) {
    const Value& v = values[k];
    if (v.IsText)
      sqlite3_bind_text(st, static_cast<int>(k + 1), v.Text.data(), static_cast<int>(v.Text.size()),
                        SQLITE_TRANSIENT);
    else sqlite3_bind_int64(st, static_cast<int>(k + 1), v.Number);
  }
  if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
  sqlite3_finalize(st);
}

int AsciiUnicase(void*, int an, const void* a, int bn, const void* b) {
  std::string x(static_cast<const char*>(a), an), y(static_cast<const char*>(b), bn);
  for (char& c : x) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : y) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return x.compare(y);
}

std::string Json(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

std::string Joined(const std::vector<std::string>& fields) {
  std::string flds;
  for (std::size_t k = 0; k < fields.size(); ++k) flds += (k ? "\x1f" : "") + fields[k];
  return flds;
}

const char NotesAndCards[] =
    "create table notes (id integer primary key, guid text not null, mid integer not null,"
    " mod integer not null, usn integer not null, tags text not null, flds text not null,"
    " sfld integer not null, csum integer not null, flags integer not null, data text not null);"
    "create table cards (id integer primary key, nid integer not null, did integer not null,"
    " ord integer not null, mod integer not null, usn integer not null, type integer not null,"
    " queue integer not null, due integer not null, ivl integer not null, factor integer not null,"
    " reps integer not null, lapses integer not null, left integer not null, odue integer not null,"
    " odid integer not null, flags integer not null, data text not null);";

// The database's file, and the database closed.
std::string ClosedImage(sqlite3* db) {
  sqlite3_int64 size = 0;
  unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0);
  std::string image(reinterpret_cast<char*>(bytes), static_cast<std::size_t>(size));
  sqlite3_free(bytes);
  sqlite3_close(db);
  return image;
}

}  // namespace

std::string MakeZip(const std::vector<ZipEntry>& entries) {
  std::string zip, directory;
  for (const ZipEntry& e : entries) {
    const std::string data = e.Deflate ? Deflated(e.Bytes) : e.Bytes;
    const auto crc = static_cast<std::uint32_t>(crc32(
        0, reinterpret_cast<const Bytef*>(e.Bytes.data()), static_cast<uInt>(e.Bytes.size())));
    const std::uint32_t at = static_cast<std::uint32_t>(zip.size());
    // The fields the local header and the directory entry share.
    std::string common;
    Le(common, 0, 2);
    Le(common, e.Deflate ? 8 : 0, 2);
    Le(common, 0, 4);
    Le(common, crc, 4);
    Le(common, static_cast<std::uint32_t>(data.size()), 4);
    Le(common, static_cast<std::uint32_t>(e.Bytes.size()), 4);
    Le(common, static_cast<std::uint32_t>(e.Name.size()), 2);
    zip += "PK\3\4";
    Le(zip, 20, 2);
    zip += common;
    Le(zip, 0, 2);
    zip += e.Name + data;
    directory += "PK\1\2";
    Le(directory, 20, 2);
    Le(directory, 20, 2);
    directory += common;
    Le(directory, 0, 2);  // extra field, comment, disk, attributes
    Le(directory, 0, 2);
    Le(directory, 0, 2);
    Le(directory, 0, 2);
    Le(directory, 0, 4);
    Le(directory, at, 4);
    directory += e.Name;
  }
  const auto directoryAt = static_cast<std::uint32_t>(zip.size());
  zip += directory + "PK\5\6";
  Le(zip, 0, 4);
  Le(zip, static_cast<std::uint32_t>(entries.size()), 2);
  Le(zip, static_cast<std::uint32_t>(entries.size()), 2);
  Le(zip, static_cast<std::uint32_t>(directory.size()), 4);
  Le(zip, directoryAt, 4);
  Le(zip, 0, 2);
  return zip;
}

std::string ZstdFrame(const std::string& bytes, bool withSize) {
  ZSTD_CCtx* c = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(c, ZSTD_c_contentSizeFlag, withSize ? 1 : 0);
  std::string out(ZSTD_compressBound(bytes.size()), '\0');
  ZSTD_outBuffer o{out.data(), out.size(), 0};
  ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
  // Streaming without a size given: the header cannot hold one.
  while (ZSTD_compressStream2(c, &o, &in, ZSTD_e_end) != 0) {
  }
  out.resize(o.pos);
  ZSTD_freeCCtx(c);
  return out;
}

std::string CollectionImage(const FixtureCollection& collection, int schema) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_create_collation(db, "unicase", SQLITE_UTF8, nullptr, AsciiUnicase);
  Exec(db, NotesAndCards);
  if (schema == 11) {
    Exec(db,
         "create table col (id integer primary key, crt integer not null, mod integer not null,"
         " scm integer not null, ver integer not null, dty integer not null, usn integer not null,"
         " ls integer not null, conf text not null, models text not null, decks text not null,"
         " dconf text not null, tags text not null)");
    std::string models = "{", decks = "{";
    for (const FixtureNoteType& t : collection.Types) {
      std::string flds;
      for (std::size_t k = 0; k < t.Fields.size(); ++k)
        flds += std::string(k ? "," : "") + "{\"name\":" + Json(t.Fields[k]) +
                ",\"ord\":" + std::to_string(k) + ",\"sticky\":false}";
      models += std::string(models.size() > 1 ? "," : "") + "\"" + std::to_string(t.Id) +
                "\":{\"id\":" + std::to_string(t.Id) + ",\"name\":" + Json(t.Name) +
                ",\"type\":" + (t.Cloze ? "1" : "0") + ",\"flds\":[" + flds + "]}";
    }
    for (const FixtureDeck& d : collection.Decks)
      decks += std::string(decks.size() > 1 ? "," : "") + "\"" + std::to_string(d.Id) +
               "\":{\"id\":" + std::to_string(d.Id) + ",\"name\":" + Json(d.Name) +
               ",\"dyn\":" + (d.Filtered ? "1" : "0") + "}";
    Insert(db, "insert into col values (1, 0, 0, 0, 11, 0, 0, 0, '{}', ?, ?, '{}', '{}')",
           {models + "}", decks + "}"});
  } else {
    Exec(db,
         "create table col (id integer primary key, crt integer not null, mod integer not null,"
         " scm integer not null, ver integer not null, dty integer not null, usn integer not null,"
         " ls integer not null, conf text not null, models text not null, decks text not null,"
         " dconf text not null, tags text not null);"
         "insert into col values (1, 0, 0, 0, " +
             std::to_string(schema) +
             ", 0, 0, 0, '', '', '', '', '');"
             "create table notetypes (id integer not null primary key, name text not null collate "
             "unicase,"
             " mtime_secs integer not null, usn integer not null, config blob not null);"
             "create unique index idx_notetypes_name on notetypes (name);"
             "create table fields (ntid integer not null, ord integer not null, name text not null"
             " collate unicase, config blob not null, primary key (ntid, ord)) without rowid;"
             "create table decks (id integer primary key not null, name text not null collate "
             "unicase,"
             " mtime_secs integer not null, usn integer not null, common blob not null, kind blob "
             "not null);"
             "create unique index idx_decks_name on decks (name);");
    for (const FixtureNoteType& t : collection.Types) {
      Insert(db, "insert into notetypes values (?, ?, 0, 0, ?)",
             {t.Id, t.Name, std::string(t.Cloze ? "\x08\x01\x1a\x02{}" : "\x1a\x02{}")});
      for (std::size_t k = 0; k < t.Fields.size(); ++k)
        Insert(db, "insert into fields values (?, ?, ?, '')",
               {t.Id, static_cast<std::int64_t>(k), t.Fields[k]});
    }
    for (const FixtureDeck& d : collection.Decks) {
      std::string name = d.Name;
      for (std::size_t at; (at = name.find("::")) != std::string::npos;)
        name.replace(at, 2, "\x1f");
      // The kind: field 1 (a normal deck's settings) or 2 (a filtered deck's).
      Insert(db, "insert into decks values (?, ?, 0, 0, '', ?)",
             {d.Id, name, std::string(d.Filtered ? "\x12\x00" : "\x0a\x00", 2)});
    }
  }
  for (const FixtureNote& n : collection.Notes)
    Insert(db, "insert into notes values (?, 'g', ?, 0, 0, '', ?, 0, 0, 0, '')",
           {n.Id, n.Type, Joined(n.Fields)});
  std::int64_t cardId = 1;
  for (const FixtureCard& c : collection.Cards)
    Insert(db, "insert into cards values (?, ?, ?, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ?, 0, '')",
           {cardId++, c.Note, c.Deck, c.HomeDeck});
  return ClosedImage(db);
}

std::string PlaceholderImage(int schema, bool olderText) {
  FixtureCollection c;
  c.Types = {{1, "Basic", false, {"Front", "Back"}}};
  c.Decks = {{1, "Default"}};
  c.Notes = {{1,
              1,
              {olderText ? "This file requires a newer version of Anki."
                         : "Please update to the latest Anki version, then import the "
                           ".colpkg/.apkg file again.",
               ""}}};
  c.Cards = {{1, 1}};
  return CollectionImage(c, schema);
}

std::string MetaMember(int version) { return std::string("\x08", 1) + static_cast<char>(version); }

FixtureCollection SampleCollection() {
  FixtureCollection c;
  c.Types = {{100, "Basic", false, {"Français", "English"}},
             {200, "Vocab", false, {"Word", "Meaning", "Example"}},
             {300, "Cloze", true, {"Text", "Back Extra"}}};
  c.Decks = {{1, "Default"}, {10, "Langues"}, {11, "Langues::Français"}, {12, "Filtered", true}};
  c.Notes = {{1001, 100, {"le chat", "the cat"}},
             {1002, 100, {"<b>le chien</b>", "the&nbsp;dog"}},
             {1003, 200, {"la maison", "the house", "Ma maison est grande."}},
             {1004, 300, {"Le {{c1::chat::animal}} dort sur le {{c2::lit}}.", ""}},
             {1005, 100, {"[sound:x.mp3]", "nothing"}}};
  c.Cards = {{1001, 11}, {1001, 12, 11}, {1002, 11}, {1003, 10}, {1004, 11}, {1005, 1}};
  return c;
}

const char SampleListing[] =
    "Decks (notes, subdecks' included):\n"
    "  Default  1\n"
    "  Filtered  0  filtered\n"
    "  Langues  4\n"
    "  Langues::Français  3\n"
    "Note types (kind, fields, notes):\n"
    "  Basic  normal  Français, English  3\n"
    "  Vocab  normal  Word, Meaning, Example  1\n"
    "  Cloze  cloze  Text, 'Back Extra'  1\n";

std::string ImageAfterSql(const std::string& image, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  std::string copy = image;
  sqlite3_deserialize(db, "main", reinterpret_cast<unsigned char*>(copy.data()),
                      static_cast<sqlite3_int64>(copy.size()),
                      static_cast<sqlite3_int64>(copy.size()), 0);
  // Into a database of its own, so that it may grow.
  sqlite3* grown = nullptr;
  sqlite3_open(":memory:", &grown);
  sqlite3_backup* b = sqlite3_backup_init(grown, "main", db, "main");
  sqlite3_backup_step(b, -1);
  sqlite3_backup_finish(b);
  sqlite3_close(db);
  sqlite3_create_collation(grown, "unicase", SQLITE_UTF8, nullptr, AsciiUnicase);
  Exec(grown, sql);
  return ClosedImage(grown);
}
