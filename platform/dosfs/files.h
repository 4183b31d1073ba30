// DOS file services on host files. Names are held as DOS holds them, but for
// the length: DOS cut a name at 79 characters, the host takes the whole text
// (up to 255); a NUL ends the name, blanks at its end are not part of it; the
// name is resolved through drives and short names.
//
// Every service tests its own result the moment it returns: a failure ends the
// program with the runtime error report, placed at the caller's line, and the
// DOS error number as exit code; a handle keeps its file's names for that
// report. Every host call is made once, unbuffered, but for a call a signal
// interrupted (tried again) and the checks of a locked create.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/hosterrors.h"
#include "platform/base/runtime.h"
#include "platform/base/text.h"

using FileHandle = int;

enum class FileAccess { ReadOnly = 0, ReadWrite = 2 };

// Function 3Ch: create or cut to zero length, opened read-write. The last name
// is made exactly as given (converted to UTF-8): only a host file of exactly
// that name is cut, never one that matches it by case or alias. An existing
// read-only file (no write bit for anyone) or a folder fails with 5, also for
// root; so does a symbolic link, which is never followed, with the line
// "PROG: NAME is a symbolic link; nothing was written". A wildcard in the name
// or an empty name fails with 3.
FileHandle FileCreate(const Text& name, Place at = Place::Of("FileCreate"));
// A create for a file this run alone writes, hands on and erases: the name
// is only ever a file this run made. The file is made under a temporary name
// in the same folder, locked for this run, and then linked to the name, which
// fails where anything has it; what was there is never opened for writing.
// A regular file that may be written ends the program with 80 and the line
// "PROG: NAME already exists; nothing was written (remove it, or choose
// another name)"; a name another run holds locked is left as it is and ends
// it with 32 and "PROG: NAME is in use by another run"; a symbolic link, a
// read-only file or anything but a regular file fail as for FileCreate. On a
// file system without locks the line says so. The lock outlives the handle,
// on a descriptor of its own, until FileUnlock or the next FileCreateLocked.
FileHandle FileCreateLocked(const Text& name, Place at = Place::Of("FileCreateLocked"));
// The same for a host path, made exactly as given.
FileHandle FileCreateHostLocked(const std::string& path,
                                Place at = Place::Of("FileCreateHostLocked"));
void FileUnlock();
// A run from a script that ends failed before the file of its last locked
// create was closed: that file is erased, when it is still the one made, so
// that no part of a text stays under its name. Nothing once it was closed or
// unlocked.
void FileEraseUnfinished();

// The file of the last locked create erased, when its name still leads to
// it (closed or not): what a run ended by a signal leaves of its own.
// Never ends the program.
void FileEraseMade();

// Closes every handle still open and gives up the lock: what a run that ended
// early left behind, before the next run in the same process starts.
void FileHandlesEnd();

// Whether a host file of exactly this name (as a create makes it) is there
// now. Asking never ends the program.
bool FileIsThere(const Text& name);

// Function 3Dh. ReadWrite on a read-only file, or any open of a folder,
// fails with 5 before the host is asked; an empty name fails with 2.
// Anything but a regular file (a FIFO, a device, a socket) fails with 5 at
// once: open and create never block on it, and a create never opens one.
// A failed call on a name reports the whole DOS path and the host path.
FileHandle FileOpen(const Text& name, FileAccess access, Place at = Place::Of("FileOpen"));
// Function 3Fh: the number of bytes read, 0 at the end of the data.
std::uint16_t FileRead(FileHandle handle, void* buffer, std::uint16_t count,
                       Place at = Place::Of("FileRead"));
// Function 40h: a write that stores fewer bytes than asked fails with 101. A
// count of 0 writes nothing (no DOS truncation). A handle open for reading
// only fails with 5.
void FileWrite(FileHandle handle, const void* bytes, std::uint16_t count,
               Place at = Place::Of("FileWrite"));
// The script forms' whole reads and writes, of any length and in one host
// call each (the screen forms keep the DOS calls above, whose failures leave
// on disk what the DOS design says). FileReadWhole reads the rest of a
// regular file, one byte more than its size in one read, which finds the
// end; it fails as FileRead does. FileWriteWhole writes the bytes in one
// write and fails as FileWrite does.
std::string FileReadWhole(FileHandle handle, Place at = Place::Of("FileReadWhole"));
void FileWriteWhole(FileHandle handle, std::string_view bytes,
                    Place at = Place::Of("FileWriteWhole"));
// Function 42h from the start of the file; a position past the end is allowed.
void FileSeek(FileHandle handle, std::uint32_t position, Place at = Place::Of("FileSeek"));
// Function 3Eh. A close a signal interrupted has closed the handle (the host
// lets it go at once) and is never made again.
void FileClose(FileHandle handle, Place at = Place::Of("FileClose"));
// Function 41h. A read-only file or a folder fails with 5, as on DOS.
void FileErase(const Text& name, Place at = Place::Of("FileErase"));

// The same services on a host path (UTF-8, relative to the working directory),
// as a program run from a script names its files: nothing is resolved through
// drives or aliases, and a failed call reports the host path alone.
FileHandle FileCreateHost(const std::string& path, Place at = Place::Of("FileCreateHost"));
FileHandle FileOpenHost(const std::string& path, FileAccess access,
                        Place at = Place::Of("FileOpenHost"));
void FileEraseHost(const std::string& path, Place at = Place::Of("FileEraseHost"));
// Whether anything of that name is there; never ends the program.
bool FileExistsHost(const std::string& path);
// Whether path is a folder (links followed); never ends the program.
bool FolderExistsHost(const std::string& path);

// The name as the file services see it: ended by a NUL, trailing blanks
// dropped.
Text DosNameField(const Text& name);
// The same without dropping the blanks: what a DOS call takes of a text given
// to it (up to a NUL). Deep host folders have DOS paths far longer than the
// 79 characters DOS allowed, so nothing is cut but what a text cannot hold.
Text DosCallText(const Text& text);
