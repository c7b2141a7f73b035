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
