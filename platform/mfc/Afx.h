// The class library: what the engine and the game include to get the
// framework classes and, with them, the Windows API.
#pragma once

#include "win32/Win32.h"

#include "mfc/Object.h"
#include "mfc/String.h"
#include "mfc/Lists.h"
#include "mfc/Arrays.h"
#include "mfc/Maps.h"
#include "mfc/Time.h"
#include "mfc/File.h"
#include "mfc/Sync.h"
#include "mfc/Wnd.h"
