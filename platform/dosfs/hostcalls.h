// The host calls of a listing: the stats of a path walk, the open and read of
// a folder and the type of an entry, through the table of host calls; inside
// a listing's scope a stat of a path is made
// once and its answer, a failure too, kept until the scope ends.
#pragma once
#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <string>

// stat (followLinks) or lstat of a path: 0 or the host errno. While stats
// are kept, a path asked for again gets the kept answer.
int HostStat(const std::string& path, struct stat& st, bool followLinks = true);
// fstatat of a name in an open folder: 0 or the host errno; never kept.
int HostStatAt(int dirFd, const char* name, struct stat& st, bool followLinks);
// opendir, readdir and closedir; a null from readdir is the end only when
// errno is 0.
DIR* HostOpenDir(const std::string& path);
const dirent* HostReadDir(DIR* dir);
void HostCloseDir(DIR* dir);
// The size in bytes the host gives an open folder, 0 when unknown: a hint for
// the room a read sets aside.
std::size_t HostFolderBytes(DIR* dir);

// Starts or ends the keeping of stat answers (a listing's scope); either
// forgets what was kept.
void KeepHostStats(bool keep);
