#include "network/DkNetwork.h"

CNetwork::CNetwork()
    : m_sessionActive(FALSE), m_isHost(FALSE), m_pSession(nullptr), m_hostPlayerId(0xFFFFFFFFu)
{
}

int32_t CNetwork::ServicePoll()
{
    // No session is ever opened: there is nothing to service.
    return -1;
}

int CNetwork::GetSlotOfPlayer(DWORD /*playerId*/, BOOL /*bFlag*/)
{
    return -1;
}

// Least body until the transport's sessions are built: closing the session
// is dropping the session and host flags.
void CNetwork::LeaveSession(BYTE /*bHurry*/)
{
    m_sessionActive.store(FALSE);
    m_isHost.store(FALSE);
}

// Least body until the transport's sessions are built: without a session
// object nothing can be queued.
BOOL CNetwork::SendSpecificMessage(const CString& /*sPlayerName*/, DWORD /*dwFlags*/, BYTE /*nType*/,
                                   BYTE /*nSubType*/, const BYTE* /*pData*/, DWORD /*nSize*/)
{
    return FALSE;
}
