#include "message/CGameMessageLayer.h"

#include <cstring>

CGameMessageLayer::CGameMessageLayer()
{
    std::memset(m_signalSlot, 255, sizeof(m_signalSlot));
    std::memset(m_areaQueryAnswer, 'J', sizeof(m_areaQueryAnswer));
}

CGameMessageLayer::~CGameMessageLayer() = default;

void CGameMessageLayer::OnPlayerJoined(const CString& sPlayerName)
{
    CSingleLock lock(&m_departedLock, TRUE);
    m_sLastJoinedName = sPlayerName;
}

void CGameMessageLayer::RemovePlayer(int32_t nPlayerID)
{
    CSingleLock lock(&m_departedLock, TRUE);
    m_nLastRemovedPlayer = nPlayerID;
}

void CGameMessageLayer::ClearChat()
{
    m_chatBuffer.Clear();
}
