// The path layer: Windows paths onto the POSIX file system.
//
// The code writes Windows paths (".\Vesharn.ini", "C:\game\save\", names after
// drive-alias resolution). MapPath turns '\' into '/', treats "C:" as the root
// "/", and resolves each component without regard to case against what is on
// disc, an exact match first. Any other drive prefix is refused with
// ERROR_PATH_NOT_FOUND. Relative paths are taken from the current directory.
#pragma once

#include "win32/WinTypes.h"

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
bool MapPath(const char* winPath, std::string& posixPath, PathUse use, DWORD* error = nullptr);

// The Windows form of a POSIX path: "C:" then the components joined by '\'
// ("/" answers "C:\"). No resolving is done.
std::string WindowsPathOf(const std::string& posixPath);

} // namespace platform
