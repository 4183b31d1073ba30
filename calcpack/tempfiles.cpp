#include "calcpack/tempfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/base/runtime.h"
#include "platform/base/syscalls.h"

namespace {

constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};

// The files the handler removes: paths the live guards own, each set and
// cleared with the signals held off. A set of parts has a guard per file.
constexpr int MaxGuards = 128;
const char* volatile Named[MaxGuards] = {};
int LiveGuards = 0;

struct sigaction Before[3];
bool Installed[3] = {false, false, false};

void OnSignal(int sig) {
  for (const char* volatile& slot : Named)
    if (const char* path = slot) Sys.Unlink(path);
  // Then the end the signal would have given.
  EndBySignal(sig);
}

int FreeSlot() {
  for (int i = 0; i < MaxGuards; ++i)
    if (Named[i] == nullptr) return i;
  return -1;
}

sigset_t TheSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : Signals) sigaddset(&set, sig);
  return set;
}

// The three signals held off while it lives.
struct HeldOff {
  sigset_t Old;
  HeldOff() {
    sigset_t set = TheSignals();
    Sys.Sigprocmask(SIG_BLOCK, &set, &Old);
  }
  ~HeldOff() { Sys.Sigprocmask(SIG_SETMASK, &Old, nullptr); }
};

bool IsOurName(const char* name) {
  const std::size_t prefix = std::strlen(TempPrefix);
  if (std::strncmp(name, TempPrefix, prefix) != 0 || std::strlen(name) != prefix + 6) return false;
  for (const char* c = name + prefix; *c; ++c)
    if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')))
      return false;
  return true;
}

}  // namespace

void RemoveStaleTempFiles(const std::string& folder) {
  DIR* dir = Sys.Opendir(folder.c_str());
  if (dir == nullptr) return;
  const time_t hourAgo = Sys.Time(nullptr) - 3600;
  const uid_t me = Sys.Geteuid();
  while (const dirent* e = Sys.Readdir(dir)) {
    if (!IsOurName(e->d_name)) continue;
    struct stat st;
    if (Sys.Fstatat(Sys.Dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // A name replaced meanwhile by a link is removed as a link, never
    // followed: unlink takes the name itself.
    if (S_ISREG(st.st_mode) && st.st_uid == me && st.st_mtime < hourAgo)
      Sys.Unlink((folder + "/" + e->d_name).c_str());
  }
  Sys.Closedir(dir);
}

TempFileGuard::TempFileGuard() {
  // The first guard of a run puts the handler in; the last takes it out.
  if (LiveGuards++ > 0) return;
  struct sigaction ours;
  std::memset(&ours, 0, sizeof ours);
  ours.sa_handler = OnSignal;
  ours.sa_mask = TheSignals();
  for (int i = 0; i < 3; ++i) {
    Installed[i] = false;
    if (Sys.Sigaction(Signals[i], nullptr, &Before[i]) != 0 || Before[i].sa_handler == SIG_IGN)
      continue;
    Installed[i] = Sys.Sigaction(Signals[i], &ours, nullptr) == 0;
  }
}

TempFileGuard::~TempFileGuard() {
  HeldOff held;
  Forget();
  if (--LiveGuards > 0) return;
  for (int i = 0; i < 3; ++i)
    if (Installed[i]) Sys.Sigaction(Signals[i], &Before[i], nullptr);
}

void TempFileGuard::Forget() {
  if (Slot >= 0) Named[Slot] = nullptr;
  Slot = -1;
}

int TempFileGuard::Create(const std::string& folder, int flags) {
  HeldOff held;
  // Each try from the pattern: a failed one may have filled it in.
  int fd = RetriedOnSignal([&] {
    Temp = folder + "/" + TempPrefix + "XXXXXX";
    return Sys.Mkostemp(Temp.data(), flags);
  });
  if (fd >= 0) {
    Slot = FreeSlot();
    if (Slot >= 0) Named[Slot] = Temp.c_str();
  }
  return fd;
}

int TempFileGuard::RenameTo(const std::string& path) {
  HeldOff held;
  int r = Sys.Rename(Temp.c_str(), path.c_str());
  if (r == 0) Forget();
  return r;
}

void TempFileGuard::Remove() {
  HeldOff held;
  if (!Temp.empty()) Sys.Unlink(Temp.c_str());
  Temp.clear();
  Forget();
}
