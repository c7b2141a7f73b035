// The game state's area loading.
#include "game/CVtxGame.h"

#include "area/CGameArea.h"
#include "frame/Dravek.h"

// Least body until the area loading is built: an area comes back only when
// it is loaded already.
CGameArea* CVtxGame::LoadArea(CString sName, BYTE /*nTransition*/, BYTE /*bOwnDisplay*/, BYTE bShowProgress)
{
    sName.MakeUpper();
    CGameArea* pArea = GetLoadedArea(sName);
    if (pArea != nullptr && bShowProgress && g_pDravek != nullptr)
        g_pDravek->m_progressStatus.AddToTotal(static_cast<DWORD>(-25000000));
    return pArea;
}
