/* The floor of dioexport's script form (HEADER-OFFSET RECORD-SIZE
 * DICTIONARY): the same calculator text from the dictionary read in one
 * piece, written in one, and handed to the packager as dioexport does. */
#include <stdint.h>

#include "floor_handoff.h"

static const unsigned char* Dict;
static size_t DictLength;
static uint32_t Offset, Size;

/* The 20-byte field at record's position, trailing blanks dropped, folded
 * when fold is set; its length (0 when it lies past the end). */
static size_t Field(uint32_t record, int head, unsigned char* out) {
  if (record > 65535) return 0;
  uint32_t at = Offset + (uint16_t)record * Size + (head ? Size / 2 : 0);
  if ((uint64_t)at + 20 > DictLength) return 0;
  size_t n = 20;
  while (n > 0 && Dict[at + n - 1] == 0x20) --n;
  memcpy(out, Dict + at, n);
  return n;
}

static unsigned char Fold(unsigned char c) {
  switch (c) {
    case 0x83:
    case 0x84:
    case 0x85: c = 'a'; break;
    case 0x82:
    case 0x88:
    case 0x89:
    case 0x8A: c = 'e'; break;
    case 0x8B:
    case 0x8C: c = 'i'; break;
    case 0x93:
    case 0x94: c = 'o'; break;
    case 0x97: c = 'u'; break;
    default: break;
  }
  return (unsigned char)(c | 0x20);
}

static size_t FoldedField(uint32_t record, int head, unsigned char* out) {
  size_t n = Field(record, head, out);
  for (size_t i = 0; i < n; ++i) out[i] = Fold(out[i]);
  return n;
}

int main(int argc, char** argv) {
  if (argc != 4) FloorFail("usage: floor_export OFFSET SIZE DICTIONARY");
  Offset = (uint32_t)strtol(argv[1], NULL, 10);
  Size = (uint32_t)strtol(argv[2], NULL, 10);
  Dict = FloorRead(argv[3], &DictLength);
  /* At most 21 bytes per record, as every record starts at most one piece. */
  unsigned char* out = (unsigned char*)malloc(64 + (DictLength / (Size ? Size : 1) + 2) * 48);
  static const char header[] = "T89:francais\\english";
  size_t n = 0;
  out[n++] = 0x00;
  memcpy(out + n, header, sizeof header - 1);
  n += sizeof header - 1;
  uint32_t record = 1;
  unsigned char head[20], word[20], next[20];
  for (;;) {
    out[n++] = '|';
    size_t h = FoldedField(record, 1, head);
    if (h == 0 || Field(record, 0, word) == 0) break;
    memcpy(out + n, head, h);
    n += h;
    out[n++] = ':';
    size_t last, count = 1, nh;
    do {
      if (count++ > 1) out[n++] = ',';
      last = FoldedField(record, 0, word);
      memcpy(out + n, word, last);
      n += last;
      ++record;
      nh = FoldedField(record, 1, next);
    } while (nh == h && memcmp(next, head, h) == 0);
    if (last == 0) break;
  }
  out[n++] = 0x00;
  out[n++] = 0x2D;
  /* The dictionary's name without its extension. */
  const char* base = strrchr(argv[3], '/');
  base = base ? base + 1 : argv[3];
  char name[4096];
  snprintf(name, sizeof name, "%s", base);
  char* dot = strrchr(name, '.');
  if (dot && dot > name) *dot = 0;
  FloorHandOff(name, out, n);
  return 0;
}
