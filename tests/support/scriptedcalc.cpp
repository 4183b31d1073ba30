#include "support/scriptedcalc.h"

#include <cstdlib>
#include <sstream>

#include "support/hex.h"
#include "support/tempdir.h"

std::vector<std::pair<std::string, std::string>> ScriptedCalculatorVars(const std::string& row,
                                                                        const std::string& log,
                                                                        bool usb) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string options = asan != nullptr ? std::string(asan) + ":" : "";
  std::vector<std::pair<std::string, std::string>> vars = {
      {"LD_PRELOAD", BUILD_ROOT "/scripted-calculator.so"},
      {"SCRIPTED_CALCULATOR", row},
      {"ASAN_OPTIONS", options + "verify_asan_link_order=0"}};
  if (!log.empty()) vars.push_back({"SCRIPTED_CALCULATOR_LOG", log});
  if (usb) vars.push_back({"SCRIPTED_CALCULATOR_PORT", "usb"});
  return vars;
}

std::string ScriptedCalculatorEnv(const std::string& row) {
  std::string words;
  for (const auto& [name, value] : ScriptedCalculatorVars(row))
    words += (words.empty() ? "" : " ") + name + "='" + value + "'";
  return words;
}

CalcReceived ReadCalcLog(const std::string& path) {
  CalcReceived got;
  std::istringstream lines(ReadBytes(path));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "rts") {
      CalcRequest r;
      std::string type;
      words >> r.Folder >> r.Name >> type >> r.Size >> r.Archived;
      r.Type = static_cast<unsigned>(std::stoul(type, nullptr, 16));
      got.Requests.push_back(r);
    } else if (kind == "data") {
      std::string hex;
      words >> hex;
      got.Data.push_back(FromHex(hex));
    } else {
      got.Faults.push_back(line);
    }
  }
  return got;
}
