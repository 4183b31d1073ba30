// Calcpack --show: what a variable file holds, as a few lines about the
// variable and then its text as the calculator shows it, in UTF-8; or, with
// --table, its entries as a table for pairlists --table.
#pragma once
#include <iosfwd>
#include <string>

// Prints the report (or the table) of the file at path to out. Refuses (exit
// 1) a damaged file before printing anything, and a wrong checksum after
// printing everything.
void ShowVariableFile(const std::string& path, bool table, std::ostream& out);
