#include "platform/console/keyboard.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/runtime.h"
#include "platform/base/syscalls.h"
#include "platform/console/charset.h"
#include "platform/console/terminal.h"
#include "platform/console/video.h"

namespace {

// ---------------------------------------------------------------------------
// The decoder

constexpr int ScanF1 = 59;  // F1 to F10 are 59 to 68
constexpr int ScanHome = 71, ScanUp = 72, ScanPgUp = 73, ScanLeft = 75, ScanRight = 77,
              ScanEnd = 79, ScanDown = 80, ScanPgDn = 81, ScanInsert = 82, ScanDelete = 83;

constexpr unsigned char Esc = 0x1B;

void Extended(std::vector<int>& codes, int scan) {
  codes.push_back(0);
  codes.push_back(scan);
}

// The final letters that CSI and SS3 share: arrows, Home/End, F1-F4.
int LetterKey(unsigned char final) {
  switch (final) {
    case 'A': return ScanUp;
    case 'B': return ScanDown;
    case 'C': return ScanRight;
    case 'D': return ScanLeft;
    case 'H': return ScanHome;
    case 'F': return ScanEnd;
    case 'P': return ScanF1;
    case 'Q': return ScanF1 + 1;
    case 'R': return ScanF1 + 2;
    case 'S': return ScanF1 + 3;
    default: return 0;
  }
}

// ESC [ n ~ (vt220, tmux, screen, the Linux console, rxvt).
int TildeKey(int n) {
  switch (n) {
    case 1:
    case 7: return ScanHome;
    case 2: return ScanInsert;
    case 3: return ScanDelete;
    case 4:
    case 8: return ScanEnd;
    case 5: return ScanPgUp;
    case 6: return ScanPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return ScanF1 + (n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return ScanF1 + 5 + (n - 17);
    default: return 0;  // F11, F12 and the rest: no code from interrupt 16h function 0
  }
}

// The first parameter of a CSI parameter string ("1;5" gives 1, "" gives -1);
// false for private or intermediate bytes, which no key of ours uses.
bool FirstParameter(std::string_view params, int& first) {
  first = -1;
  bool inFirst = true;
  for (unsigned char c : params) {
    if (c >= '0' && c <= '9') {
      if (inFirst) first = (first < 0 ? 0 : first) * 10 + (c - '0');
      if (first > 9999) return false;
    } else if (c == ';' || c == ':') {
      inFirst = false;
    } else {
      return false;
    }
  }
  return true;
}

bool IsFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// An escape sequence from s[i] (an Esc). Returns the bytes used, 0 when more
// are needed; `final` says none will come (the short wait is over).
std::size_t DecodeEscape(std::string_view s, std::size_t i, bool final, std::vector<int>& codes) {
  const std::size_t n = s.size();
  if (i + 1 >= n) {
    if (!final) return 0;
    codes.push_back(27);  // a lone Esc
    return 1;
  }
  const unsigned char intro = static_cast<unsigned char>(s[i + 1]);
  if (intro != '[' && intro != 'O') {
    // Esc followed at once by another character: Esc, then that character.
    codes.push_back(27);
    return 1;
  }
  std::size_t j = i + 2;
  if (j >= n) {
    if (!final) return 0;
    codes.push_back(27);  // Esc then "[" or "O", typed
    codes.push_back(intro);
    return 2;
  }
  if (intro == '[' && s[j] == '[') {
    // The Linux console's F1 to F5: ESC [ [ A to E.
    if (j + 1 >= n) return final ? n - i : 0;
    unsigned char f = static_cast<unsigned char>(s[j + 1]);
    if (!IsFinal(f)) return j + 1 - i;  // cut short: drop it, decode f anew
    if (f >= 'A' && f <= 'E') Extended(codes, ScanF1 + (f - 'A'));
    return j + 2 - i;
  }
  // CSI: parameter and intermediate bytes 0x20-0x3F, then a final 0x40-0x7E.
  // SS3 (ESC O): an optional modifier digit, then the final.
  std::size_t k = j;
  while (k < n && static_cast<unsigned char>(s[k]) >= 0x20 &&
         static_cast<unsigned char>(s[k]) <= 0x3F)
    ++k;
  if (k >= n) return final ? n - i : 0;  // incomplete: dropped whole on the wait
  unsigned char f = static_cast<unsigned char>(s[k]);
  // A control or non-ASCII byte cuts the sequence short: what came is dropped
  // and that byte is decoded anew (so a Ctrl-C is never swallowed).
  if (!IsFinal(f)) return k - i;
  int first = -1;
  int scan = 0;
  if (FirstParameter(s.substr(j, k - j), first)) {
    if (intro == '[' && f == '~') {
      scan = TildeKey(first);
    } else if (intro == '[' && f == 'Z') {
      scan = 15;  // Shift-Tab (back-tab), 0,15 on the PC
    } else if (first == -1 || first == 1 || intro == 'O') {
      scan = LetterKey(f);
    }
  }
  if (scan != 0) Extended(codes, scan);  // otherwise unknown: dropped whole
  return k + 1 - i;
}

// One key (or one dropped piece) from s[i]; 0 when more bytes are needed.
std::size_t DecodeOne(std::string_view s, std::size_t i, bool final, bool afterCr,
                      std::vector<int>& codes) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  if (b == Esc) return DecodeEscape(s, i, final, codes);
  if (b < 0x80) {
    switch (b) {
      case 0x00: Extended(codes, 3); break;         // Ctrl-@ is 0, 3 on the PC
      case 0x03: codes.push_back(KeyBreak); break;  // Ctrl-C: Ctrl-Break
      case 0x08:
      case 0x7F: codes.push_back(8); break;
      case 0x0A:
        if (!afterCr) codes.push_back(0x0A);  // after a CR it ends the same Enter
        break;
      default: codes.push_back(b); break;
    }
    return 1;
  }
  if (!CharsetUtf8()) {
    // A character of the terminal's own codeset.
    int code;
    std::size_t used = DecodeCodesetChar(s.substr(i), final, code);
    if (code >= 0) codes.push_back(code);
    return used;
  }
  const Utf8Piece piece = ReadUtf8(s.substr(i));
  if (piece.Kind == Utf8Kind::Short) return final ? 1 : 0;  // cut by the end: wait, or drop
  if (piece.Kind == Utf8Kind::Bad) return piece.Length;     // dropped
  int code = Cp437FromCodePoint(piece.CodePoint);
  if (code >= 0) codes.push_back(code);  // a character CP437 lacks gives no key
  return piece.Length;
}

void Decode(KeyDecoder& decoder, bool final, std::vector<int>& codes) {
  std::string_view s = decoder.Pending;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t used = DecodeOne(s, i, final, decoder.LastWasCr, codes);
    if (used == 0) break;
    decoder.LastWasCr = s[i] == '\r';
    i += used;
  }
  decoder.Pending.erase(0, i);
}

// ---------------------------------------------------------------------------
// The keyboard on the terminal: its bytes decoded into the buffer of codes

constexpr int EscWaitMs = 40;  // a lone Esc is told from a sequence by this wait

KeyDecoder TerminalDecoder;
std::deque<int> Buffer;  // decoded codes not read yet (an extended key is two)
bool BreakPending = false;
std::int64_t LastBytes = 0;  // microseconds of the host's monotonic clock
std::int64_t LastLook = 0;   // of the last look at the terminal
// A read or test with keys already taken in asks the terminal again only when
// its last look is older than this: a burst of keys costs no call per key,
// and a Ctrl-Break typed behind it is still seen within a millisecond.
constexpr std::int64_t LookAgainUs = 1000;

}  // namespace

void KeysTyped(const std::vector<int>& codes) {
  for (int c : codes) {
    // Ctrl-Break is seen at the next read or test whatever is in the buffer
    // before it; the buffer is then emptied.
    if (c == KeyBreak) {
      BreakPending = true;
    } else {
      Buffer.push_back(c);
    }
  }
}

bool KeysWaiting() { return !Buffer.empty() || BreakPending; }

namespace {

[[noreturn]] void CtrlBreak() {
  Buffer.clear();
  TerminalDecoder.Pending.clear();
  BreakPending = false;
  if (TerminalFd() >= 0) Sys.Tcflush(TerminalFd(), TCIFLUSH);
  ConsoleWrite("^C\n");
  EndProgram(255);
}

// Capped, since before the first bytes LastBytes is the clock's epoch.
int MsSinceLastBytes() {
  std::int64_t ms = (MonotonicMicroseconds() - LastBytes) / 1000;
  return ms > 1000000 ? 1000000 : static_cast<int>(ms);
}

// Waits at most timeoutMs (-1: without limit) for terminal bytes and decodes
// what comes. Returns early after a resize or a stop, which redraw the screen.
// True when bytes were read.
bool Pump(int timeoutMs) {
  const int fd = TerminalFd();
  // The event signals are blocked outside the waits, so none can slip in
  // between this check and the wait, which lets them in with its own mask.
  if (TerminalEventsPending()) {
    TerminalTakeEvents();
    return false;
  }
  struct pollfd p = {fd, POLLIN, 0};
  struct timespec ts, *tsp = nullptr;
  if (timeoutMs >= 0) {
    ts.tv_sec = timeoutMs / 1000;
    ts.tv_nsec = (timeoutMs % 1000) * 1000000L;
    tsp = &ts;
  }
  int rc = Sys.Ppoll(&p, 1, tsp, &TerminalWaitMask());
  int err = errno;
  LastLook = MonotonicMicroseconds();
  if (rc < 0) {
    if (err == EINTR || err == EAGAIN) {
      TerminalTakeEvents();
      return false;
    }
    TerminalReadFailed(err);
  }
  if (rc == 0) return false;
  if (p.revents & POLLIN) {
    // A held key or a paste comes in one read.
    char bytes[4096];
    std::size_t got = TerminalRead(bytes, sizeof bytes);
    if (got == 0) return false;
    std::vector<int> codes;
    // Bytes that come after the short wait begin afresh: a pending Esc is
    // settled, and an LF typed well after a CR is a key of its own.
    if (MsSinceLastBytes() >= EscWaitMs) DecodeTimeout(TerminalDecoder, codes);
    DecodeBytes(TerminalDecoder, std::string_view(bytes, got), codes);
    KeysTyped(codes);
    LastBytes = MonotonicMicroseconds();
    return true;
  }
  if (p.revents & POLLHUP) TerminalHungUp();
  TerminalReadFailed(p.revents & POLLNVAL ? EBADF : EIO);  // POLLERR, POLLNVAL
}

// Takes in what the terminal has now, without waiting, and settles a pending
// Esc whose wait is over.
void TakeWhatIsThere() {
  while (Pump(0)) {
  }
  if (!TerminalDecoder.Pending.empty() && MsSinceLastBytes() >= EscWaitMs) {
    std::vector<int> codes;
    DecodeTimeout(TerminalDecoder, codes);
    KeysTyped(codes);
  }
}

// The screen before a key wait: sent at once unless more keys are already
// waiting. The terminal is asked for them (without waiting) only once the
// buffer is empty.
void FlushBeforeKeyWait() {
  if (TerminalFd() < 0) return VideoFlush();
  if (!KeysWaiting()) TakeWhatIsThere();
  VideoFlushOrHold(KeysWaiting());
}

bool Ready() {
  if (BreakPending) CtrlBreak();
  return !Buffer.empty();
}

// Takes in what the terminal has, unless keys are taken in already and it
// was looked at a moment ago.
void LookAtTerminal() {
  if (Buffer.empty() || MonotonicMicroseconds() - LastLook >= LookAgainUs) TakeWhatIsThere();
}

// Until a code is in the buffer (or Ctrl-Break ends the program).
void WaitOnTerminal() {
  for (;;) {
    LookAtTerminal();
    if (Ready()) return;
    int timeout = -1;
    if (!TerminalDecoder.Pending.empty()) {
      timeout = EscWaitMs - MsSinceLastBytes();
      if (timeout < 1) timeout = 1;
    }
    Pump(timeout);
  }
}

// A run without a terminal has no keys: asking for one ends it.
void NeedTerminal() {
  if (TerminalFd() < 0) EndProgram(KeyScriptEnded);
}

}  // namespace

void DecodeBytes(KeyDecoder& decoder, std::string_view bytes, std::vector<int>& codes) {
  decoder.Pending.append(bytes);
  Decode(decoder, false, codes);
}

void DecodeTimeout(KeyDecoder& decoder, std::vector<int>& codes) {
  Decode(decoder, true, codes);
  decoder.Pending.clear();
  decoder.LastWasCr = false;
}

std::uint8_t ReadKey() {
  FlushBeforeKeyWait();
  NeedTerminal();
  WaitOnTerminal();
  int c = Buffer.front();
  Buffer.pop_front();
  return static_cast<std::uint8_t>(c);
}

bool KeyPressed() {
  FlushBeforeKeyWait();
  NeedTerminal();
  LookAtTerminal();
  return Ready();
}

void WaitForKeyInput() {
  FlushBeforeKeyWait();
  NeedTerminal();
  WaitOnTerminal();
}

void KeysForget() {
  Buffer.clear();
  TerminalDecoder = KeyDecoder();
  BreakPending = false;
  LastBytes = 0;
}
