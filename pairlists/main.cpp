#include "pairlists/help.h"
#include "platform/program.h"

int main(int argc, char** argv) { return RunProgram(argc, argv, PairlistsProgram); }
