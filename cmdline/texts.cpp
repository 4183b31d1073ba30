#include "cmdline/texts.h"

#include <cstring>

#include "cmdline/quoting.h"

std::string VersionText(std::string_view program) {
  return std::string(program) + " (calctools) " CALCTOOLS_VERSION
                                "\n"
                                "Copyright (C) 2026 calctools maintainers\n"
                                "License GPL-2.0-or-later: GNU GPL version 2 or later "
                                "<https://gnu.org/licenses/gpl.html>.\n"
                                "This is free software: you are free to change and redistribute "
                                "it.\n"
                                "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string TryHelpText(std::string_view program) {
  return "Try '" + std::string(program) + " --help' for more information.";
}

std::string MissingOperandsText(const std::vector<std::string>& given,
                                const std::vector<std::string>& wanted) {
  std::string text = "missing ";
  for (std::size_t i = given.size(); i < wanted.size(); ++i) {
    if (i > given.size()) text += i + 1 == wanted.size() ? " and " : ", ";
    text += wanted[i];
  }
  if (!given.empty()) text += " after " + QuotedName(given.back());
  return text;
}

std::string WriteErrorText(std::string_view program, int error) {
  return std::string(program) + ": write error: " + std::strerror(error);
}
