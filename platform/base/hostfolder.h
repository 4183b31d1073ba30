// A file that cannot be made where it was asked for, as the programs and
// Calcpack say it: the file, the folder it was to go in (made absolute, so
// that a run in a folder of the documentation names that folder) and, where
// the folder may not be written to, the way out.
#pragma once
#include <string>

// "cannot create animaux.dat in /usr/share/doc/calctools/examples:
// Permission denied; run where you can write, e.g. after copying the
// examples" for a host path that the error hostErrno kept from being made;
// the way out only for a folder that may not be written to or a file system
// mounted read-only.
std::string CannotCreateText(const std::string& path, int hostErrno);

// Whether hostErrno says that the folder may not be written to.
bool IsUnwritableFolderError(int hostErrno);
