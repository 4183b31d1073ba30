#include "dioexport/help.h"

int main(int argc, char** argv) { EndProcess(RunProgram(argc, argv, DioexportProgram)); }
