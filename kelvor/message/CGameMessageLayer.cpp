#include "message/CGameMessageLayer.h"

CGameMessageLayer::CGameMessageLayer() = default;

CGameMessageLayer::~CGameMessageLayer() = default;

void CGameMessageLayer::SendProgress(int32_t /*nProgress*/, int32_t /*nTotal*/)
{
    CSingleLock lock(&m_cLock, TRUE);
    ++m_nProgressSends;
}

void CGameMessageLayer::SendMultiplayerSettings(const CString& /*sPlayerName*/)
{
    CSingleLock lock(&m_cLock, TRUE);
    ++m_nSettingsSends;
}

void CGameMessageLayer::OnPlayerJoined(const CString& sPlayerName)
{
    CSingleLock lock(&m_cLock, TRUE);
    m_sLastJoinedName = sPlayerName;
}

void CGameMessageLayer::RemovePlayer(int32_t nPlayerID)
{
    CSingleLock lock(&m_cLock, TRUE);
    m_nLastRemovedPlayer = nPlayerID;
}

void CGameMessageLayer::ClearChat()
{
    CSingleLock lock(&m_cLock, TRUE);
    m_lChatLines.RemoveAll();
}
