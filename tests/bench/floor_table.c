/* The floor of pairlists --table FILE NAME for a tab-separated table of
 * ASCII cards without quotes or header lines: the same calculator text from
 * the table read in one piece, written in one, and handed to the packager as
 * pairlists does. */
#include "floor_handoff.h"

int main(int argc, char** argv) {
  if (argc != 4 || strcmp(argv[1], "--table") != 0)
    FloorFail("usage: floor_table --table FILE NAME");
  size_t length;
  const unsigned char* table = FloorRead(argv[2], &length);
  unsigned char* out = (unsigned char*)malloc(length + 64);
  static const char header[] = "T89:Francais\\English";
  size_t n = 0;
  out[n++] = 0x00;
  memcpy(out + n, header, sizeof header - 1);
  n += sizeof header - 1;
  for (size_t at = 0; at < length;) {
    const unsigned char* end = (const unsigned char*)memchr(table + at, '\n', length - at);
    size_t line = (end ? (size_t)(end - table) : length) - at;
    size_t next = at + line + 1;
    if (line > 0 && table[at + line - 1] == '\r') --line;
    if (line > 0) {
      const unsigned char* tab = (const unsigned char*)memchr(table + at, '\t', line);
      size_t head = tab ? (size_t)(tab - table) - at : line;
      out[n++] = '|';
      memcpy(out + n, table + at, head);
      n += head;
      out[n++] = ':';
      if (tab) {
        const unsigned char* more = (const unsigned char*)memchr(tab + 1, '\t', line - head - 1);
        size_t translation = (more ? (size_t)(more - tab) : line - head) - 1;
        memcpy(out + n, tab + 1, translation);
        n += translation;
      }
    }
    at = next;
  }
  out[n++] = 0x00;
  out[n++] = 0x2D;
  FloorHandOff(argv[3], out, n);
  return 0;
}
