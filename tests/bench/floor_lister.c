/* The floor for the chooser's benchmark: the least a lister of a folder can
 * do. It reads the current folder with opendir/readdir, sorts the names,
 * draws the chooser's 13-row box in the same colours with the first names in
 * one write, and waits for keys: the Downs that are waiting (ESC [ B or
 * ESC O B) move the bar and are drawn as one frame of the list rows; any
 * other key ends it. Plain C, no library beyond libc. */
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static int by_name(const void* a, const void* b) {
  return strcmp(*(char* const*)a, *(char* const*)b);
}

int main(void) {
  DIR* dir = opendir(".");
  if (!dir) return 1;
  size_t count = 0, room = 1024;
  char** names = malloc(room * sizeof *names);
  struct dirent* d;
  while ((d = readdir(dir)) != NULL) {
    if (strcmp(d->d_name, ".") == 0) continue;
    if (count == room) names = realloc(names, (room *= 2) * sizeof *names);
    names[count++] = strdup(d->d_name);
  }
  closedir(dir);
  qsort(names, count, sizeof *names, by_name);

  struct termios saved, raw;
  tcgetattr(0, &saved);
  raw = saved;
  cfmakeraw(&raw);
  tcsetattr(0, TCSANOW, &raw);

  /* The box of 19 x 13 cells at column 32, row 7 (from 1): frame light red on
   * red, 11 list rows white on blue, the bar's row white on green. */
  static char out[8192];
  int n = snprintf(out, sizeof out, "\033[?25l\033[H\033[2J\033[0;91;41m\033[7;32H+");
  for (int i = 0; i < 17; ++i) out[n++] = '-';
  n += snprintf(out + n, sizeof out - n, "+");
  size_t top = 0, bar = 0;
  int first = 1;
  for (;;) {
    for (size_t r = 0; r < 11; ++r) {
      char cell[16];
      snprintf(cell, sizeof cell, "%-15.15s", top + r < count ? names[top + r] : "");
      n += snprintf(out + n, sizeof out - n, "\033[%d;32H\033[0;91;41m|\033[97;%dm %s\033[91;41m|",
                    (int)(8 + r), top + r == bar ? 42 : 44, cell);
    }
    if (first) {
      first = 0;
      n += snprintf(out + n, sizeof out - n, "\033[19;32H+");
      for (int i = 0; i < 17; ++i) out[n++] = '-';
      n += snprintf(out + n, sizeof out - n, "+");
    }
    n += snprintf(out + n, sizeof out - n, "\033[0m");
    if (write(1, out, (size_t)n) != n) return 1;
    n = 0;

    char keys[4096];
    ssize_t got = read(0, keys, sizeof keys);
    if (got <= 0) break;
    size_t downs = 0, other = 0;
    for (ssize_t i = 0; i < got; ++i) {
      if (keys[i] == '\033' && i + 2 < got && (keys[i + 1] == '[' || keys[i + 1] == 'O') &&
          keys[i + 2] == 'B') {
        ++downs;
        i += 2;
      } else {
        ++other;
      }
    }
    if (other) break;
    bar = bar + downs < count ? bar + downs : count - 1;
    if (bar >= top + 11) top = bar - 10;
  }
  tcsetattr(0, TCSANOW, &saved);
  if (write(1, "\033[?25h\033[0m\033[25;1H\r\n", 19) < 0) return 1;
  return 0;
}
