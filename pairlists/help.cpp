#include "pairlists/help.h"

#include "calctext/packoptions.h"

#include "pairlists/arguments.h"
#include "pairlists/pairlists.h"

namespace {

const char Help[] =
    "Usage: pairlists [OPTION]...\n"
    "  or:  pairlists [OPTION]... HEADS TRANSLATIONS NAME\n"
    "  or:  pairlists --table [OPTION]...\n"
    "  or:  pairlists --table [OPTION]... FILE NAME\n"
    "  or:  pairlists --table --list FILE\n"
    "Makes a TI-89 string variable file NAME.89s (calculator folder \"main\") of\n"
    "word pairs: line n of one word list (the head) with line n of another (the\n"
    "translation), or each row of one flash-card table (--table).\n"
    "\n"
    "Without operands, pick the first list, then the second (or the table), in the\n"
    "file chooser: Up, Down, PgUp, PgDn, Home and End move, Enter opens a folder or\n"
    "drive or picks the file, Esc leaves. Then type the output NAME (letters and\n"
    "digits) and press Enter. With operands, nothing is drawn and no terminal is\n"
    "needed (a pipe, cron, a script); NAME is any name, or a path to one in a\n"
    "folder that is there (blanks, dots, UTF-8), and NAME.dat and NAME.89s are\n"
    "named exactly so. A NAME whose calculator name would be empty (\"-\", \"..\"),\n"
    "begin with a digit or be one the calculator keeps (main, y1, xmin) is\n"
    "refused before anything is written.\n"
    "\n"
    "Word lists: lines end at CR LF, CR or LF; a line holds at most 255 characters;\n"
    "the first list's end ends the pairing.\n"
    "\n"
    "Tables: tab-separated without quotes (a flash-card program's plain-text export),\n"
    "CSV with commas or semicolons and double quotes, or either behind header lines\n"
    "(#separator:, #html:, #columns:, #languages:HEAD,TRANSLATION). UTF-8, or\n"
    "Windows-1252 when the table is not valid UTF-8. A row that cannot be taken is\n"
    "refused as FILE:LINE: reason, and nothing is written.\n"
    "\n"
    "Packages, told apart from tables by their content: Anki's .apkg and .colpkg of\n"
    "every version, and Mnemosyne's .cards. Each note gives one card, its note\n"
    "type's first two fields; a cloze note one card per cloze number. HTML becomes\n"
    "plain text; a note left empty by that is left out and counted.\n"
    "\n"
    "  -t, --table              read one table of cards instead of two word lists\n"
    "      --separator=SEP      the table's separator: tab, comma, semicolon, pipe\n"
    "                           or space (default: the table's own, or guessed)\n"
    "      --columns=H,T        the table's head and translation columns, from 1\n"
    "                           (default: the first two that are not the deck's,\n"
    "                           note type's, tags' or guid's); for a package, field\n"
    "                           numbers or names (--columns=Front,Back)\n"
    "      --deck=NAME          a package's notes with a card in deck NAME or below\n"
    "                           it (a Mnemosyne tag); repeatable (default: all)\n"
    "      --list               print a package's decks and note types, write nothing\n"
    "      --html               the table's fields are HTML, as \"#html:true\" says\n"
    "      --languages=HEAD,TRANSLATION\n"
    "                           the header's languages (default Francais,English);\n"
    "                           a name holds no \"\\\", \"|\" or \":\"\n"
    "      --split              a deck past one calculator string (65518 bytes)\n"
    "                           becomes NAME1.89s ... NAMEn.89s and the group\n"
    "                           file NAME.89g holding them all\n"
    "      --archive            mark the variables archived (flash, not RAM)\n"
    "      --variable=VAR       the variable's name (the parts' stem with --split)\n"
    "                           instead of NAME's last part\n"
    "      --folder=FOLDER      the calculator folder (default main)\n"
    "      --model=MODEL        ti89 (default), ti92plus or v200: NAME.89s,\n"
    "                           NAME.9xs or NAME.v2s\n"
    "  -h, --help               display this help and exit\n"
    "      --version            output version information and exit\n"
    "\n"
    "The output goes to the folder the program was started in: NAME.dat. Then the\n"
    "command interpreter named by COMSPEC runs \"/C Calcpack NAME.dat NAME.89s main\"\n"
    "(without COMSPEC, Calcpack is run from PATH), and NAME.dat is erased. When\n"
    "packaging fails NAME.dat is kept. Calcpack keeps 8 characters of NAME for the\n"
    "variable, accents made plain: \"lesson 10 verbs\" and \"lesson 10 nouns\" both\n"
    "become lesson10, \"été\" becomes ete. The options above reach Calcpack's\n"
    "command; the screen forms hand over \"NAME.dat NAME.89s main\" as ever.\n"
    "\n"
    "Examples:\n"
    "  pairlists francais.txt english.txt animaux\n"
    "  pairlists --table deck.txt verbs           an Anki export (Notes in Plain Text)\n"
    "  pairlists --table export.txt animaux       a Quizlet export\n"
    "  pairlists --table --separator=semicolon liste.csv liste\n"
    "  pairlists --table --languages=Deutsch,English wortschatz.tsv wortschatz\n"
    "  pairlists --table --split --archive 5000words.tsv words   then send words.89g\n"
    "  for f in *.tsv; do pairlists --table \"$f\" \"${f%.tsv}\"; done\n"
    "  pairlists --table --split \"Français 5000.apkg\" fr5000\n"
    "  pairlists --table --deck 'Langues::Français' collection.colpkg fr\n"
    "  pairlists --table --list deck.apkg        decks, note types, fields, notes\n"
    "  Calcpack --show animaux.89s                what a variable file holds\n"
    "\n"
    "Exit status: 0 done or left with Esc; 1 a table or package refused; 2 bad arguments; the\n"
    "error number after a failed file operation (the line on standard error says\n"
    "what failed); the packager's status when packaging failed; 255 Ctrl-C at the\n"
    "screen. Without a screen, Ctrl-C ends the program by SIGINT.\n";

}  // namespace

const ProgramInfo PairlistsProgram = {
    "pairlists",
    Help,
    WithPackOptions({{"table", 't', false},
                     {"separator", 0, true},
                     {"columns", 0, true},
                     {"languages", 0, true},
                     {"deck", 0, true},
                     {"list", 0, false},
                     {"html", 0, false}}),
    PairlistsHeapLimit,
    PairlistsCheckArguments,
    PairlistsMain,
};
