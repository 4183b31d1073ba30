#include "pairlists/help.h"

#include "pairlists/pairlists.h"

namespace {

const char Help[] =
    "Pairs line n of one word list (the head) with line n of another (the\n"
    "translation) and makes a TI-89 string variable file NAME.89s of the pairs\n"
    "(calculator folder \"main\"). Lines end at CR LF, CR or LF; a line holds at\n"
    "most 255 characters; the first list's end ends the pairing.\n"
    "\n"
    "Pick the first list, then the second, in the file chooser: Up, Down, PgUp,\n"
    "PgDn, Home and End move, Enter opens a folder or drive or picks the file, Esc\n"
    "leaves. Then type the output NAME (letters and digits) and press Enter.\n"
    "\n"
    "The output goes to the folder the program was started in: NAME.dat. Then the\n"
    "command interpreter named by COMSPEC runs \"/C Calcpack NAME.dat NAME.89s main\"\n"
    "(without COMSPEC, Calcpack is run from PATH), and NAME.dat is erased. When\n"
    "packaging fails NAME.dat is kept.\n"
    "\n"
    "  -h, --help     this text\n"
    "  --version      the version\n"
    "\n"
    "Exit status: 0 done or left with Esc; the error number after a failed file\n"
    "operation (the line under the report says what failed); the packager's status\n"
    "when packaging failed; 255 Ctrl-C.\n";

}  // namespace

const ProgramInfo PairlistsProgram = {
    "pairlists", "pairlists", Help, PairlistsHeapLimit, nullptr, PairlistsMain,
};
