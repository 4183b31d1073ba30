#include "pairlists/help.h"

int main(int argc, char** argv) { EndProcess(RunProgram(argc, argv, PairlistsProgram)); }
