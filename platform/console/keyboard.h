// BIOS keyboard: terminal bytes become BIOS key codes. A key with a character
// gives its code page 437 code; a key without one gives 0 and then its scan
// code.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The decoder's code for Ctrl-C typed at the terminal: the Ctrl-Break key.
constexpr int KeyBreak = 0x100;

// Pure decoding from bytes to codes. Bytes that may begin a longer sequence
// (an Esc, a partial escape sequence, a partial UTF-8 character) stay pending
// until more bytes come or DecodeTimeout is called after the short wait.
// Only CR is Enter; LF is the key code 10 (Ctrl-J), except right after a CR,
// where it is the second half of one Enter (pasted text, a terminal sending
// CR LF) and gives nothing. The short wait forgets the CR.
struct KeyDecoder {
  std::string Pending;
  bool LastWasCr = false;  // the last byte decoded was a CR
};
void DecodeBytes(KeyDecoder& decoder, std::string_view bytes, std::vector<int>& codes);
void DecodeTimeout(KeyDecoder& decoder, std::vector<int>& codes);

// Interrupt 16h function 0: waits for a key and returns its code; for an
// extended key 0 first, then the scan code. Flushes the screen first, unless
// more keys are already waiting (VideoFlushOrHold).
// Ctrl-Break empties the buffer, writes "^C" and a line end at the cursor and
// ends the program with 255.
std::uint8_t ReadKey();
// Interrupt 16h function 1: whether a code can be read now, counting the second
// code of a half-read extended key. Consumes nothing. Flushes the screen as
// ReadKey does.
bool KeyPressed();
// Blocks until KeyPressed would say yes (a waiting loop need not spin).
void WaitForKeyInput();

// Takes key codes as typed, after those already waiting: what the terminal's
// bytes decode to. A Ctrl-Break among them (KeyBreak) is seen at the next
// read or test, whatever waits before it.
void KeysTyped(const std::vector<int>& codes);
// Whether taken codes (or a Ctrl-Break) wait to be read; the terminal is not
// asked.
bool KeysWaiting();
// Forgets every key typed and not read, a pending Ctrl-Break with them: what
// a run that ended early left, before the next run in the process starts.
void KeysForget();
