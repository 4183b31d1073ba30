// The controlling terminal (/dev/tty): raw mode, giving it back and taking it
// over again. Video writes to it and the keyboard reads from it; nothing above
// the platform layer touches it.
#pragma once
#include <string>

// The smallest terminal the screen fits in: every row the programs draw on
// (the screen's 25th row stays blank) and all 80 columns.
constexpr int TerminalMinColumns = 80;
constexpr int TerminalMinRows = 24;

// Opens /dev/tty close-on-exec, checks that it is at least 80 x 24 and puts it
// in raw mode (no echo, no canonical input, no ISIG, no ICRNL, OPOST kept).
// Returns an empty text on success, otherwise the one-line message (shorter
// than 80 columns) saying what is needed.
std::string TerminalOpen();
bool TerminalActive();
int TerminalFd();  // -1 when there is no terminal (tests)

// Gives the terminal back as it was found (modes, cursor shown), after putting
// the cursor under what the screen shows. Safe to call twice and from a signal
// handler. Setting the modes is retried while a signal interrupts it; if it
// fails otherwise, a line on standard error says so and the program is to end
// with a non-zero exit code (TerminalReleaseFailed).
void TerminalRelease();
bool TerminalReleaseFailed();
// Takes it over again after a child program ran.
void TerminalTakeOver();

// Installs the handlers for SIGTERM, SIGHUP, SIGINT, SIGQUIT and SIGWINCH.
// SIGTERM and SIGHUP give the terminal back and end the process with the
// signal; SIGINT (the DOS Ctrl-C) gives it back and ends with 255.
void TerminalSignalsInstall();
// Back to the default handling, for the time a child runs.
void TerminalSignalsSetAside();
// True once after the terminal was resized; its new size is then known to the
// presenter.
bool TerminalResized();

// Tests: the next `count` attempts to give the terminal its modes back fail
// with the error number `error` (EINTR, EIO, ...) before the modes are set.
void TerminalFailModeRestores(int error, int count);
