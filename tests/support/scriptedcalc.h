// The scripted calculator of tests/scriptedcalc put on the cable of a
// program run, and what it received read back from its log.
#pragma once
#include <string>
#include <utility>
#include <vector>

// The variables that preload it and name its row (and its log, when given);
// usb: the probe finds the TI-89 Titanium's own USB port, not a SilverLink.
// Under the sanitizers, the preload is let stand before their runtime.
std::vector<std::pair<std::string, std::string>> ScriptedCalculatorVars(const std::string& row,
                                                                        const std::string& log = "",
                                                                        bool usb = false);
// The same as words for env(1) or a shell: NAME='value' ...
std::string ScriptedCalculatorEnv(const std::string& row);

struct CalcRequest {
  std::string Folder, Name;
  unsigned Type = 0;
  unsigned long Size = 0;
  std::string Archived;  // "1" or "0" on the USB port; "-" on the SilverLink
};

struct CalcReceived {
  std::vector<CalcRequest> Requests;  // each request to send, in order
  std::vector<std::string> Data;      // each data packet's bytes past its four zeros
  std::vector<std::string> Faults;    // packets the calculator could not take
};

// The log at path; nothing received when there is none.
CalcReceived ReadCalcLog(const std::string& path);
