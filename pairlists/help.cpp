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
    "the first list's end ends the pairing. Each list is read as code page 437, or\n"
    "as UTF-8 when it is UTF-8 (--charset names another set).\n"
    "\n"
    "Tables: each row a card, every row with the same number of fields; a row with\n"
    "another count is refused. Tab-separated tables are read without quotes, but\n"
    "behind header lines (#separator:, #html:, #languages:HEAD,TRANSLATION), where\n"
    "a field that holds a quote is quoted. CSV (comma, semicolon or pipe) is read\n"
    "with double quotes: a field that begins with one runs to its closing quote, a\n"
    "quote elsewhere is a character of its field. With a string separator\n"
    "(--separator=' - ') or rows not ended by line ends nothing is quoted. UTF-8,\n"
    "or Windows-1252 when the table is not valid UTF-8, or UTF-16 with its\n"
    "byte-order mark; a Ctrl-Z ends it. A row that cannot be taken is refused as\n"
    "FILE:LINE: reason, and nothing is written.\n"
    "\n"
    "With operands, a file named - is standard input (one of the lists, or the\n"
    "table), and a pipe or FIFO is read once, whole.\n"
    "\n"
    "Packages, told apart from tables by their content: Anki's .apkg and .colpkg of\n"
    "every version, and Mnemosyne's .cards. Each note gives one card, its note\n"
    "type's first two fields; a cloze note one card per cloze number. HTML becomes\n"
    "plain text; a note left empty by that is left out and counted.\n"
    "\n"
    "  -t, --table              read one table of cards instead of two word lists\n"
    "      --separator=SEP      between a table's fields: tab, comma, semicolon,\n"
    "                           pipe, space or any other string (default: the\n"
    "                           table's own, or guessed)\n"
    "      --row-separator=SEP  between a table's rows: newline (the default),\n"
    "                           semicolon or any other string\n"
    "      --header             the table's first row names its columns and is no\n"
    "                           card; its two names become the languages\n"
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
    "      --charset=SET        how to read the lists or the table: auto (the\n"
    "                           default), cp437, utf8 or windows-1252\n"
    "      --split              a deck past one calculator string (65518 bytes)\n"
    "                           becomes NAME1.89s ... NAMEn.89s and the group\n"
    "                           file NAME.89g holding them all\n"
    "      --archive            mark the variables archived (flash, not RAM)\n"
    "      --variable=VAR       the variable's name (the parts' stem with --split)\n"
    "                           instead of NAME's last part\n"
    "      --folder=FOLDER      the calculator folder (default main), its name made\n"
    "                           as the variable's: Vocab is vocab\n"
    "      --model=MODEL        ti89 (default), ti92plus or v200: NAME.89s,\n"
    "                           NAME.9xs or NAME.v2s\n"
    "      --text               a text variable NAME.89t (.9xt, .v2t) for the\n"
    "                           calculator's Text Editor instead of a string:\n"
    "                           the header, then one line per card, head :\n"
    "                           translation\n"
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
    "Examples (the files are in the examples folder of the documentation):\n"
    "  pairlists francais.txt english.txt animaux\n"
    "  pairlists --text francais.txt english.txt animaux   # animaux.89t\n"
    "  pairlists --table verbes.txt verbes      # Anki: Notes in Plain Text\n"
    "  pairlists --table quizlet.txt animaux    # a Quizlet export\n"
    "  pairlists --table --separator=semicolon liste.csv liste   # LibreOffice\n"
    "  pairlists --table --header sheets.csv vocabulaire   # Google Sheets\n"
    "  pairlists --table --languages=Deutsch,English wortschatz.tsv wortschatz\n"
    "  pairlists --table --split --archive words5000.txt words  # send words.89g\n"
    "  for f in *.tsv; do pairlists --table \"$f\" \"${f%.tsv}\"; done\n"
    "  pairlists --table --split mots.apkg mots   # 2,500 notes, two strings\n"
    "  pairlists --table --deck A::B collection.colpkg fr\n"
    "  pairlists --table --list deck.apkg        # decks, note types, fields, notes\n"
    "  Calcpack --show animaux.89s              # what a variable file holds\n"
    "\n"
    "Exit status: 0 done or left with Esc; 1 a table or package refused, or TERM=dumb\n"
    "at the screen; 2 bad arguments; the error number after a failed file operation\n"
    "(the line on standard error says what failed); the packager's status when\n"
    "packaging failed; 255 Ctrl-C at the screen. Without a screen, Ctrl-C ends the\n"
    "program by SIGINT.\n";

}  // namespace

const ProgramInfo PairlistsProgram = {
    "pairlists",
    Help,
    WithPackOptions({{"table", 't', false},
                     {"separator", 0, true},
                     {"row-separator", 0, true},
                     {"columns", 0, true},
                     {"header", 0, false},
                     {"languages", 0, true},
                     {"charset", 0, true},
                     {"deck", 0, true},
                     {"list", 0, false},
                     {"html", 0, false}}),
    PairlistsHeapLimit,
    PairlistsCheckArguments,
    PairlistsMain,
};
