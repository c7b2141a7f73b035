#include "script/CDebugConsole.h"

// Least body until the console's commands are built: the line is not run.
void ExecuteConsoleLine(const CString& /*sLine*/) {}
