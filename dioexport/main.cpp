#include "dioexport/help.h"
#include "platform/start/program.h"

int main(int argc, char** argv) { EndProcess(RunProgram(argc, argv, DioexportProgram)); }
