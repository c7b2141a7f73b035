// Fetching a message from whichever player sent it, answering the requests
// another machine may be blocked on, and the version exchange with a joining
// player.
#include "message/CGameMessageLayer.h"

#include "message/CGameMessageLayerSession.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

// Takes waiting messages out of the network by type and subtype, answers the requests among them,
// and lets a client compare its build with the host's. A fetch tries the player slots from 0
// upwards, so the lowest slot with a match is served first; the caller owns the returned buffer
// and gives it back through FreeMessage. The blocking service runs such a fetch once for each kind
// of request and raises a flag that handlers consult while it does. In the version exchange, host
// and client build their text with the same function, and a client that finds a difference records
// it and leaves the session.
BYTE* CGameMessageLayer::FetchMessageFromAnyPlayer(BYTE nType, BYTE nSubtype, int32_t& nSlot, DWORD& nSize)
{
    CNetwork& net = LayerNetwork();
    for (int nPlayer = 0; nPlayer < kPlayerSlots; ++nPlayer) {
        if (net.GetPlayerIdOfSlot(nPlayer) == 0)
            continue;
        CString sName;
        net.GetPlayerNameOfSlot(nPlayer, sName);
        if (!net.IsSpecificMessageWaiting(sName, nType, nSubtype))
            continue;
        DWORD nLength = 0;
        BYTE* pMessage = net.FetchSpecificMessage(sName, nType, nSubtype, nLength);
        if (pMessage == nullptr)
            return nullptr;
        nSlot = nPlayer;
        nSize = nLength;
        return pMessage;
    }
    return nullptr;
}

namespace {

// The requests a waiting machine answers, in the order they are served.
struct BlockingRequest {
    BYTE nType;
    BYTE nSubtype;
    // Gets the sender's slot, the message with its header, and the full size; the service loop
    // ignores the returned value.
    BOOL (CGameMessageLayer::*pAnswer)(int32_t, const BYTE*, DWORD);
};

// A pass takes at most one message per row, so a second request of the same kind waits for the
// next pass.
const BlockingRequest kBlockingRequests[] = {
    {layer::kResources, layer::kResourceDemand, &CGameMessageLayer::SendDemandedResource},
    {layer::kSettings, layer::kSettingsDemand, &CGameMessageLayer::AnswerSettingsRequest},
    {layer::kCharacters, layer::kCharacterDemand, &CGameMessageLayer::AnswerCharacterDemand},
    {layer::kCharacters, layer::kCharacterRecordDemand, &CGameMessageLayer::AnswerCharacterRecordDemand},
    {layer::kDialogue, layer::kDialogueRequest, &CGameMessageLayer::AnswerDialogueRequest},
    {layer::kExchange, layer::kExchangeRequest, &CGameMessageLayer::AnswerItemExchange},
    {layer::kAreaTransition, layer::kAreaTransitionRequest, &CGameMessageLayer::AnswerAreaTransitionRequest},
    {layer::kObjectTransition, layer::kObjectTransitionRequest, &CGameMessageLayer::AnswerObjectTransitionRequest},
};

} // namespace

void CGameMessageLayer::ServiceBlockingRequests()
{
    // Handlers read this flag to refuse work that would change the game in the middle of a wait:
    // AnswerItemExchange and AnswerObjectTransitionRequest both turn a readable request down while
    // it is set, but still send a reply so that the asker gets its result.
    m_bInBlockingService = 1;
    for (const BlockingRequest& request : kBlockingRequests) {
        int32_t nSlot = -1;
        DWORD nSize = 0;
        BYTE* pMessage = FetchMessageFromAnyPlayer(request.nType, request.nSubtype, nSlot, nSize);
        if (pMessage == nullptr)
            continue;
        (this->*request.pAnswer)(nSlot, pMessage, nSize);
        // The buffer is released as soon as the handler returns, so a handler must copy whatever
        // it wants to keep.
        LayerNetwork().FreeMessage(pMessage);
    }
    m_bInBlockingService = 0;
}

// ---------------------------------------------------------------------------
// Version exchange

CString CGameMessageLayer::BuildVersionText()
{
    // A number that sscanf cannot read stays 0. A product version of "1, 4, 0, 0" with private
    // build "7" gives "v1.4.7"; with no application object the text is "v0.0.".
    int nMajor = 0;
    int nMinor = 0;
    CString sPrivate;
    if (g_pDravek != nullptr) {
        std::sscanf(static_cast<LPCSTR>(g_pDravek->m_productVersion), "%d, %d", &nMajor, &nMinor);
        sPrivate = g_pDravek->m_privateBuild;
    }
    CString sText;
    sText.Format("v%d.%d.%s", nMajor, nMinor, static_cast<LPCSTR>(sPrivate));
    return sText;
}

BOOL CGameMessageLayer::SendVersion(const CString& sPlayerName)
{
    if (!IsLayerSessionOpen() || !IsHostMachine())
        return FALSE;
    if (sPlayerName == LayerNetwork().localPlayerName)
        return FALSE;   // the host sends itself nothing
    const CString sText = BuildVersionText();
    // The length byte can only count 255 characters.
    const DWORD nText = std::min<DWORD>(static_cast<DWORD>(sText.GetLength()), 255);
    // Format byte, length byte, text, one zero byte and four bytes of frame rate: 7 besides the
    // text. "v1.4.7" has 6 characters, so the payload is 13 bytes and the frame rate starts at
    // offset 9.
    const DWORD nPayload = 7 + nText;
    std::unique_ptr<BYTE[]> payload(new (std::nothrow) BYTE[nPayload]);
    if (!payload)
        return FALSE;
    payload[0] = layer::kVersionFormat;
    payload[1] = static_cast<BYTE>(nText);
    std::memcpy(&payload[2], static_cast<LPCSTR>(sText), nText);
    // OnVersion reads this byte as a value of its own and treats anything but 0 as a mismatch, so
    // it is more than a terminator.
    payload[2 + nText] = 0;
    layer::PutU32(&payload[3 + nText], g_dwFrameRate);
    LayerNetwork().SendSpecificMessage(sPlayerName, CNetwork::SEND_SPECIFIC | CNetwork::SEND_INVISIBLE,
                                       layer::kVersion, layer::kVersionReport, payload.get(), nPayload);
    return TRUE;
}

// Only the host sends the version, so a message from any other slot is
// refused; so is one too short for the text and fields it declares.
BOOL CGameMessageLayer::OnVersion(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!IsLayerSessionOpen() || IsHostMachine() || !IsFromHost(nSlot))
        return FALSE;
    // The length byte is the second payload byte, so it may be read only once two bytes are known
    // to follow the header.
    if (nSize < kHeaderSize + 2)
        return FALSE;
    const DWORD nText = pMessage[4];
    if (nSize < kHeaderSize + 7 + nText)
        return FALSE;
    const CString sLocal = BuildVersionText();
    const CString sRemote(reinterpret_cast<const char*>(pMessage + 5), static_cast<int>(nText));
    BYTE nReason = 0;
    CString sHostValue;
    CString sOwnValue;
    const BYTE nAfter = pMessage[5 + nText];
    const uint32_t nFrameRate = layer::GetU32(pMessage + 6 + nText);
    // The first difference found decides the reason: 1 for the version text, 2 for the byte after
    // it, 3 for the frame rate. Only that pair of values is kept.
    if (sRemote != sLocal) {
        nReason = 1;
        sHostValue = sRemote;
        sOwnValue = sLocal;
    } else if (nAfter != 0) {
        nReason = 2;
        sHostValue.Format("%d", nAfter);
        sOwnValue.Format("%d", 0);
    } else if (nFrameRate != g_dwFrameRate) {
        nReason = 3;
        sHostValue.Format("%d", static_cast<int>(nFrameRate));
        sOwnValue.Format("%d", static_cast<int>(g_dwFrameRate));
    } else {
        return TRUE;
    }
    // The reason and both values are stored before the session is left; FALSE then tells the
    // caller the same as for a refused message, so this flag is what marks a real mismatch.
    m_bVersionMismatch = 1;
    m_versionMismatchReason = nReason;
    SetRemoteVersionText(sHostValue);
    SetLocalVersionText(sOwnValue);
    LayerNetwork().LeaveSession(TRUE);
    return FALSE;
}
