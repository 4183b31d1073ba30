// The packager hand-off that ends both programs: the command interpreter runs
// "/C Calcpack NAME.dat NAME.89s main", and the calculator text file is erased
// once the packager has made the variable file from it.
#pragma once
#include <string>
#include <vector>

#include "calctext/packoptions.h"
#include "platform/base/runtime.h"
#include "platform/base/text.h"

// The words handed to the interpreter for an output name, each passed whole:
// "/C", "Calcpack", the packager's options (none unless the user gave one
// that the packager must hear, such as a character set), NAME.dat, NAME.89s,
// "main"; ./NAME.dat and ./NAME.89s for a name that begins with "-".
std::vector<Text> PackagerWords(const Text& outputName,
                                const std::vector<std::string>& options = {});

// Runs the interpreter named by COMSPEC (our own when it is unset) and waits
// for it. When it could not be started, its end could not be learned, or it
// ended with a non-zero status, the packaging has failed: the calculator text
// file is not erased, one line on the error stream says whether the host
// file is still there, and the program ends with that status (127 when
// nothing could be started, 126 when its end is unknown). Otherwise the file
// is erased; the erase is tested, and only then is the run's lock on it given
// up. options: the packager's words before its operands (a character set the
// user named for the lists).
void RunPackager(const Text& outputName, const std::vector<std::string>& options = {},
                 Place at = Place::Of("RunPackager"));
// The same for an output name that is host text (UTF-8, a name or a path),
// as a script gives it: NAME.dat and NAME.89s (the extension of the model
// asked for) are named exactly so, and the packager gets the options' words
// before them and the folder asked for after them. With --send, a packager
// that wrote the files but could not send them (WrittenNotSentStatus) has
// said why in its one line: NAME.dat is erased as after a send, and the
// program ends with exit code 1 and nothing more said.
void RunPackagerOnHost(const std::string& outputName, const PackOptions& options,
                       Place at = Place::Of("RunPackager"));
