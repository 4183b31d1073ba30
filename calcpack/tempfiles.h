// Calcpack's temporary files (TempPrefix and six random letters or digits in
// the output's folder) never outlive it: a run ended by SIGINT, SIGTERM or
// SIGHUP removes its own before it dies by that signal, and each run removes
// the ones that a run killed outright (SIGKILL, a power cut) left there long
// ago.
#pragma once
#include <string>

// The temporary files are named TempPrefix + six random characters.
inline constexpr const char* TempPrefix = ".calcpack-";

// Removes, in folder, the temporary files of our kind older than an hour:
// regular files of this user only, never a link or anything else. A folder
// that cannot be read is left as it is.
void RemoveStaleTempFiles(const std::string& folder);

// While it lives, the temporary file it made is removed by SIGINT, SIGTERM
// and SIGHUP, each of which then ends the process as it would have; a signal
// that was ignored stays ignored. Several may live at once (a set of parts,
// up to 128), and the signal removes the files of all of them. The end of the
// last gives back the handling there was; an end leaves the file as it is. The file is named and
// forgotten with the three signals held off, so that none finds it made but not yet named, or
// renamed but still named.
struct TempFileGuard {
  TempFileGuard();
  ~TempFileGuard();
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;

  // mkostemp on folder + "/" + TempPrefix + "XXXXXX": the descriptor, or -1
  // with errno.
  int Create(const std::string& folder, int flags);
  const std::string& Path() const { return Temp; }
  // rename onto path: 0, or -1 with errno (the file is still there then).
  int RenameTo(const std::string& path);
  void Remove();
  // The file is no longer removed by a signal (it holds what a rename put
  // there, or it is gone).
  void Forget();

 private:
  std::string Temp;
  int Slot = -1;
};
