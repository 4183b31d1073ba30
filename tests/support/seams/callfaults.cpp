#include "support/seams/callfaults.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "support/seams/hostfaults.h"

namespace {

// The host errors a call can meet, as bits.
enum : unsigned { Eio = 1, Eacces = 2, Enospc = 4, Eintr = 8, Enolck = 16 };

unsigned Bit(int hostErrno) {
  switch (hostErrno) {
    case EIO: return Eio;
    case EACCES: return Eacces;
    case ENOSPC: return Enospc;
    case EINTR: return Eintr;
    case ENOLCK: return Enolck;
    default: return 0;
  }
}

// The calls on files and folders, and the host errors each can meet.
struct FileEntry {
  const char* Name;
  unsigned Applies;
};
constexpr FileEntry FileEntries[] = {
    {"open", Eio | Eacces | Eintr},  // and Enospc when it creates
    {"read", Eio | Eintr},
    {"write", Eio | Enospc | Eintr},
    {"close", Eio | Eintr},
    {"lseek", Eio},
    {"stat", Eio | Eacces},
    {"lstat", Eio | Eacces},
    {"fstat", Eio | Eintr},
    {"fstatat", Eio | Eacces},
    {"fcntl", 0},
    {"flock", Enolck | Eintr},
    {"fsync", Eio | Enospc | Eintr},
    {"fchmod", Eio | Eintr},
    {"unlink", Eio | Eacces},
    {"rename", Eio | Eacces | Enospc},
    {"renameat2", Eio | Eacces | Enospc},
    {"linkat", Eio | Eacces | Enospc | Eintr},
    {"mkostemp", Eio | Eacces | Enospc | Eintr},
    {"opendir", Eio | Eacces},
    {"readdir", Eio},
    {"closedir", 0},
};

struct CallFaults {
  bool WhereItApplies = false;
  unsigned Error = 0;
};
CallFaults Faults;

bool OnStandardStream(const char* call, std::intptr_t fd) {
  return (std::strcmp(call, "read") == 0 || std::strcmp(call, "write") == 0 ||
          std::strcmp(call, "close") == 0) &&
         fd >= 0 && fd <= 2;
}

bool Counts(const char* call, std::intptr_t first, std::intptr_t second) {
  for (const FileEntry& e : FileEntries) {
    if (std::strcmp(e.Name, call) != 0) continue;
    if (OnStandardStream(call, first)) return false;
    if (!Faults.WhereItApplies) return true;
    const int flags = static_cast<int>(second);
    const bool creates =
        std::strcmp(call, "open") == 0 && ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE);
    return ((e.Applies | (creates ? unsigned(Enospc) : 0u)) & Faults.Error) != 0;
  }
  return false;
}

}  // namespace

void FailAnyHostCall(int hostErrno, int skip, bool whereItApplies) {
  Faults.WhereItApplies = whereItApplies;
  Faults.Error = Bit(hostErrno);
  FailHostCalls(Counts, hostErrno, skip);
}

const char* FailedHostCall() { return HostFaultFired(); }

void ClearHostCallFailure() { ClearHostFault(); }
