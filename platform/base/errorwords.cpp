#include "platform/base/errorwords.h"

namespace {

struct ErrorWords {
  int Number;
  const char* Words;
};

const ErrorWords Table[] = {
    {2, "file not found"},
    {3, "path not found"},
    {4, "too many open files"},
    {5, "access denied"},
    {6, "invalid handle"},
    {15, "invalid drive"},
    {18, "no more files"},
    {32, "sharing violation (the file is in use by another run)"},
    {80, "file exists"},
    {101, "disk full (a write stored fewer bytes than asked)"},
    {150, "disk write-protected (a read-only file system)"},
    {152, "drive not ready (its folder cannot be reached)"},
    {162, "general failure (an input/output error)"},
    {203, "out of memory (the program's heap is used up)"},
};

}  // namespace

std::string ErrorMeaning(int errorNumber) {
  for (const ErrorWords& e : Table)
    if (e.Number == errorNumber) return e.Words;
  return "error " + std::to_string(errorNumber);
}
