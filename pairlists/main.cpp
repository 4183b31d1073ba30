/*
 * Runs PairlistsProgram through RunProgram and hands the result to EndProcess.
 */
#include "pairlists/help.h"
#include "platform/run/program.h"

int main(int argc, char** argv) { EndProcess(RunProgram(argc, argv, PairlistsProgram)); }
