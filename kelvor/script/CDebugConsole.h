// The debug console: runs one command line typed into the world screen's
// console edit field.
#pragma once

#include "mfc/Afx.h"

// Executes one console command line. Does nothing until the console's
// commands are built.
void ExecuteConsoleLine(const CString& sLine);
