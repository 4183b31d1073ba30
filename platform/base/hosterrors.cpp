#include "platform/base/hosterrors.h"

#include <cerrno>

int DosErrorFromErrno(int hostErrno) {
  switch (hostErrno) {
    case 0: return 0;
    case ENOENT: return 2;  // file not found
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;  // path not found
    case EMFILE:
    case ENFILE: return 4;  // too many open files
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY: return 5;         // access denied
    case EEXIST: return 80;       // file exists
    case EBADF: return 6;         // invalid handle
    case EWOULDBLOCK: return 32;  // sharing violation: another run holds the lock
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return 101;  // disk full
    case EROFS: return 150;  // write-protected
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ESTALE:
    case ENOTCONN:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH: return 152;  // drive not ready
    case EIO:
    default: return 162;  // general failure
  }
}
