#include "calcpack/setfile.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "calcpack/outfile.h"
#include "calcpack/refusal.h"
#include "calcpack/tempfiles.h"
#include "cmdline/quoting.h"
#include "platform/base/syscalls.h"

namespace {

// INT, TERM, HUP, QUIT and TSTP held off while it lives: none ends or stops
// the run between the first rename and the last.
struct RenamesHeld {
  sigset_t Old;
  RenamesHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) sigaddset(&set, sig);
    Sys.Sigprocmask(SIG_BLOCK, &set, &Old);
  }
  ~RenamesHeld() { Sys.Sigprocmask(SIG_SETMASK, &Old, nullptr); }
};

// One file of the set on its way: its temporary file, and where the old
// file under its name is kept until the set is whole.
struct Placing {
  std::unique_ptr<TempFileGuard> Temp;
  // Where the host cannot swap two names: the old file's own temporary name.
  std::unique_ptr<TempFileGuard> Old;
  bool Swapped = false;  // the old file is under Temp's name
  bool Moved = false;    // the old file is under Old's name
  bool Placed = false;   // the new file is under its name
};

bool CannotSwap(int hostErrno) {
  return hostErrno == EINVAL || hostErrno == ENOSYS || hostErrno == EOPNOTSUPP;
}

// The new file under path: swapped with the old one, which stays under the
// temporary name; or, where names cannot be swapped, the old one renamed to
// a temporary name of its own first; or renamed there when there is none.
// 0, or -1 with errno.
int PutInPlace(Placing& p, const std::string& path, const std::string& folder) {
  const std::string& temp = p.Temp->Path();
  // The swap itself finds whether there is an old file (ENOENT: none).
  if (Sys.RenameFlags(temp.c_str(), path.c_str(), RENAME_EXCHANGE) == 0) {
    p.Swapped = p.Placed = true;
    return 0;
  }
  if (errno != ENOENT) {
    if (!CannotSwap(errno)) return -1;
    p.Old = std::make_unique<TempFileGuard>();
    const int fd = p.Old->Create(folder, O_CLOEXEC);
    if (fd < 0) return -1;
    Sys.Close(fd);
    if (Sys.Rename(path.c_str(), p.Old->Path().c_str()) == 0) p.Moved = true;
    else if (errno != ENOENT) return -1;
  }
  if (Sys.Rename(temp.c_str(), path.c_str()) != 0) return -1;
  p.Placed = true;
  return 0;
}

// What the renames did, undone in reverse order: each old file back under
// its name, a new one that had none removed, and the temporary files gone.
void PutBack(std::vector<Placing>& placing, const std::vector<SetFile>& files) {
  for (std::size_t i = placing.size(); i-- > 0;) {
    Placing& p = placing[i];
    const char* path = files[i].Path.c_str();
    if (p.Swapped) Sys.RenameFlags(p.Temp->Path().c_str(), path, RENAME_EXCHANGE);
    else if (p.Moved) Sys.Rename(p.Old->Path().c_str(), path);
    else if (p.Placed) Sys.Unlink(path);
    if (p.Old && !p.Moved) p.Old->Remove();
    if (p.Old) p.Old->Forget();
    if (p.Placed && !p.Swapped) p.Temp->Forget();
    else if (p.Temp) p.Temp->Remove();
    p = Placing();
  }
}

// The renames, with the signals held off; a failure puts back the old set
// and refuses.
void RenameAll(std::vector<Placing>& placing, const std::vector<SetFile>& files,
               const std::string& folder) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (PutInPlace(placing[i], files[i].Path, folder) == 0) continue;
    const int err = errno;
    PutBack(placing, files);
    Refuse("cannot write " + QuotedName(files[i].Path) + ": " + std::strerror(err) +
           "; the files there before were kept");
  }
}

// A file removed once the new set is whole; one that cannot be is named in
// notRemoved, with why.
void RemoveAfter(const std::string& path, std::vector<std::string>& notRemoved) {
  if (Sys.Unlink(path.c_str()) != 0 && errno != ENOENT)
    notRemoved.push_back(path + " could not be removed: " + std::strerror(errno));
}

// The new set is whole: the old files go.
void RemoveOld(std::vector<Placing>& placing, std::vector<std::string>& notRemoved) {
  for (Placing& p : placing) {
    if (p.Swapped) RemoveAfter(p.Temp->Path(), notRemoved);
    p.Temp->Forget();
    if (p.Old) RemoveAfter(p.Old->Path(), notRemoved);
    if (p.Old) p.Old->Forget();
  }
}

}  // namespace

std::vector<std::string> WriteSetInPlace(const std::vector<SetFile>& files,
                                         const std::vector<std::string>& stale,
                                         const std::function<void()>& beforeRenames) {
  for (const SetFile& f : files) CheckReplaceable(f.Path);
  for (const std::string& path : stale) CheckReplaceable(path);
  const std::string folder = OutputFolder(files.front().Path);
  RemoveStaleTempFiles(folder);
  std::vector<Placing> placing(files.size());
  try {
    for (std::size_t i = 0; i < files.size(); ++i) {
      placing[i].Temp = std::make_unique<TempFileGuard>();
      WriteTempFile(*placing[i].Temp, folder, files[i].Path, files[i].Content);
    }
    RenamesHeld held;
    beforeRenames();
    RenameAll(placing, files, folder);
    std::vector<std::string> notRemoved;
    RemoveOld(placing, notRemoved);
    // Then the parts of the old set that the new one lacks.
    for (const std::string& path : stale) RemoveAfter(path, notRemoved);
    SyncFolder(folder);
    return notRemoved;
  } catch (const PackRefusal&) {
    const int saved = errno;
    PutBack(placing, files);
    errno = saved;
    throw;
  }
}
