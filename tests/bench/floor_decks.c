/* The floor of pairlists --table [--split] PACKAGE NAME for a flash-card
 * package of one note type of two fields: the package in one read, the
 * collection inflated (or its zstd frame decoded) straight into the buffer
 * SQLite reads, one select of the notes' fields in id order, each field made
 * plain by the text rule written here, and the calculator text handed to the
 * packager as pairlists does. It checks nothing a hostile package would need
 * checked; the header comes from the command line.
 *
 *   floor_decks [--split] PACKAGE NAME HEADER */
#include <sqlite3.h>
#include <zlib.h>
#include <zstd.h>

#include "floor_handoff.h"

static unsigned Le(const unsigned char* p, int bytes) {
  unsigned v = 0;
  for (int k = bytes - 1; k >= 0; --k) v = v << 8 | p[k];
  return v;
}

/* The collection's member, unpacked into memory SQLite may own. */
static unsigned char* Collection(const unsigned char* zip, size_t n, size_t* size) {
  size_t end = n - 22;
  while (end > 0 && memcmp(zip + end, "PK\5\6", 4) != 0) --end;
  const unsigned count = Le(zip + end + 10, 2);
  size_t at = Le(zip + end + 16, 4);
  for (unsigned k = 0; k < count; ++k) {
    const unsigned char* e = zip + at;
    const unsigned nameLength = Le(e + 28, 2);
    const char* name = (const char*)e + 46;
    const int zstdFrame = nameLength == 18 && memcmp(name, "collection.anki21b", 18) == 0;
    if (zstdFrame || (nameLength == 16 && memcmp(name, "collection.anki2", 16) == 0)) {
      const unsigned char* local = zip + Le(e + 42, 4);
      const unsigned char* packed = local + 30 + Le(local + 26, 2) + Le(local + 28, 2);
      const size_t packedSize = Le(e + 20, 4);
      if (zstdFrame) {
        const unsigned long long frame = ZSTD_getFrameContentSize(packed, packedSize);
        if (frame == ZSTD_CONTENTSIZE_ERROR || frame == ZSTD_CONTENTSIZE_UNKNOWN)
          FloorFail("no frame size");
        unsigned char* db = (unsigned char*)sqlite3_malloc64(frame);
        *size = ZSTD_decompress(db, frame, packed, packedSize);
        if (ZSTD_isError(*size)) FloorFail("the frame does not decode");
        return db;
      }
      *size = Le(e + 24, 4);
      unsigned char* db = (unsigned char*)sqlite3_malloc64(*size);
      z_stream z;
      memset(&z, 0, sizeof z);
      if (inflateInit2(&z, -MAX_WBITS) != Z_OK) FloorFail("zlib");
      z.next_in = (Bytef*)packed;
      z.avail_in = (uInt)packedSize;
      z.next_out = db;
      z.avail_out = (uInt)*size;
      if (inflate(&z, Z_FINISH) != Z_STREAM_END) FloorFail("the member does not inflate");
      inflateEnd(&z);
      return db;
    }
    at += 46 + nameLength + Le(e + 30, 2) + Le(e + 32, 2);
  }
  FloorFail("no collection");
  return NULL;
}

static int StartsNoCase(const unsigned char* s, const unsigned char* end, const char* p) {
  for (; *p; ++s, ++p)
    if (s >= end || (*s | 0x20) != *p) return 0;
  return 1;
}

/* Past the first `close` from s, or end. */
static const unsigned char* After(const unsigned char* s, const unsigned char* end,
                                  const char* close) {
  for (; s < end; ++s)
    if (StartsNoCase(s, end, close)) return s + strlen(close);
  return end;
}

static int Letter(unsigned char c) { return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }

static unsigned char* PutUtf8(unsigned char* o, unsigned long cp) {
  if (cp < 0x80) *o++ = (unsigned char)cp;
  else if (cp < 0x800)
    *o++ = (unsigned char)(0xC0 | cp >> 6), *o++ = (unsigned char)(0x80 | (cp & 0x3F));
  else if (cp < 0x10000)
    *o++ = (unsigned char)(0xE0 | cp >> 12), *o++ = (unsigned char)(0x80 | (cp >> 6 & 0x3F)),
    *o++ = (unsigned char)(0x80 | (cp & 0x3F));
  else
    *o++ = (unsigned char)(0xF0 | cp >> 18), *o++ = (unsigned char)(0x80 | (cp >> 12 & 0x3F)),
    *o++ = (unsigned char)(0x80 | (cp >> 6 & 0x3F)), *o++ = (unsigned char)(0x80 | (cp & 0x3F));
  return o;
}

/* The text rule: markup, sounds and typing boxes gone, entities decoded
 * (numeric ones, and the named ones the benchmark's notes use), blanks and
 * line breaks one blank, the ends trimmed. Writes at o; gives the end. */
static unsigned char* Clean(const unsigned char* s, const unsigned char* end, unsigned char* o) {
  unsigned char* const start = o;
  int blank = 0;
  while (s < end) {
    const unsigned char c = *s;
    if (c <= ' ' || c == 0x7F) {
      blank = 1, ++s;
      continue;
    }
    if (c == '[' && end - s >= 7 && memcmp(s, "[sound:", 7) == 0) {
      s = After(s + 7, end, "]");
      continue;
    }
    if (c == '[' && end - s >= 7 && memcmp(s, "[[type:", 7) == 0) {
      s = After(s + 7, end, "]]");
      continue;
    }
    if (c == '<' && end - s >= 2) {
      if (end - s >= 4 && memcmp(s, "<!--", 4) == 0) {
        s = After(s + 4, end, "-->");
        continue;
      }
      const unsigned char* close = (const unsigned char*)memchr(s, '>', (size_t)(end - s));
      if (close && (Letter(s[1]) || s[1] == '/' || s[1] == '!' || s[1] == '?')) {
        const unsigned char* name = s + 1 + (s[1] == '/');
        const unsigned char* e = name;
        while (e < close && (Letter(*e) || (*e >= '0' && *e <= '9'))) ++e;
        const size_t len = (size_t)(e - name);
        if (s[1] != '/' && ((len == 5 && StartsNoCase(name, e, "style")) ||
                            (len == 6 && StartsNoCase(name, e, "script")))) {
          s = After(After(close + 1, end, len == 5 ? "</style" : "</script"), end, ">");
          continue;
        }
        if ((len == 2 && StartsNoCase(name, e, "br")) || (len == 3 && StartsNoCase(name, e, "div")))
          blank = 1;
        s = close + 1;
        continue;
      }
    }
    if (c == '&') {
      const unsigned char* semi = (const unsigned char*)memchr(s, ';', (size_t)(end - s));
      if (semi && semi - s >= 2 && semi - s <= 40) {
        const size_t len = (size_t)(semi - s - 1);
        const char* name = (const char*)s + 1;
        unsigned long cp = 0x110000;
        if (name[0] == '#') {
          char* stop;
          const int hex = len > 1 && (name[1] | 0x20) == 'x';
          cp = strtoul(name + 1 + hex, &stop, hex ? 16 : 10);
          if (stop != (const char*)semi || len == 1u + hex || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0x110000;
        } else if (len == 4 && memcmp(name, "nbsp", 4) == 0) cp = 0xA0;
        else if (len == 3 && memcmp(name, "amp", 3) == 0) cp = '&';
        else if (len == 2 && memcmp(name, "lt", 2) == 0) cp = '<';
        else if (len == 2 && memcmp(name, "gt", 2) == 0) cp = '>';
        else if (len == 4 && memcmp(name, "quot", 4) == 0) cp = '"';
        if (cp < 0x110000) {
          s = semi + 1;
          if (cp < 0x20 || (cp >= 0x7F && cp <= 0xA0)) blank = 1; /* controls and nbsp */
          else {
            if (blank && o > start) *o++ = ' ';
            blank = 0;
            o = PutUtf8(o, cp);
          }
          continue;
        }
      }
    }
    const unsigned char* run = s + 1;
    while (run<end&& * run> ' ' && *run != 0x7F && *run != '<' && *run != '[' && *run != '&') ++run;
    if (blank && o > start) *o++ = ' ';
    blank = 0;
    memcpy(o, s, (size_t)(run - s));
    o += run - s;
    s = run;
  }
  return o;
}

int main(int argc, char** argv) {
  const int split = argc > 1 && strcmp(argv[1], "--split") == 0;
  if (argc != 4 + split) FloorFail("usage: floor_decks [--split] PACKAGE NAME HEADER");
  size_t n, size;
  const unsigned char* zip = FloorRead(argv[1 + split], &n);
  unsigned char* image = Collection(zip, n, &size);
  sqlite3* db;
  if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, NULL) !=
          SQLITE_OK ||
      sqlite3_deserialize(db, "main", image, (sqlite3_int64)size, (sqlite3_int64)size,
                          SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) !=
          SQLITE_OK)
    FloorFail("the database does not open");
  sqlite3_stmt* st;
  if (sqlite3_prepare_v2(db, "select flds from notes order by id", -1, &st, NULL) != SQLITE_OK)
    FloorFail("no notes");
  /* The text is never longer than the fields with their marks, and the
   * database holds them all. */
  const char* header = argv[3 + split];
  unsigned char* out = (unsigned char*)malloc(size + strlen(header) + 16);
  size_t o = 0;
  out[o++] = 0x00;
  memcpy(out + o, header, strlen(header));
  o += strlen(header);
  while (sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* f = (const unsigned char*)sqlite3_column_blob(st, 0);
    const unsigned char* end = f + sqlite3_column_bytes(st, 0);
    const unsigned char* sep = (const unsigned char*)memchr(f, 0x1F, (size_t)(end - f));
    if (sep == NULL) continue;
    const unsigned char* second = sep + 1;
    const unsigned char* sep2 = (const unsigned char*)memchr(second, 0x1F, (size_t)(end - second));
    unsigned char* entry = out + o;
    entry[0] = '|';
    unsigned char* colon = Clean(f, sep, entry + 1);
    unsigned char* last = Clean(second, sep2 ? sep2 : end, colon + 1);
    *colon = ':';
    if (colon == entry + 1 || last == colon + 1) continue; /* an empty field: left out */
    o = (size_t)(last - out);
  }
  sqlite3_finalize(st);
  out[o++] = 0x00;
  out[o++] = 0x2D;
  FloorHandOffWith(argv[2 + split], out, o, split ? "--split" : NULL);
  return 0;
}
