// The controlling terminal (/dev/tty): raw mode, giving it back and taking it
// over again, and every signal that stops or ends the program. Video writes to
// it and the keyboard reads from it; nothing above the platform layer touches it.
#pragma once
#include <signal.h>

#include <cstddef>
#include <string>
#include <string_view>

// The smallest terminal the screen fits in: every row the programs draw on
// (the screen's 25th row stays blank) and all 80 columns.
constexpr int TerminalMinColumns = 80;
constexpr int TerminalMinRows = 24;

// What the terminal tells the presenter above it, handed down before the
// terminal is opened: its size (at the opening, after a resize, after a child
// ran, after a stop) and when everything must be drawn anew (after a resize
// or a stop).
struct TerminalListener {
  void (*Size)(int columns, int rows) = nullptr;
  void (*Repaint)() = nullptr;
};
void TerminalListen(const TerminalListener& listener);

// Opens /dev/tty close-on-exec, checks that it is at least 80 x 24 and puts it
// in raw mode (no echo, no canonical input, no ICRNL, OPOST kept; of the
// signal characters only the suspend character, Ctrl-Z, is left). A program
// started in the background stops here until it is brought to the foreground.
// Returns an empty text on success, otherwise the one-line message (shorter
// than 80 columns) saying what is needed.
std::string TerminalOpen();
bool TerminalActive();
int TerminalFd();  // -1 when there is no terminal

// Writes all bytes to the terminal. A failure other than an interruption says
// so on the error stream and ends the program with exit code 1; nothing is
// written to the terminal after that.
void TerminalWrite(const char* bytes, std::size_t n);
// Reads what the terminal has (it is to be readable): the number of bytes, 0
// when a signal came first. A hang-up ends the program as SIGHUP does; another
// failure ends it as a failed write does.
std::size_t TerminalRead(char* bytes, std::size_t n);
// Ends the program as a failed read does (a poll of the terminal that failed).
[[noreturn]] void TerminalReadFailed(int error);
[[noreturn]] void TerminalHungUp();

// The bytes that put the cursor under what the screen shows, kept up to date by
// the presenter (empty once it is there): giving the terminal back writes
// them, also from a signal handler. At most 15 bytes.
void TerminalSetParking(std::string_view bytes);

// Gives the terminal back as it was found: the cursor parked, the modes, the
// character set (ESC ( B), the colours reset and the cursor shown. Safe to call
// twice and from a signal handler. Setting the modes is retried while a signal
// interrupts it; if it fails otherwise, a line on standard error says so and
// the program is to end with a non-zero exit code (TerminalReleaseFailed).
void TerminalRelease();
bool TerminalReleaseFailed();
// Gives the terminal back and closes it: a later TerminalOpen opens it anew.
void TerminalClose();
// Takes it over again after a child program ran, and learns its size.
void TerminalTakeOver();

// Installs the handlers and blocks the event signals. Every signal that can be caught and whose
// default action ends the process gives the terminal back and ends the process with that signal;
// SIGINT (the DOS Ctrl-C) gives it back and ends with 255. The faults run on a stack of their own,
// so that a stack overflow is handled too. SIGTSTP (Ctrl-Z) gives the terminal back and stops;
// SIGCONT takes it again and has everything drawn anew at the next key wait, as a resize has.
void TerminalSignalsInstall();
// Back to the default handling (SIGINT and SIGQUIT ignored) and the event
// signals let in, for the time a child runs.
void TerminalSignalsSetAside();

// The signals that TerminalTakeEvents answers. TerminalSignalsInstall blocks
// them until TerminalSignalsSetAside; a key wait checks TerminalEventsPending,
// then lets them in only inside the wait itself, with TerminalWaitMask.
void TerminalAddEventSignals(sigset_t& set);
bool TerminalEventsPending();
const sigset_t& TerminalWaitMask();
// After a resize or a stop: tells the listener the size, then has it repaint.
// True when there was one.
bool TerminalTakeEvents();
