// Player removal. Least body until the removal messages come with their own
// work: the name handed over is only recorded.
#include "message/CGameMessageLayer.h"

BOOL CGameMessageLayer::KickPlayer(const CString& sPlayerName)
{
    CSingleLock lock(&m_departedLock, TRUE);
    m_sLastKickedName = sPlayerName;
    return TRUE;
}
