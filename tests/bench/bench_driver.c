/* The timing of the benchmark tools: starts programs itself, in turn, and
 * prints each one's minimum, median and maximum time, with no interpreter
 * between the clock and the process.
 *
 *   bench_driver [--runs N] [--frame] [--keys KEYS] [--repeat N] [--end KEYS]
 *                [--quiet MS] [--raw]
 *                LABEL [--cwd DIR] [--env NAME=VALUE]... [--unset NAME]...
 *                      [--keys KEYS] [--before KEYS] -- ARGV... \;
 *                LABEL ... \;
 *
 * Without --frame a run is the time from the fork to the program's end, its
 * standard input, output and error on /dev/null; a run that does not end
 * with status 0 stops the benchmark. With --frame each program runs in a
 * pseudo-terminal of 80 x 25, and a run is the time from the fork to the last
 * byte of its first frame. The frame is told by its bytes: an untimed first
 * run of each program learns how many bytes its first frame has and how they
 * end (the output until it stays quiet for --quiet ms), and a timed run stops
 * the clock at the byte that completes the same count with the same end.
 * When a run's output goes past that (a frame drawn in other pieces), its
 * time is that of the last byte before the quiet.
 *
 * --keys (C escapes: \e \r \n \t \\ \xHH), sent --repeat times in one write
 * once the first frame is complete (after a program's own --before keys and
 * their answer, untimed), times the answer the same way, from the write;
 * --end (default \e, sent again each second) then ends the program, which is
 * waited for. The bytes of the frame and of the answer are printed too.
 *
 * The programs run in turn, round by round, the order turning each round, so
 * that a slow stretch of the machine falls on all of them. Each program after
 * the first is set beside the first: the median of the paired ratios, and
 * the quartiles of the paired differences; when those cross zero the two are
 * within noise and no ratio is printed. --raw also prints every time. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { MaxPrograms = 16, MaxRuns = 1001, TailLength = 16 };

struct Program {
  const char* label;
  const char* cwd;
  char** argv;
  char* env[32];
  int envCount;
  char* unset[32];
  int unsetCount;
  /* The keys sent at once after the first frame, and the untimed ones sent
   * before them (a focus to move first). */
  char *burst, *before;
  size_t burstLength, beforeLength;
  /* What the untimed run learnt: the byte count and the last bytes of the
   * first frame and of the answer to the keys. */
  size_t frameBytes, keyBytes;
  unsigned char frameTail[TailLength], keyTail[TailLength];
  double frame[MaxRuns], keys[MaxRuns];
  int untold;
};

static int Runs = 21, Frame = 0, Raw = 0, QuietMs = 250;
static const char* Keys = NULL;
static int Repeat = 1;
static char EndKeys[64] = "\033";
static size_t EndLength = 1;

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void Fail(const char* what, const char* label) {
  fprintf(stderr, "bench_driver: %s%s%s\n", label ? label : "", label ? ": " : "", what);
  exit(2);
}

/* C escapes into bytes; the count of bytes. */
static size_t Unescape(const char* s, char* out) {
  size_t n = 0;
  for (; *s; ++s) {
    if (*s != '\\' || !s[1]) {
      out[n++] = *s;
      continue;
    }
    ++s;
    switch (*s) {
      case 'e': out[n++] = 033; break;
      case 'r': out[n++] = '\r'; break;
      case 'n': out[n++] = '\n'; break;
      case 't': out[n++] = '\t'; break;
      case 'x': {
        char hex[3] = {s[1], s[1] ? s[2] : 0, 0};
        out[n++] = (char)strtol(hex, NULL, 16);
        s += strlen(hex);
        break;
      }
      default: out[n++] = *s; break;
    }
  }
  return n;
}

/* The escaped keys, repeat times over, in one piece. */
static char* Burst(const char* escaped, int repeat, size_t* n) {
  char* one = (char*)malloc(strlen(escaped) + 1);
  size_t length = Unescape(escaped, one);
  char* burst = (char*)malloc(length * (size_t)repeat + 1);
  for (int r = 0; r < repeat; ++r) memcpy(burst + (size_t)r * length, one, length);
  free(one);
  *n = length * (size_t)repeat;
  return burst;
}

static void ExecChild(const struct Program* p) {
  if (p->cwd && chdir(p->cwd) != 0) _exit(126);
  for (int i = 0; i < p->unsetCount; ++i) unsetenv(p->unset[i]);
  for (int i = 0; i < p->envCount; ++i) putenv(p->env[i]);
  signal(SIGPIPE, SIG_DFL);
  execvp(p->argv[0], p->argv);
  _exit(127);
}

static double RunToExit(const struct Program* p) {
  double start = Now();
  pid_t pid = fork();
  if (pid < 0) Fail("fork failed", p->label);
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    ExecChild(p);
  }
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  double took = Now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("the program failed", p->label);
  return took;
}

/* The output of one answer: its count, its last bytes, when its last byte came. */
struct Answer {
  size_t bytes;
  unsigned char tail[TailLength];
  double last;
};

static void Keep(struct Answer* a, const unsigned char* got, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    memmove(a->tail, a->tail + 1, TailLength - 1);
    a->tail[TailLength - 1] = got[i];
  }
  a->bytes += n;
}

/* Reads the answer: until `bytes` bytes ending in `tail` (when bytes is not
 * 0), or else until QuietMs of silence. Returns whether it was told by its
 * bytes. */
static int ReadAnswer(int fd, struct Answer* a, size_t bytes, const unsigned char* tail) {
  memset(a, 0, sizeof *a);
  double deadline = Now() + 20000;
  for (;;) {
    int wait = a->bytes == 0 ? (int)(deadline - Now()) : QuietMs;
    if (wait < 0) return 0;
    struct pollfd pfd = {fd, POLLIN, 0};
    int ready = poll(&pfd, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return 0;
    unsigned char got[65536];
    ssize_t n = read(fd, got, sizeof got);
    if (n <= 0) return 0;
    a->last = Now();
    Keep(a, got, (size_t)n);
    if (bytes != 0 && a->bytes == bytes && memcmp(a->tail, tail, TailLength) == 0) return 1;
  }
}

static void Drain(int fd) {
  unsigned char got[65536];
  struct pollfd pfd = {fd, POLLIN, 0};
  while (poll(&pfd, 1, 50) > 0 && read(fd, got, sizeof got) > 0) {
  }
}

static void WriteAll(int fd, const char* bytes, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, bytes, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    bytes += w;
    n -= (size_t)w;
  }
}

/* One run in a pseudo-terminal; learn: the untimed run that learns the frame. */
static void RunInTerminal(struct Program* p, int run, int learn) {
  struct winsize size = {25, 80, 0, 0};
  int fd;
  double start = Now();
  pid_t pid = forkpty(&fd, NULL, NULL, &size);
  if (pid < 0) Fail("forkpty failed", p->label);
  if (pid == 0) ExecChild(p);
  struct Answer a;
  int told = ReadAnswer(fd, &a, learn ? 0 : p->frameBytes, p->frameTail);
  if (learn) {
    p->frameBytes = a.bytes;
    memcpy(p->frameTail, a.tail, TailLength);
  } else {
    p->frame[run] = a.last - start;
    if (!told) ++p->untold;
  }
  if (a.bytes == 0) Fail("no first frame", p->label);
  if (p->burst) {
    if (!told && !learn) Drain(fd);
    if (p->before) {
      WriteAll(fd, p->before, p->beforeLength);
      ReadAnswer(fd, &a, 0, NULL);
    }
    double sent = Now();
    WriteAll(fd, p->burst, p->burstLength);
    told = ReadAnswer(fd, &a, learn ? 0 : p->keyBytes, p->keyTail);
    if (learn) {
      p->keyBytes = a.bytes;
      memcpy(p->keyTail, a.tail, TailLength);
    } else {
      p->keys[run] = a.bytes ? a.last - sent : 0;
      if (!told) ++p->untold;
    }
  }
  WriteAll(fd, EndKeys, EndLength);
  double end = Now() + 3000;
  int status;
  double resend = Now() + 1000;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Now() > resend) {
      WriteAll(fd, EndKeys, EndLength);
      resend += 1000;
    }
    if (Now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    Drain(fd);
  }
  close(fd);
}

static int ByValue(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static double Quantile(const double* v, int n, double q) {
  double s[MaxRuns];
  memcpy(s, v, (size_t)n * sizeof *v);
  qsort(s, (size_t)n, sizeof *s, ByValue);
  double at = q * (n - 1);
  int lo = (int)at;
  return lo + 1 < n ? s[lo] + (at - lo) * (s[lo + 1] - s[lo]) : s[lo];
}

static void Report(const char* what, struct Program* ps, int count, int keys) {
  for (int i = 0; i < count; ++i) {
    const double* v = keys ? ps[i].keys : ps[i].frame;
    printf("%-10s %-6s min %8.3f  median %8.3f  max %8.3f ms", ps[i].label, what,
           Quantile(v, Runs, 0), Quantile(v, Runs, 0.5), Quantile(v, Runs, 1));
    if (Frame) printf("  %zu bytes", keys ? ps[i].keyBytes : ps[i].frameBytes);
    printf("\n");
    if (Raw) {
      printf("raw %s %s", ps[i].label, what);
      for (int r = 0; r < Runs; ++r) printf(" %.4f", v[r]);
      printf("\n");
    }
  }
  const double* base = keys ? ps[0].keys : ps[0].frame;
  for (int i = 1; i < count; ++i) {
    const double* v = keys ? ps[i].keys : ps[i].frame;
    double ratio[MaxRuns], diff[MaxRuns];
    for (int r = 0; r < Runs; ++r) {
      ratio[r] = base[r] > 0 ? v[r] / base[r] : 0;
      diff[r] = v[r] - base[r];
    }
    double lo = Quantile(diff, Runs, 0.25), hi = Quantile(diff, Runs, 0.75);
    printf("%s/%s %s: ", ps[i].label, ps[0].label, what);
    if (lo <= 0 && hi >= 0) printf("within noise (paired differences %+.3f to %+.3f ms)\n", lo, hi);
    else
      printf("%.2f x (paired ratios %.2f to %.2f; differences %+.3f to %+.3f ms)\n",
             Quantile(ratio, Runs, 0.5), Quantile(ratio, Runs, 0.25), Quantile(ratio, Runs, 0.75),
             lo, hi);
  }
}

int main(int argc, char** argv) {
  static struct Program ps[MaxPrograms];
  int count = 0, i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    const char* o = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : NULL;
    if (!strcmp(o, "--frame")) Frame = 1;
    else if (!strcmp(o, "--raw")) Raw = 1;
    else if (!value) Fail("an option needs its value", o);
    else if (!strcmp(o, "--runs")) Runs = atoi(argv[++i]);
    else if (!strcmp(o, "--quiet")) QuietMs = atoi(argv[++i]);
    else if (!strcmp(o, "--repeat")) Repeat = atoi(argv[++i]);
    else if (!strcmp(o, "--keys")) Keys = argv[++i];
    else if (!strcmp(o, "--end")) {
      if (strlen(value) >= sizeof EndKeys) Fail("--end is too long", NULL);
      EndLength = Unescape(argv[++i], EndKeys);
    } else Fail("unknown option", o);
  }
  if (Runs < 1 || Runs > MaxRuns - 1) Fail("--runs must be 1 to 1000", NULL);
  while (i < argc) {
    if (count == MaxPrograms) Fail("too many programs", NULL);
    struct Program* p = &ps[count++];
    p->label = argv[i++];
    for (; i < argc && strcmp(argv[i], "--"); i += 2) {
      if (i + 1 >= argc) Fail("an option needs its value", argv[i]);
      if (!strcmp(argv[i], "--cwd")) p->cwd = argv[i + 1];
      else if (!strcmp(argv[i], "--env") && p->envCount < 32) p->env[p->envCount++] = argv[i + 1];
      else if (!strcmp(argv[i], "--unset") && p->unsetCount < 32)
        p->unset[p->unsetCount++] = argv[i + 1];
      else if (!strcmp(argv[i], "--keys")) p->burst = Burst(argv[i + 1], Repeat, &p->burstLength);
      else if (!strcmp(argv[i], "--before")) p->before = Burst(argv[i + 1], 1, &p->beforeLength);
      else Fail("unknown program option", argv[i]);
    }
    if (i >= argc) Fail("no -- before the program", p->label);
    p->argv = &argv[++i];
    while (i < argc && strcmp(argv[i], ";")) ++i;
    if (i < argc) argv[i++] = NULL;
    if (!p->argv[0]) Fail("no program", p->label);
    if (!p->burst && Keys) p->burst = Burst(Keys, Repeat, &p->burstLength);
    if (p->burst) Frame = 1;
  }
  if (count == 0) Fail("no program to run", NULL);
  if (Frame)
    for (int k = 0; k < count; ++k) RunInTerminal(&ps[k], 0, 1);
  for (int r = 0; r < Runs; ++r)
    for (int k = 0; k < count; ++k) {
      struct Program* p = &ps[(k + r) % count];
      if (Frame) RunInTerminal(p, r, 0);
      else p->frame[r] = RunToExit(p);
    }
  printf("%d alternating runs\n", Runs);
  Report(Frame ? "frame" : "run", ps, count, 0);
  if (ps[0].burst) Report("keys", ps, count, 1);
  for (int k = 0; k < count; ++k)
    if (ps[k].untold)
      printf("%s: %d answers not told by their bytes (timed to the last byte before quiet)\n",
             ps[k].label, ps[k].untold);
  return 0;
}
