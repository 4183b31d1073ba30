// Writing the variable file so that no half-written file is ever left under
// its name: the bytes go to a new temporary file in the same folder, are
// flushed to the disk, and the temporary file is renamed into place.
#pragma once
#include <functional>
#include <string>

#include "calcpack/tempfiles.h"
#include "calcpack/varfile.h"

// Refuses (exit 1) when any step fails; the temporary file is removed first,
// and an existing file under path is left as it was. beforeRename, when
// given, runs once the bytes are on the disk and before the rename: a
// refusal it throws is a failed step like the others (errno kept for the
// report of a failed write).
void WriteFileInPlace(const std::string& path, const Bytes& bytes,
                      const std::function<void()>& beforeRename = {});

// The steps, for a set of files put in place together.
// The folder of path, as a path that names it ("." for a bare file name).
std::string OutputFolder(const std::string& path);
// Refuses (exit 1, naming path) what a rename must not replace: a folder, or
// a file whose mode gives no write permission (write-protected as rm sees
// it, for root too).
void CheckReplaceable(const std::string& path);
// The bytes in a new temporary file of folder, flushed to the disk and
// closed; a failure removes it and refuses, naming path.
void WriteTempFile(TempFileGuard& temp, const std::string& folder, const std::string& path,
                   const Bytes& bytes);
// The folder flushed, so that its renames reach the disk; a failure is
// ignored (the files are complete all the same).
void SyncFolder(const std::string& folder);
