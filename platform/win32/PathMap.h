// The path layer: Windows paths onto the POSIX file system.
//
// The code writes Windows paths (".\Vesharn.ini", "C:\game\save\", names after
// drive-alias resolution). MapPath turns '\' into '/', treats "C:" as the root
// "/", and resolves each component without regard to case against what is on
// disc, an exact match first. Any other drive prefix is refused with
// ERROR_PATH_NOT_FOUND. Relative paths are taken from the current directory.
#pragma once

#include "win32/WinTypes.h"

#include <cstdint>
#include <string>

namespace platform {

enum class PathUse {
    Existing, // every component must exist
    Create,   // every component but the last must exist; a last component
              // that matches nothing keeps the case it was given
};

// On success fills posixPath and answers true. On failure answers false and
// sets *error (when given) and the thread's last error: ERROR_PATH_NOT_FOUND
// when a folder is missing or the drive is refused, ERROR_FILE_NOT_FOUND when
// only the last component is missing (PathUse::Existing).
//
// When currentFolder is given and the path was relative, it receives the
// current folder (CurrentFolder) that the path was resolved against.
//
// When lastKind is given it receives what the look-up saw of the last
// component: File or Folder when it looked at the entry itself (so that a
// caller need not ask the system again), Unknown when it did not (a name to
// be created, an entry found by a folder scan, a link, the root).
enum class EntryKind { Unknown, File, Folder };
bool MapPath(const char* winPath, std::string& posixPath, PathUse use, DWORD* error = nullptr,
             std::string* currentFolder = nullptr, EntryKind* lastKind = nullptr);

// The current folder (as getcwd gives it): asked of the system once and
// kept, so that a relative path costs no system call for it. The current
// folder is changed through SetCurrentDirectory, which forgets the kept one;
// code that changes it otherwise (chdir) calls ForgetCurrentFolder after.
// False when the system cannot give it.
bool CurrentFolder(std::string& folder);
void ForgetCurrentFolder();

// A count that grows whenever a name may have changed through this layer: a
// path mapped for creating (files, folders, rename and copy targets), a file
// or folder created, renamed, exchanged or deleted, the current folder
// changed. Whoever keeps something found by name (an open file, a resolved
// folder) compares the count to see whether it must look again.
uint64_t NameChangeCount();
// Counts one change. Mapping a path for creating counts before the change,
// and every call that creates, renames, exchanges or deletes a name, or
// changes the current folder, counts again once the change is made: a
// reader that looked in between sees the count move after it looked.
void NoteNameChange();

// Called by every file call just before it changes what is on disc (a file
// created, truncated, written or cut; a name renamed, exchanged, copied or
// deleted; a folder made or removed; a mode changed): one step, handed to the
// test hook of TestHooks.h when one is set. Costs one atomic load otherwise.
void FileStep();

// The Windows form of a POSIX path: "C:" then the components joined by '\'
// ("/" answers "C:\"). No resolving is done.
std::string WindowsPathOf(const std::string& posixPath);

} // namespace platform
