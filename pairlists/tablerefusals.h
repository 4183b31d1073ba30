// The refusals of one flash-card table, gathered while it is read so that
// every problem found is told at once: "pairlists: FILE:LINE: reason", at most
// five lines, then a count of the others; the program then ends with exit 1.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t RefusalLinesShown = 5;

struct TableRefusals {
  std::string File;                // the name the lines give
  std::vector<std::string> Lines;  // the first RefusalLinesShown, ready to write
  std::size_t Count = 0;           // all of them
};

// One refusal of what begins on that line (1-based).
void AddRefusal(TableRefusals& refusals, std::size_t line, std::string_view reason);
// Writes the refusals and ends the program with exit 1 when there are any.
void EndIfRefused(const TableRefusals& refusals);
// One refusal that stops the reading at once.
[[noreturn]] void RefuseTable(TableRefusals& refusals, std::size_t line, std::string_view reason);
