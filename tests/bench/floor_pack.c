/* The floor of Calcpack IN.dat OUT.89s FOLDER for ASCII text and UTF-8 of the
 * Latin-1 letters (U+00C0 to U+00FF, which the calculator codes as Latin-1
 * does): the input read in one piece, the variable file built in memory and
 * written in one piece to a temporary file beside OUT, flushed, renamed over
 * OUT, and the folder flushed, as Calcpack does. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "floor_handoff.h"

static void Put(unsigned char* out, size_t* n, const char* s, size_t width) {
  size_t l = strlen(s);
  memcpy(out + *n, s, l);
  memset(out + *n + l, 0, width - l);
  *n += width;
}

static void Little(unsigned char* out, size_t* n, unsigned long v, int bytes) {
  for (int i = 0; i < bytes; ++i) out[(*n)++] = (unsigned char)(v >> (8 * i));
}

int main(int argc, char** argv) {
  if (argc != 4) FloorFail("usage: floor_pack IN.dat OUT.89s FOLDER");
  size_t length;
  unsigned char* object = FloorRead(argv[1], &length);
  /* A letter's two bytes of UTF-8 become its one Latin-1 byte. */
  size_t kept = 0;
  for (size_t i = 0; i < length; ++i) {
    if (object[i] == 0xC3 && i + 1 < length) object[kept++] = 0xC0 | (object[++i] & 0x3F);
    else object[kept++] = object[i];
  }
  length = kept;
  /* The variable's name: OUT's name without its folder and extension. */
  const char* base = strrchr(argv[2], '/');
  base = base ? base + 1 : argv[2];
  char name[9] = {0};
  for (int i = 0; i < 8 && base[i] && base[i] != '.'; ++i) name[i] = base[i];
  unsigned char* out = (unsigned char*)malloc(length + 0x5A);
  size_t n = 0;
  Put(out, &n, "**TI89**", 8);
  out[n++] = 0x01;
  out[n++] = 0x00;
  Put(out, &n, argv[3], 8);
  Put(out, &n, "String variable made by Calcpack", 40);
  Little(out, &n, 1, 2);
  Little(out, &n, 0x52, 4);
  Put(out, &n, name, 8);
  out[n++] = 0x0C;
  out[n++] = 0x00;
  Little(out, &n, 0, 2);
  Little(out, &n, 0x5A + length, 4);
  out[n++] = 0xA5;
  out[n++] = 0x5A;
  Little(out, &n, 0, 4);
  out[n++] = (unsigned char)(length >> 8);
  out[n++] = (unsigned char)length;
  unsigned long sum = (length >> 8) + (length & 0xFF);
  for (size_t i = 0; i < length; ++i) sum += object[i];
  memcpy(out + n, object, length);
  n += length;
  Little(out, &n, sum & 0xFFFF, 2);

  char folder[4096], temp[4200];
  snprintf(folder, sizeof folder, "%s", argv[2]);
  char* slash = strrchr(folder, '/');
  if (slash) *slash = 0;
  else snprintf(folder, sizeof folder, ".");
  snprintf(temp, sizeof temp, "%s/.floorXXXXXX", folder);
  int fd = mkostemp(temp, O_CLOEXEC);
  if (fd < 0 || fchmod(fd, 0644) != 0 || write(fd, out, n) != (ssize_t)n || fsync(fd) != 0 ||
      close(fd) != 0 || rename(temp, argv[2]) != 0)
    FloorFail("cannot write");
  int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return 0;
}
