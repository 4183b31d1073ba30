/* What the conversion floors share: the whole input in one read, the output
 * in one write, and the packager hand-off of the two programs (COMSPEC run
 * with "/C Calcpack NAME.dat NAME.89s main", or Calcpack from PATH without
 * it, waited for, then NAME.dat erased). Plain C that also builds as C++. */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

static void FloorFail(const char* what) {
  fprintf(stderr, "floor: %s\n", what);
  exit(1);
}

/* The whole file in one read; its length in *n. */
static unsigned char* FloorRead(const char* path, size_t* n) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) FloorFail("cannot read the input");
  unsigned char* bytes = (unsigned char*)malloc((size_t)st.st_size + 1);
  ssize_t got = read(fd, bytes, (size_t)st.st_size);
  if (got != st.st_size) FloorFail("short read");
  close(fd);
  *n = (size_t)got;
  return bytes;
}

/* NAME.dat in one write, packaged (with the packager's option word when
 * there is one, such as "--split"), erased. */
__attribute__((unused)) static void FloorHandOffWith(const char* name, const unsigned char* out,
                                                     size_t n, const char* option) {
  char dat[4200], var[4200];
  snprintf(dat, sizeof dat, "%s%s.dat", name[0] == '-' ? "./" : "", name);
  snprintf(var, sizeof var, "%s%s.89s", name[0] == '-' ? "./" : "", name);
  int fd = open(dat, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0 || write(fd, out, n) != (ssize_t)n || close(fd) != 0) FloorFail("cannot write");
  const char* comspec = getenv("COMSPEC");
  char slashC[] = "/C", calcpack[] = "Calcpack", mainFolder[] = "main";
  char* argv[8];
  int argc = 0;
  if (comspec) argv[argc++] = (char*)comspec, argv[argc++] = slashC;
  argv[argc++] = calcpack;
  if (option) argv[argc++] = (char*)option;
  argv[argc++] = dat, argv[argc++] = var, argv[argc++] = mainFolder, argv[argc] = NULL;
  pid_t pid;
  int status;
  if (posix_spawnp(&pid, argv[0], NULL, NULL, argv, environ) != 0) FloorFail("cannot start");
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    FloorFail("packaging failed");
  unlink(dat);
}

__attribute__((unused)) static void FloorHandOff(const char* name, const unsigned char* out,
                                                 size_t n) {
  FloorHandOffWith(name, out, n, NULL);
}
