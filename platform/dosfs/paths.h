// Path resolution: DOS paths to host paths through the drive table, folder by
// folder (the exact host name, then case ignored, then the alias), and the
// DOS path of a drive's current directory.
#pragma once
#include <string>
#include <vector>

#include "platform/base/text.h"

// Resolving a DOS path to a host path: the drive, the directories on the way
// and the last name, each found exactly, then case-insensitively, then by
// alias. A last name that does not resolve keeps its own name (converted to
// UTF-8), so a create makes it. For a create (exactLast) the last name is
// never matched: it is the host name as given, so that a create cannot land
// on another file whose name differs in case or whose alias it is. Returns 0
// and the host path, or the DOS error (3 for a directory on the way that does
// not exist, 15 an invalid drive, 152 a drive folder that cannot be reached,
// and the error of the read when a folder that has to be searched for a name
// cannot be read, or of a stat of a folder on the way that failed). An empty last part, "." or ".."
// give the folder itself.
int ResolveDosPath(const Text& dosPath, std::string& hostPath, bool exactLast = false);

// A DOS path made whole for a report: a relative path or one without a drive
// gets the drive and its current directory in front ("FR.dio" in C:\DICT
// gives C:\DICT\FR.dio). Nothing is looked up but the current directory.
Text FullDosPath(const Text& dosPath);

// The folder of a search pattern and its last part (the mask): 0, or 3 for a
// path not found and an invalid drive, 152 for a drive folder that cannot be
// reached. atRoot tells a drive's root.
int ResolveSearchFolder(const Text& pattern, std::string& hostFolder, Text& mask, bool& atRoot);

// For the drive table: a walk of a DOS path (the drive, then every directory
// before the last separator; the last part is left in `last`), one more step
// from a directory, and the DOS path of a drive's current directory ("C:\" +
// each folder under its DOS name). Walks return 0 or the DOS error.
int WalkDosPath(const Text& path, int& drive, std::vector<std::string>& dir, Text& last);
int StepInto(int drive, std::vector<std::string>& dir, const Text& part);
Text DosPathOfDrive(int drive);
