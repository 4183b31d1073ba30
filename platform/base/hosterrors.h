// Host errors as DOS error numbers: the one mapping that the file services,
// the folder read and the drive services share, below all of them.
#pragma once

// The one mapping from host errors to DOS error numbers: ENOENT 2;
// ENOTDIR, ENAMETOOLONG, ELOOP 3; EMFILE, ENFILE 4; EACCES, EPERM, EISDIR,
// ETXTBSY, EBUSY, EEXIST 5; EBADF 6; EWOULDBLOCK (a lock another run holds)
// 32; ENOSPC, EDQUOT, EFBIG 101; EROFS 150;
// ENXIO, ENODEV, ENOMEDIUM, ESTALE, ENOTCONN, ETIMEDOUT, EHOSTDOWN,
// EHOSTUNREACH 152; EIO and every other error 162. A missing folder on the
// way is 3 (the resolver finds it; an ENOENT whose folder has gone counts as
// ENOTDIR). An invalid drive (15) and a drive folder that cannot be reached
// (152) come from ResolveDosPath.
int DosErrorFromErrno(int hostErrno);
