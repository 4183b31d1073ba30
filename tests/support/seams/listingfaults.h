// Failing listing calls, put in the host-call table: the (skip + 1)-th next
// stat, lstat, fstatat, opendir or readdir fails with the host error instead
// of reaching the host (a failed readdir ends the read with that error). A
// stat the listing's scope answers from what it kept reaches no host call
// and is not counted.
#pragma once
#include <string>

void FailListingCall(int hostErrno, int skip = 0);
// Whether the failure fired since it was set.
bool ListingFailureFired();
void ClearListingFailure();

// Every read of that host folder fails with the host error, at opendir when
// afterEntries is negative, else readdir fails after handing out that many
// entries ("." and ".." aside), until cleared. A new call replaces the
// pending failure.
void FailFolderRead(const std::string& hostFolder, int hostErrno, int afterEntries = -1);
void ClearFolderReadFailure();
// How many times a folder has been opened for reading so far.
unsigned long FolderReadCount();
