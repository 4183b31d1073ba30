#include "pairlists/tablerefusals.h"

#include "platform/base/runtime.h"

void AddRefusal(TableRefusals& refusals, std::size_t line, std::string_view reason) {
  ++refusals.Count;
  if (refusals.Lines.size() < RefusalLinesShown)
    refusals.Lines.push_back("pairlists: " + refusals.File + ":" + std::to_string(line) + ": " +
                             std::string(reason) + "\n");
}

void EndIfRefused(const TableRefusals& refusals) {
  if (refusals.Count == 0) return;
  for (const std::string& line : refusals.Lines) ErrorWrite(line);
  if (refusals.Count > refusals.Lines.size()) {
    const std::size_t more = refusals.Count - refusals.Lines.size();
    ErrorWrite("pairlists: " + refusals.File + ": " + std::to_string(more) + " more row" +
               (more == 1 ? "" : "s") + " refused (" + std::to_string(refusals.Count) +
               " in all)\n");
  }
  EndProgram(1);
}

void RefuseTable(TableRefusals& refusals, std::size_t line, std::string_view reason) {
  AddRefusal(refusals, line, reason);
  EndIfRefused(refusals);
  EndProgram(1);  // not reached: the refusal just added ends the program
}
