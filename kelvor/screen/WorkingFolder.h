// The path of a definition file the screens read from the working folder
// ("QUESTS.INI", "BEAST.INI", "autonote.ini"), however deep that folder is.
#pragma once

#include "mfc/Afx.h"

// The working folder, a backslash and the file name; empty when the folder
// cannot be read.
CString GetWorkingFolderFile(LPCSTR szFile);
