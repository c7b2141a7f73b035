/*
 * Gives the progress, settings and join notifications empty bodies, and takes m_cLock around the
 * chat lines and player removal.
 */
#include "CGameMessageLayer.h"

CGameMessageLayer::CGameMessageLayer() = default;

CGameMessageLayer::~CGameMessageLayer() = default;

void CGameMessageLayer::SendProgress(int32_t /*nProgress*/, int32_t /*nTotal*/) {}

void CGameMessageLayer::SendMultiplayerSettings(const CString& /*sPlayerName*/) {}

void CGameMessageLayer::OnPlayerJoined(const CString& /*sPlayerName*/) {}

void CGameMessageLayer::RemovePlayer(int32_t /*nPlayerID*/)
{
    CSingleLock lock(&m_cLock, TRUE);
}

void CGameMessageLayer::ClearChat()
{
    // Held until return, so the list is emptied under the lock.
    CSingleLock lock(&m_cLock, TRUE);
    m_lChatLines.RemoveAll();
}
