#include "dioexport/help.h"

int main(int argc, char** argv) { return RunProgram(argc, argv, DioexportProgram); }
