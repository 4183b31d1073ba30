// Temporary folders and file bytes for the in-process tests.
#pragma once
#include <cstddef>
#include <string>

// A fresh empty folder under $TMPDIR (or /tmp); its absolute host path. Its
// name ("ct" and six letters or digits) is a valid DOS name, so its DOS path
// holds no alias whose number would depend on the other folders there.
std::string MakeTempDir();
// Removes a file or a folder with everything in it; nothing when it is gone.
void RemoveTree(const std::string& path);
// Creates or replaces a file with exactly these bytes (folders on the way are
// made).
void WriteBytes(const std::string& path, const std::string& bytes);
// The whole content of a file; an empty string when it cannot be read.
std::string ReadBytes(const std::string& path);
// Whether something of that name exists on the host (links not followed).
bool PathExists(const std::string& path);
// Makes a folder and the folders on the way.
void MakeDirs(const std::string& path);
// Makes folders under `hostRoot`, standing for the drive root "C:\", whose
// DOS path is exactly `dosLength` characters long ("C:\" counted); every name
// on the way is a valid DOS name of up to 8 characters, so the DOS path is
// the host path's own. Returns the path below the root ("DEEP0001/DEEP0002/..").
std::string MakeFolderOfDosLength(const std::string& hostRoot, std::size_t dosLength);

// A temporary folder for one test, removed with the object. Before removing
// it, the process leaves it (back to the folder it was in at construction),
// so a test may change directory into it.
struct TempDir {
  std::string Path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // Path + "/" + relative.
  std::string operator/(const std::string& relative) const { return Path + "/" + relative; }

 private:
  std::string StartCwd;
};
