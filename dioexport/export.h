// The export loop: one entry per run of records whose folded head words are
// equal, each piece written the moment it is produced (to the file, or to the
// text in memory of the script form).
#pragma once
#include "calctext/calctext.h"
#include "dioexport/records.h"

void ExportEntries(const Dictionary& dict, CalcTextOut output);
