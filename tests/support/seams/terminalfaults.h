// Failing terminal calls, put in the host-call table, for programs run in a
// pseudo-terminal.
#pragma once

// The next `count` attempts to give the terminal its modes back (a tcsetattr
// of modes with canonical input on, as the terminal's own are) fail with the
// error number `error` (EINTR, EIO, ...) before the modes are set.
void TerminalFailModeRestores(int error, int count);
// The next read (reads true) or write of the terminal fails with `error`.
void TerminalFailNext(bool reads, int error);
