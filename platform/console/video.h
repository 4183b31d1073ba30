// The colour text screen: VideoMemory stands for the buffer at segment B800h,
// and the presenter shows it in the terminal's top-left 80 x 25 cells (80 x 24
// on a 24-row terminal, where the last row of the buffer is never shown).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int VideoCells = 80 * 25;
// 25 rows of 80 cells; a cell is the character in the low byte and the
// attribute in the high byte, at byte offset row * 160 + column * 2.
extern std::uint8_t VideoMemory[VideoCells * 2];

// The text attribute read at start-up from the cell under the cursor (0x07).
std::uint8_t TextAttribute();

// BIOS scroll-up of the whole screen with 0 lines and set-cursor to (0,0):
// every cell a blank in TextAttribute, the cursor at the top-left. The
// terminal is cleared whole as well.
void ClearScreen();
void SetCursor(int column, int row);
// BIOS read-cursor-position.
int CursorColumn();
int CursorRow();

// Sends the cells that differ from what the terminal shows, in one write, and
// puts the terminal's cursor where the BIOS cursor is. Called before a key
// wait (see VideoFlushOrHold), before console output, before a child program
// runs and at every end but a signal's. Does nothing without a terminal.
// While the terminal is smaller than the screen needs, it shows one line that
// says so instead, and the next flush at a size big enough draws every cell.
void VideoFlush();
// The flush of a key wait. With more keys already waiting the frame is held
// back (the cells change, the terminal is not told) unless one has been held
// back for a thirtieth of a second already, so that a burst of keys sends
// only its end state and a single key still shows at once. Any flush ends
// the hold.
void VideoFlushOrHold(bool keysWaiting);
// After a resize, or when the terminal's contents are unknown: the next flush
// clears the terminal and sends every cell.
void VideoInvalidate();
// The terminal's size in columns and rows, told by the terminal layer at start
// and after every resize (80 x 25 until then).
void VideoSetTerminalSize(int columns, int rows);
// Makes the presenter the terminal's listener, before the terminal is opened:
// it learns the size from it, and draws every cell anew after a resize or
// after the program was stopped and continued.
void VideoUseTerminal();

// Puts the terminal's cursor at column 1 of the row below the lowest row the
// terminal shows anything but blanks in (at most its last row), so that what
// is written afterwards (the packager's lines, the error report, the shell's
// prompt) comes under the window. Once only until a flush draws again; the
// cursor then counts as moved by console output. After every flush that draws,
// the terminal layer is handed the bytes of this parking, so that giving the
// terminal back at any end or stop parks the cursor the same way.
void VideoParkCursor();

// The ECMA-48 SGR sequence for an attribute, e.g. "\x1b[0m" for 0x07 (the
// terminal's own colours) and "\x1b[0;93;44m" for yellow on blue.
std::string AttributeSgr(std::uint8_t attribute);

// Direct console output (the error report, "^C"): flushes the screen first,
// then writes to standard output.
void ConsoleWrite(std::string_view bytes);

// Something other than the presenter (console output, a child program) wrote
// at the terminal's cursor, so the terminal's cursor is where that output left
// it, as the BIOS cursor is on DOS after teletype output. Flushes leave it
// there (cells they draw are drawn between a cursor save and restore) until
// the next ClearScreen or SetCursor. The colours the terminal draws in count
// as unknown. ConsoleWrite calls it, and the hand-off once the child ended.
void VideoConsoleMovedCursor();
