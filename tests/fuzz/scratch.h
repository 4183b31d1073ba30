// A scratch folder for the fuzz targets that go through real files: made once
// per process (in /dev/shm when there is one, so that the many small writes
// and flushes stay in memory) and removed at exit.
#pragma once
#include <string>
#include <vector>

// The folder's host path; its name is a valid DOS name, so the path names the
// same folder through drive C:.
const std::string& ScratchFolder();
// Creates or replaces a file under the folder with exactly these bytes; the
// file's host path.
std::string ScratchWrite(const std::string& name, const std::string& bytes);
// A file's whole content; empty when it cannot be read.
std::string ScratchRead(const std::string& path);
bool ScratchExists(const std::string& path);
// The names in the folder.
std::vector<std::string> ScratchNames();
