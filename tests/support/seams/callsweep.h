// One failing host call for the sweeps that fail every call of a whole run in
// turn: the (n + 1)-th call, counted from the arming, among the calls that
// the host error applies to (an open, read, write, stat, lock, truncate,
// flush, chmod, unlink, rename, temporary file, folder read, close or wait,
// as each can meet that error), fails with it instead of reaching the host.
// Standard input, output and error and the terminal are left out: they are
// no files of a run. A close that fails has closed all the same, as Linux's
// does.
#pragma once
#include <string>

void SweepFailCall(int hostErrno, int n);
// Whether the armed failure fired, and on which entry of the table.
bool SweepFired(std::string& entry);
// Calls pass through again.
void SweepOff();
