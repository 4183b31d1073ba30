#include "dioexport/help.h"

#include "dioexport/dioexport.h"

namespace {

const char Help[] =
    "Turns a dictionary database of fixed-size records (.dio) into a TI-89 string\n"
    "variable file NAME.89s (calculator folder \"main\").\n"
    "\n"
    "Arguments, each a 32-bit number in decimal (40) or in hexadecimal after a \"$\"\n"
    "($28), with an optional sign; quote the \"$\" form in a shell: dioexport 0 '$28'.\n"
    "  HEADER-OFFSET  the bytes before the records\n"
    "  RECORD-SIZE    the bytes of a record, at least 1. Record n starts at\n"
    "                 HEADER-OFFSET + n x RECORD-SIZE; its first 20 bytes are the\n"
    "                 translation, the 20 bytes at RECORD-SIZE / 2 the head word.\n"
    "\n"
    "Pick the dictionary in the file chooser: Up, Down, PgUp, PgDn, Home and End\n"
    "move, Enter opens a folder or drive or picks the file, Esc leaves.\n"
    "\n"
    "The output goes to the folder the program was started in: NAME.dat, NAME being\n"
    "the dictionary's name without extension. Then the command interpreter named by\n"
    "COMSPEC runs \"/C Calcpack NAME.dat NAME.89s main\" (without COMSPEC, Calcpack is\n"
    "run from PATH), and NAME.dat is erased. When packaging fails NAME.dat is kept.\n"
    "\n"
    "  -h, --help     this text\n"
    "  --version      the version\n"
    "\n"
    "Exit status: 0 done or left with Esc; 1 record size below 1; 2 bad arguments;\n"
    "the error number after a failed file operation (the line under the report\n"
    "says what failed); the packager's status when packaging failed; 255 Ctrl-C.\n";

}  // namespace

const ProgramInfo DioexportProgram = {
    "dioexport",
    "dioexport HEADER-OFFSET RECORD-SIZE",
    Help,
    DioexportHeapLimit,
    DioexportCheckArguments,
    DioexportMain,
};
