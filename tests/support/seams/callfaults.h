// Any host call failing in turn, put in the host-call table: the (skip + 1)-th
// next call on files and folders (open, read, write, close, lseek, stat,
// lstat, fstat, fstatat, fcntl, flock, fsync, fchmod, unlink,
// rename, renameat2, linkat, mkostemp, opendir, readdir, closedir) fails with the host error
// instead of reaching the host, but for the calls on standard input, output
// and error. A close failing closes all the same, as Linux's does.
//
// whereItApplies: the count takes only the calls that can meet that error
// (EIO, EACCES, ENOSPC, EINTR, ENOLCK), as each call can: no interrupted
// stat, no full disk on a read, no missing lock but on flock.
#pragma once

void FailAnyHostCall(int hostErrno, int skip = 0, bool whereItApplies = false);
// The name of the call the failure fired on ("rename"), or null when none
// did since FailAnyHostCall.
const char* FailedHostCall();
void ClearHostCallFailure();
