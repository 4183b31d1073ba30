#include "dioexport/help.h"

#include "calctext/packoptions.h"

#include "dioexport/dioexport.h"

namespace {

const char Help[] =
    "Usage: dioexport [OPTION]... HEADER-OFFSET RECORD-SIZE\n"
    "  or:  dioexport [OPTION]... HEADER-OFFSET RECORD-SIZE DICTIONARY\n"
    "Turns a dictionary database of fixed-size records (.dio) into a TI-89 string\n"
    "variable file NAME.89s (calculator folder \"main\").\n"
    "\n"
    "With two arguments, pick the dictionary in the file chooser: Up, Down, PgUp,\n"
    "PgDn, Home and End move, Enter opens a folder or drive or picks the file, Esc\n"
    "leaves. With a third, DICTIONARY is the file, and nothing is drawn: no\n"
    "terminal is needed (a pipe, cron, a script).\n"
    "\n"
    "Arguments, each a 32-bit number in decimal (40) or in hexadecimal after a \"$\"\n"
    "($28), with an optional sign; quote the \"$\" form in a shell: dioexport 0 '$28'.\n"
    "  HEADER-OFFSET  the bytes before the records\n"
    "  RECORD-SIZE    the bytes of a record, at least 1. Record n starts at\n"
    "                 HEADER-OFFSET + n x RECORD-SIZE; its first 20 bytes are the\n"
    "                 translation, the 20 bytes at RECORD-SIZE / 2 the head word.\n"
    "  DICTIONARY     the dictionary's path; it is only read\n"
    "\n"
    "The output goes to the folder the program was started in: NAME.dat, NAME being\n"
    "the dictionary's name without extension (its DOS name in the chooser, so\n"
    "VOCABU~1.dat; the file name itself for DICTIONARY, so vocabulary.dio gives\n"
    "vocabulary.dat). Then the command interpreter named by COMSPEC runs\n"
    "\"/C Calcpack NAME.dat NAME.89s main\" (without COMSPEC, Calcpack is run from\n"
    "PATH), and NAME.dat is erased. When packaging fails NAME.dat is kept.\n"
    "\n"
    "With DICTIONARY, these reach Calcpack's command (the screen form hands over\n"
    "\"NAME.dat NAME.89s main\" as ever), and a NAME Calcpack would refuse as a\n"
    "variable (main, 1abc) is refused before anything is written:\n"
    "      --split          a text past one calculator string (65518 bytes) becomes\n"
    "                       NAME1.89s ... NAMEn.89s and the group file NAME.89g\n"
    "      --archive        mark the variables archived (flash, not RAM)\n"
    "      --variable=VAR   the variable's name (the parts' stem with --split)\n"
    "      --folder=FOLDER  the calculator folder (default main), its name made as\n"
    "                       the variable's: Vocab is vocab\n"
    "      --model=MODEL    ti89 (default), ti92plus or v200: NAME.89s, .9xs, .v2s\n"
    "      --text           a text variable NAME.89t (.9xt, .v2t) for the\n"
    "                       calculator's Text Editor instead of a string: the\n"
    "                       header, then one line per entry, head : translation\n"
    "      --send           then send what was written to the calculator\n"
    "      --cable=CABLE    with --send: silverlink, directlink, graylink, blacklink,\n"
    "                       parallel, linkport, vti, tiemu, tcpc or tcps (default:\n"
    "                       the first USB cable found)\n"
    "  -h, --help           display this help and exit\n"
    "      --version        output version information and exit\n"
    "\n"
    "Examples (FR.DIO is in the examples folder of the documentation):\n"
    "  dioexport 0 40                  # pick a dictionary of 40-byte records\n"
    "  dioexport 0 '$28' FR.DIO        # the same on FR.DIO, without a screen\n"
    "  dioexport --text 0 40 FR.DIO    # FR.89t, for the Text Editor\n"
    "  for f in *.[dD][iI][oO]; do dioexport 0 40 \"$f\"; done   # FR.DIO, x.dio\n"
    "\n"
    "Exit status: 0 done or left with Esc; 1 record size below 1; 2 bad arguments;\n"
    "the error number after a failed file operation (the line on standard error\n"
    "says what failed); the packager's status when packaging failed; 255 Ctrl-C at\n"
    "the screen. Without a screen, Ctrl-C ends the program by SIGINT.\n";

}  // namespace

const ProgramInfo DioexportProgram = {
    "dioexport",   Help, WithPackOptions({}), DioexportHeapLimit, DioexportCheckArguments,
    DioexportMain,
};
