// The drive table: which host folder each letter stands for, the current
// drive, and each drive's current directory as the host names below its
// folder. Path resolution and the drive services both stand on it.
#pragma once
#include <string>
#include <vector>

// DriveReset: C: is "/", no other letter answers, C: is current and its
// current directory is the host's working directory.
void DriveReset();
// Maps a letter (A to Z) to a host folder; an empty folder unmaps it. The
// drive's current directory becomes its root.
void DriveMap(char letter, const std::string& hostFolder);

// One drive's folder (empty: not mapped) and the host names of its current
// directory below it; the current drive and making one current; a letter
// (either case) as an index 0..25, or -1.
struct DriveState {
  std::string Folder;
  std::vector<std::string> Dir;
};
DriveState& DriveAt(int index);
int CurrentDriveIndex();
void SetCurrentDriveIndex(int index);
int DriveIndex(unsigned char letter);

// A drive's folder with the host names of dir below it.
std::string HostPathIn(const std::string& driveFolder, const std::vector<std::string>& dir);
