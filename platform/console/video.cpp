#include "platform/console/video.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/base/clock.h"
#include "platform/base/runtime.h"
#include "platform/base/syscalls.h"
#include "platform/console/charset.h"
#include "platform/console/terminal.h"

namespace {

constexpr std::uint8_t DefaultAttribute = 0x07;
constexpr int Columns = 80;
constexpr int Rows = 25;
constexpr char TooSmallNotice[] = "Make the terminal at least 80 x 24";
// DECSC and DECRC: the cursor saved and restored, with its colours.
constexpr char SaveCursor[] = "\0337";
constexpr char RestoreCursor[] = "\0338";

// Everything the presenter knows: what the terminal shows and where its
// cursor and colours stand, the BIOS cursor, the held frame, the parking,
// and the bytes of the frame being made.
struct Presenter {
  // The terminal's size, as the terminal layer last learned it.
  int TermColumns = Columns;
  int TermRows = Rows;
  // What the terminal shows in its top-left 80 x 25 cells, as VideoMemory
  // bytes: the cells that differ from VideoMemory are the damaged ones. At
  // start the terminal is taken to show what VideoMemory holds, so that cells
  // a program never stores are never drawn (as on DOS, where the buffer is the
  // screen); ClearScreen and VideoInvalidate damage every cell: the next
  // flush clears the terminal and draws them all.
  std::uint8_t Shown[VideoCells * 2] = {};
  bool ClearPending = false;
  // The terminal is too small and shows only the line that says so.
  bool NoticeShown = false;
  // The BIOS cursor.
  int CursorCol = 0;
  int CursorLine = 0;
  // Whether the terminal's cursor is to stand at the BIOS cursor after a
  // flush; false at start and after console output (the cursor is where it
  // was left).
  bool CursorFollows = false;
  // Where the terminal's cursor stands, when a flush put it there.
  bool PlacedValid = false;
  int PlacedCol = 0;
  int PlacedRow = 0;
  // The colours are known: the terminal draws in its default ones (the state
  // every flush ends in); false at start and after output of others, which
  // may have set colours.
  bool SgrDefault = false;
  // The cursor was put under the window and nothing was drawn since.
  bool Parked = false;
  // A key wait held a frame back, since then, while more keys were waiting.
  bool Holding = false;
  std::int64_t HeldSince = 0;  // microseconds of the host's monotonic clock
  // The frame being made, sent whole by SendFrame.
  std::string Frame;
};
Presenter Screen;

// The longest a frame is held back while keys keep coming: a thirtieth of a
// second, so that a held key still moves the screen.
constexpr std::int64_t LongestHoldMicroseconds = 33333;

bool Presenting() { return TerminalFd() >= 0; }

// The bytes leave the presenter through these two: WriteCells adds to the
// frame being made, SendFrame writes it to the terminal in one write (through
// the table of host calls) and begins the next.
void WriteCells(std::string_view bytes) { Screen.Frame.append(bytes); }

void SendFrame() {
  // Taken out first: a write that fails ends the program, and nothing of
  // this frame may go out with a later one.
  std::string frame;
  frame.swap(Screen.Frame);
  if (!frame.empty()) TerminalWrite(frame.data(), frame.size());
}

// Rows of VideoMemory the terminal can show: 25, or 24 on a 24-row terminal.
int ShownRows() { return Screen.TermRows < Rows ? Screen.TermRows : Rows; }

bool TooSmall() {
  return Screen.TermColumns < TerminalMinColumns || Screen.TermRows < TerminalMinRows;
}

// Appends n (0 to 99999) in decimal without allocating: the cursor parking
// runs in signal handlers too.
char* AppendNumber(char* out, int n) {
  char digits[8];
  int k = 0;
  do {
    digits[k++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0 && k < 8);
  while (k > 0) *out++ = digits[--k];
  return out;
}

// Cursor position in its shortest form: a parameter of 1 is left out.
void AppendCup(std::string& out, int column, int row) {
  out += "\x1b[";
  if (row > 0) out += std::to_string(row + 1);
  if (column > 0) {
    out += ';';
    out += std::to_string(column + 1);
  }
  out += 'H';
}

// 0x00 is drawn as a blank, so it shows the same as 0x20.
std::uint8_t Visible(std::uint8_t ch) { return ch == 0 ? 0x20 : ch; }

bool Blank(const std::uint8_t* cell) {
  return Visible(cell[0]) == 0x20 && cell[1] == DefaultAttribute;
}

// The ANSI colour number (0-7, +8 bright) of a DOS colour.
int AnsiColour(int dos) {
  static constexpr int Order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return Order[dos & 7] + (dos & 8);
}

// The SGR parameter of a DOS colour as foreground (30-37, 90-97); as
// background it is 10 more.
int SgrColour(int dos) {
  int ansi = AnsiColour(dos);
  return ansi < 8 ? 30 + ansi : 90 + ansi - 8;
}

// The terminal's pen while a flush draws: where its cursor stands, which
// style it draws in (-1 unknown) and whether the line-drawing set is in use
// (every flush starts and ends in the ASCII set).
struct Pen {
  bool AtKnown = false;
  int Col = 0, Row = 0;
  int Sgr = -1;
  bool LineSet = false;
};

// Sets the pen's style with the fewest bytes: from a known attribute only
// the colours that change are sent (no other rendition than reverse video,
// which comes without colours, is ever set).
void SetAttribute(std::string& out, Pen& pen, int attribute) {
  if (pen.Sgr == attribute) return;
  if (attribute == DefaultAttribute) {
    out += "\x1b[m";
  } else if (attribute == StyleReverse) {
    out += pen.Sgr == DefaultAttribute ? "\x1b[7m" : "\x1b[0;7m";
  } else if (pen.Sgr < 0 || pen.Sgr == StyleReverse) {
    out += AttributeSgr(static_cast<std::uint8_t>(attribute));
  } else {
    // 0x07 is drawn in the terminal's own colours, 39 and 49.
    auto fg = [](int a) { return a == DefaultAttribute ? 39 : SgrColour(a & 15); };
    auto bg = [](int a) { return a == DefaultAttribute ? 49 : SgrColour(a >> 4) + 10; };
    out += "\x1b[";
    bool fgChanges = fg(pen.Sgr) != fg(attribute);
    if (fgChanges) out += std::to_string(fg(attribute));
    if (bg(pen.Sgr) != bg(attribute)) {
      if (fgChanges) out += ';';
      out += std::to_string(bg(attribute));
    }
    out += 'm';
  }
  pen.Sgr = attribute;
}

// Switches the pen between the ASCII and the line-drawing set.
void SetLineSet(std::string& out, Pen& pen, bool lineSet) {
  if (pen.LineSet == lineSet) return;
  out += lineSet ? "\x1b(0" : "\x1b(B";
  pen.LineSet = lineSet;
}

// Moves the pen to a cell with the shortest of: nothing, redrawing the few
// unchanged cells in between (when they are in the pen's style and set), a
// forward or column move on the same row, a full cursor position.
void MoveTo(std::string& out, Pen& pen, int column, int row) {
  if (pen.AtKnown && pen.Col == column && pen.Row == row) return;
  std::string best;
  AppendCup(best, column, row);
  if (pen.AtKnown && pen.Row == row) {
    std::string cha = "\x1b[" + std::to_string(column + 1) + "G";
    if (cha.size() < best.size()) best = cha;
    if (column > pen.Col) {
      int n = column - pen.Col;
      std::string cuf = n == 1 ? std::string("\x1b[C") : "\x1b[" + std::to_string(n) + "C";
      if (cuf.size() < best.size()) best = cuf;
      std::string cells;
      bool same = true;
      for (int c = pen.Col; c < column && same; ++c) {
        const std::uint8_t* cell = &Screen.Shown[2 * (row * Columns + c)];
        const CellForm form = CellOut(cell[0], cell[1]);
        same = form.Style == pen.Sgr && form.LineDrawing == pen.LineSet;
        cells += form.Bytes;
      }
      if (same && cells.size() < best.size()) best = cells;
    }
  }
  out += best;
  pen.AtKnown = true;
  pen.Col = column;
  pen.Row = row;
}

// The cursor position at column 1 of the row below the lowest row the
// terminal shows anything but blanks in (at most its last row), in `bytes`;
// returns its length. Allocates nothing: the parking runs in signal handlers.
std::size_t ParkingBytes(char (&bytes)[16]) {
  int lowest = -1;
  if (Screen.NoticeShown) {
    lowest = 0;
  } else {
    for (int row = ShownRows() - 1; row >= 0 && lowest < 0; --row)
      for (int col = 0; col < Columns; ++col)
        if (!Blank(&Screen.Shown[2 * (row * Columns + col)])) {
          lowest = row;
          break;
        }
  }
  int row = lowest + 1 < Screen.TermRows ? lowest + 1 : Screen.TermRows - 1;
  if (row < 0) row = 0;
  bytes[0] = '\x1b';
  bytes[1] = '[';
  char* end = bytes + 2;
  if (row > 0) end = AppendNumber(end, row + 1);
  *end++ = 'H';
  return static_cast<std::size_t>(end - bytes);
}

// Something was drawn: the cursor is no longer parked, and giving the
// terminal back (at an end or a stop, from a signal handler too) parks it.
void Drawn() {
  Screen.Parked = false;
  char bytes[16];
  TerminalSetParking(std::string_view(bytes, ParkingBytes(bytes)));
}

void Repaint() {
  VideoInvalidate();
  VideoFlush();
}

// The flush while the terminal is too small: the one line that says so, once.
void ShowTooSmall() {
  Screen.ClearPending = true;  // the whole screen is drawn anew once it is big enough
  Screen.PlacedValid = false;
  if (Screen.NoticeShown) return;
  std::string out = "\x1b[m\x1b[H\x1b[2J";
  std::size_t room = Screen.TermColumns > 1 ? static_cast<std::size_t>(Screen.TermColumns - 1) : 0;
  out.append(TooSmallNotice, std::min(room, sizeof TooSmallNotice - 1));
  Screen.NoticeShown = true;
  Screen.SgrDefault = true;
  Drawn();
  WriteCells(out);
  SendFrame();
}

// The steps of a flush.

// The pen as the terminal's cursor and colours stand before a flush.
Pen PenAtStart() {
  Pen pen;
  if (Screen.PlacedValid) {
    pen.AtKnown = true;
    pen.Col = Screen.PlacedCol;
    pen.Row = Screen.PlacedRow;
  }
  if (Screen.SgrDefault) pen.Sgr = DefaultAttribute;
  return pen;
}

// When every cell is damaged: the terminal cleared (into cells), and taken to
// show blanks. True when it was.
bool ClearIfAllDamaged(std::string& cells, Pen& pen) {
  if (!Screen.ClearPending) return false;
  Screen.ClearPending = false;
  cells += "\x1b[m\x1b[H\x1b[2J";
  pen = Pen{true, 0, 0, DefaultAttribute};
  for (int i = 0; i < VideoCells; ++i) {
    Screen.Shown[2 * i] = 0x20;
    Screen.Shown[2 * i + 1] = DefaultAttribute;
  }
  return true;
}

// Every cell of the rows shown that differs from what the terminal shows,
// drawn into cells and then counted as shown; the pen ends in the terminal's
// own colours and the ASCII set when anything was drawn.
void DrawDamagedCells(std::string& cells, Pen& pen, int rows) {
  for (int i = 0; i < rows * Columns; ++i) {
    std::uint8_t ch = VideoMemory[2 * i], attribute = VideoMemory[2 * i + 1];
    if (Visible(ch) == Visible(Screen.Shown[2 * i]) && attribute == Screen.Shown[2 * i + 1])
      continue;
    int col = i % Columns, row = i / Columns;
    MoveTo(cells, pen, col, row);
    const CellForm form = CellOut(ch, attribute);
    SetAttribute(cells, pen, form.Style);
    SetLineSet(cells, pen, form.LineDrawing);
    cells += form.Bytes;
    Screen.Shown[2 * i] = ch;
    Screen.Shown[2 * i + 1] = attribute;
    // After the last column the terminal waits to wrap; place the next cell anew.
    pen.AtKnown = col + 1 < Columns;
    pen.Col = col + 1;
  }
  if (cells.empty()) return;
  if (pen.Sgr != DefaultAttribute) SetAttribute(cells, pen, DefaultAttribute);
  SetLineSet(cells, pen, false);
}

// The frame: the cells, then the terminal's cursor put at the BIOS cursor
// (hidden while the cells are drawn when it is to move), or the cells drawn
// around the cursor that console output left where it is.
void ComposeFrame(const std::string& cells, Pen& pen, bool cleared, int targetRow) {
  std::string move;
  if (Screen.CursorFollows) MoveTo(move, pen, Screen.CursorCol, targetRow);
  if (cells.empty()) return WriteCells(move);
  if (!Screen.CursorFollows) {
    WriteCells(SaveCursor);
    WriteCells(cells);
    return WriteCells(RestoreCursor);
  }
  // The cursor is hidden while cells are drawn only when it is to end up
  // somewhere else than where it stood; otherwise it does not move.
  const bool moves = cleared || !Screen.PlacedValid || Screen.PlacedCol != Screen.CursorCol ||
                     Screen.PlacedRow != targetRow;
  if (moves) WriteCells("\x1b[?25l");
  WriteCells(cells);
  WriteCells(move);
  if (moves) WriteCells("\x1b[?25h");
}

// Where the terminal's cursor stands after the frame, and whether its colours
// are known.
void RememberCursor(const Pen& pen, int targetRow) {
  if (!Screen.CursorFollows) return;
  // Restoring the cursor restores the colours it was saved with, which are
  // still unknown when they were.
  if (pen.Sgr == DefaultAttribute) Screen.SgrDefault = true;
  Screen.PlacedValid = true;
  Screen.PlacedCol = Screen.CursorCol;
  Screen.PlacedRow = targetRow;
}

}  // namespace

std::uint8_t TextAttribute() { return DefaultAttribute; }

void ClearScreen() {
  for (int i = 0; i < VideoCells; ++i) {
    VideoMemory[2 * i] = 0x20;
    VideoMemory[2 * i + 1] = TextAttribute();
  }
  SetCursor(0, 0);
  Screen.ClearPending = true;
}

void SetCursor(int column, int row) {
  Screen.CursorCol = column;
  Screen.CursorLine = row;
  Screen.CursorFollows = true;
}

int CursorColumn() { return Screen.CursorCol; }
int CursorRow() { return Screen.CursorLine; }

std::string AttributeSgr(std::uint8_t attribute) {
  if (attribute == DefaultAttribute) return "\x1b[0m";
  std::string s = "\x1b[0;";
  s += std::to_string(SgrColour(attribute & 15));
  s += ';';
  s += std::to_string(SgrColour(attribute >> 4) + 10);
  s += 'm';
  return s;
}

void VideoFlush() {
  Screen.Holding = false;
  if (!Presenting()) return;
  if (TooSmall()) {
    ShowTooSmall();
    return;
  }
  Screen.NoticeShown = false;
  const int rows = ShownRows();
  const int targetRow = Screen.CursorLine < rows ? Screen.CursorLine : rows - 1;
  Pen pen = PenAtStart();
  std::string cells;
  const bool cleared = ClearIfAllDamaged(cells, pen);
  DrawDamagedCells(cells, pen, rows);
  ComposeFrame(cells, pen, cleared, targetRow);
  RememberCursor(pen, targetRow);
  if (Screen.Frame.empty()) return;
  Drawn();
  SendFrame();
}

void VideoFlushOrHold(bool keysWaiting) {
  if (!keysWaiting) return VideoFlush();
  const std::int64_t now = MonotonicMicroseconds();
  if (!Screen.Holding) {
    Screen.Holding = true;
    Screen.HeldSince = now;
  } else if (now - Screen.HeldSince >= LongestHoldMicroseconds) {
    VideoFlush();
  }
}

void VideoInvalidate() {
  Screen.ClearPending = true;
  Screen.NoticeShown = false;
}

void VideoSetTerminalSize(int columns, int rows) {
  Screen.TermColumns = columns;
  Screen.TermRows = rows;
}

void VideoParkCursor() {
  if (Screen.Parked || !Presenting()) return;
  char bytes[16];
  WriteCells(std::string_view(bytes, ParkingBytes(bytes)));
  SendFrame();
  Screen.Parked = true;
  TerminalSetParking({});
  Screen.CursorFollows = false;
  Screen.PlacedValid = false;
}

void VideoUseTerminal() {
  TerminalListener listener;
  listener.Size = VideoSetTerminalSize;
  listener.Repaint = Repaint;
  TerminalListen(listener);
}

void VideoConsoleMovedCursor() {
  Screen.CursorFollows = false;
  Screen.PlacedValid = false;
  Screen.SgrDefault = false;
}

void ConsoleWrite(std::string_view bytes) {
  VideoFlush();
  WriteAll(1, bytes.data(), bytes.size());
  VideoConsoleMovedCursor();
}
