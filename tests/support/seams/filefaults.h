// Failing file calls, put in the host-call table: the (skip + 1)-th next call
// of a kind fails with the given host error instead of reaching the host, as
// the file services then meet it (the terminal's /dev/tty is none of
// them). The kinds are the host calls of the DOS
// services on files this run opened: an open that creates (Create), any
// other open (Open), and the read, write, lseek and close of a descriptor
// such an open gave (Read, Write, Seek, Close), and unlink (Erase).
//
// Host error 0 on a write is a write that stored nothing (a full disk's
// short write). EINTR on an open is an open a signal interrupted (made
// again); on a close, one that closed and then said it was interrupted. A
// close failing otherwise closes all the same, as Linux's does. On Create,
// EWOULDBLOCK and ENOENT are met by the next locked create, at its lock (skip
// aside): another run holds the lock, or another run erased the file between
// its open and its lock.
#pragma once

enum class FileCall { Create, Open, Read, Write, Seek, Close, Erase };

// A new failure of a kind replaces the pending one of that kind.
void FailFileCall(FileCall call, int hostErrno, int skip = 0);
// The same for the (skip + 1)-th next call of any kind; a kind's own pending
// failure is tested first.
void FailAnyFileCall(int hostErrno, int skip = 0);
// Whether an injected failure fired since ClearFileFailures, and on which
// kind of call the last one fired.
bool InjectedFailureFired(FileCall& call);
void ClearFileFailures();
