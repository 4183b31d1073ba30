#include "dioexport/help.h"
#include "platform/program.h"

int main(int argc, char** argv) { EndProcess(RunProgram(argc, argv, DioexportProgram)); }
