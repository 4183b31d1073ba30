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
