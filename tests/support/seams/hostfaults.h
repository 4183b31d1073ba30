// One fault injector for every entry of the host-call table: the calls that
// a filter takes fail, the (skip + 1)-th of them first, with a host error
// instead of reaching the host. It stands in for each entry by walking the
// table (ForEachSysCall), so an entry added to the table can be failed by
// its name at once, and the seams that fail calls in turn are built on it.
//
// A failing call answers as a failed host call does: -1, or a null pointer,
// with errno set. The calls the host never fails answer what sends their
// caller down its other road: getenv a variable that is not set, geteuid and
// umask all bits set (the process's mask is put back when the fault is
// cleared). close and closedir close all the same, as Linux's do.
#pragma once
#include <cstdint>

// Whether a call counts for the pending fault: the entry's name ("open") and
// its first two arguments as numbers (a descriptor, a path's address, the
// flags of an open), 0 where it has none.
using HostCallFilter = bool (*)(const char* call, std::intptr_t first, std::intptr_t second);

// The (skip + 1)-th next call that `counts` takes fails with hostErrno; a new
// fault replaces the pending one.
void FailHostCalls(HostCallFilter counts, int hostErrno, int skip = 0);
// The same for the calls of one entry, by its name.
void FailHostCall(const char* call, int hostErrno, int skip = 0);
// The name of the call the fault fired on, or null when none did since it
// was set.
const char* HostFaultFired();
// Ends the pending fault; a umask that was failed has its mask put back.
void ClearHostFault();
