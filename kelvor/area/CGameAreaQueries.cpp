// The area's queries.
#include "area/CGameArea.h"

// Least body until the area's queries are built: every area allows saving.
BOOL CGameArea::CanSaveGame(DWORD& strRef)
{
    strRef = 0xFFFFFFFF;
    return TRUE;
}
