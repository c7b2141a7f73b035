// The message layer's character exchange. Character records ("O","C",
// "O","D") carry a slot's party record and creature data from the host to a
// player filling its character slots. The full character exchange
// ("O","A", "O","B") between controllers is not built yet: its operations
// only test the session.
#include "message/CGameMessageLayer.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayerSession.h"

#include <cstring>
#include <vector>

namespace {

constexpr int32_t kCharacterSlots = 6;
constexpr DWORD kRecordSize = CGameSprite::PARTY_RECORD_SIZE;
constexpr DWORD kRecordDataOffset = 3 + kRecordSize;   // payload offset of the creature data
constexpr uint32_t kProgressPerRecord = 500000;

CVtxGame* Game()
{
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
}

// The id in a character slot, -1 for an empty slot or no game.
int32_t CharacterId(int32_t nCharacter)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || nCharacter < 0 || nCharacter >= kCharacterSlots)
        return -1;
    return pGame->GetCharacterSlot(static_cast<int16_t>(nCharacter));
}

// Whether the creature in a character slot exists (an exclusive hold on it
// can be taken).
BOOL CharacterExists(int32_t nCharacter)
{
    CVtxGame* pGame = Game();
    const int32_t nId = CharacterId(nCharacter);
    if (nId == -1)
        return FALSE;
    CGameObject* pObject = nullptr;
    if (pGame->m_objectRegistry.GetDenyWait(nId, 0, &pObject, INFINITE) != CGameObjectRegistry::kDone)
        return FALSE;
    pGame->m_objectRegistry.ReleaseDeny(nId, 0);
    return TRUE;
}

} // namespace

BOOL CGameMessageLayer::SendCharacterDemand(int16_t /*nCharacter*/, int32_t /*nPlayerSlot*/)
{
    return IsLayerSessionOpen();
}

void CGameMessageLayer::DemandCharacters(BYTE /*bAll*/, int32_t /*nCharacter*/, BYTE /*bShowProgress*/) {}

void CGameMessageLayer::SendCharacters(BYTE /*bAll*/, int32_t /*nCharacter*/, BYTE /*bShowProgress*/) {}

// ---------------------------------------------------------------------------
// Character records

BOOL CGameMessageLayer::DemandCharacterRecord(int16_t nCharacter, BYTE bFromHost, int32_t nPlayerSlot)
{
    if (!IsLayerSessionOpen() || (bFromHost == 1 && IsHostMachine()))
        return FALSE;
    CString sTo;
    if (bFromHost == 1)
        sTo = GetHostName();
    else
        LayerNetwork().GetPlayerNameOfSlot(nPlayerSlot, sTo);
    if (sTo.IsEmpty())
        return FALSE;
    BYTE payload[2];
    layer::PutU16(payload, static_cast<uint16_t>(nCharacter));
    SendToPlayer(sTo, layer::kCharacters, layer::kCharacterRecordDemand, payload, sizeof(payload));
    if (bFromHost != 1)
        return TRUE;
    DWORD nSize = 0;
    BYTE* pAnswer = WaitForMessage(sTo, layer::kCharacters, layer::kCharacterRecordAnswer, FALSE, nSize);
    if (pAnswer == nullptr)
        return FALSE;
    ReceiveCharacterRecord(LayerNetwork().GetSlotOfPlayerName(sTo, FALSE), pAnswer, nSize);
    LayerNetwork().FreeMessage(pAnswer);
    return TRUE;
}

// The answer goes to the sender's name as the transport's table holds it,
// even when the slot is not marked present yet.
BOOL CGameMessageLayer::AnswerCharacterRecordDemand(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!IsLayerSessionOpen() || !HasPayloadSize(nSize, 2))
        return FALSE;
    const int16_t nCharacter = static_cast<int16_t>(layer::GetU16(pMessage + kHeaderSize));
    if (nCharacter < 0 || nCharacter >= kCharacterSlots)
        return FALSE;
    CString sTo;
    LayerNetwork().GetRawPlayerName(nSlot, sTo);
    if (sTo.IsEmpty())
        return FALSE;
    return SendCharacterRecord(sTo, nCharacter, CharacterId(nCharacter) != -1 ? 1 : 0);
}

void CGameMessageLayer::SendCharacterRecords(BYTE bAll, int32_t nCharacter, BYTE bShowProgress)
{
    if (!IsLayerSessionOpen())
        return;
    CNetwork& net = LayerNetwork();
    CProgressStatus& status = g_pDravek->m_progressStatus;
    const int32_t nFirst = bAll == 1 ? 0 : nCharacter;
    const int32_t nLast = bAll == 1 ? kCharacterSlots - 1 : nCharacter;
    BOOL bWaiting = FALSE;
    for (int32_t nChar = nFirst; nChar <= nLast; ++nChar) {
        if (CharacterExists(nChar)) {
            if (!bWaiting && bShowProgress == 1) {
                status.m_waitByte = 1;
                bWaiting = TRUE;
            }
            for (int nPlayer = 0; nPlayer < kPlayerSlots; ++nPlayer) {
                if (nPlayer == net.GetLocalSlot() || net.GetPlayerIdOfSlot(nPlayer) == 0)
                    continue;
                CString sName;
                net.GetPlayerNameOfSlot(nPlayer, sName);
                SendCharacterRecord(sName, static_cast<int16_t>(nChar), 1);
            }
        }
        if (bShowProgress == 1)
            status.m_progress += kProgressPerRecord;
    }
    if (bShowProgress == 1) {
        status.m_waitByte = 0;
        if (g_pKelvorDravek != nullptr)
            g_pKelvorDravek->m_cProgressDisplay.Reset();
    }
}

BOOL CGameMessageLayer::SendCharacterRecord(const CString& sPlayerName, int16_t nCharacter, BYTE bPresent)
{
    if (!IsLayerSessionOpen())
        return FALSE;
    BYTE record[kRecordSize] = {};
    BYTE* pCreature = nullptr;
    CVtxGame* pGame = Game();
    const int32_t nId = CharacterId(nCharacter);
    if (bPresent == 1) {
        CGameObject* pObject = nullptr;
        if (nId == -1 || pGame->m_objectRegistry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone) {
            bPresent = 0;
        } else {
            static_cast<CGameSprite*>(pObject)->WritePartyRecord(record, FALSE, &pCreature);
            pGame->m_objectRegistry.ReleaseShareFast(nId);
        }
    }
    std::vector<BYTE> payload(3);
    layer::PutU16(payload.data(), static_cast<uint16_t>(nCharacter));
    payload[2] = bPresent;
    if (bPresent == 1) {
        const uint32_t nData = layer::GetU32(record + 8);
        layer::PutU32(record + 4, kRecordDataOffset);
        payload.insert(payload.end(), record, record + kRecordSize);
        if (pCreature != nullptr)
            payload.insert(payload.end(), pCreature, pCreature + nData);
        else
            layer::PutU32(payload.data() + 3 + 8, 0);
    }
    delete[] pCreature;
    return SendToPlayer(sPlayerName, layer::kCharacters, layer::kCharacterRecordAnswer, payload.data(),
                        static_cast<DWORD>(payload.size()));
}

// The slot, the record and the creature data it points at must lie inside
// the message; a message that says more than it holds is refused.
BOOL CGameMessageLayer::ReceiveCharacterRecord(int32_t /*nSlot*/, const BYTE* pMessage, DWORD nSize)
{
    CVtxGame* pGame = Game();
    if (!IsLayerSessionOpen() || pGame == nullptr || nSize < kHeaderSize + 3)
        return FALSE;
    const BYTE* p = pMessage + kHeaderSize;
    const int16_t nCharacter = static_cast<int16_t>(layer::GetU16(p));
    if (nCharacter < 0 || nCharacter >= kCharacterSlots)
        return FALSE;
    CMultiplayerSettings& settings = pGame->m_multiplayerSettings;
    if (p[2] != 1) {
        pGame->ClearCharacterSlot(nCharacter);
        if (!IsHostMachine() && settings.GetCharacterStatus(nCharacter) == 1)
            DemandCharacterRecord(nCharacter, 0, LayerNetwork().GetHostSlot());
        if (IsHostMachine())
            settings.SignalCharacterStatus(nCharacter, 12, TRUE, TRUE);
        return TRUE;
    }
    if (nSize < kHeaderSize + 3 + kRecordSize)
        return FALSE;
    BYTE record[kRecordSize];
    std::memcpy(record, p + 3, kRecordSize);
    const uint32_t nOffset = layer::GetU32(record + 4);
    const uint32_t nData = layer::GetU32(record + 8);
    const DWORD nPayload = nSize - kHeaderSize;
    if (nOffset < 3 + kRecordSize || nOffset > nPayload || nData > nPayload - nOffset)
        return FALSE;
    m_bCreatingRemoteObject = 1;
    CGameSprite* pCreature = CGameSprite::Create(p + nOffset, nData);
    if (pCreature == nullptr) {
        m_bCreatingRemoteObject = 0;
        return FALSE;
    }
    pGame->EnablePortraitButton(static_cast<BYTE>(nCharacter), TRUE);
    pCreature->ReadPartyRecord(record, TRUE, FALSE);
    m_bCreatingRemoteObject = 0;
    pGame->SetCharacterSlot(nCharacter, pCreature->m_id);
    if (IsHostMachine())
        settings.SignalCharacterStatus(nCharacter, 11, TRUE, TRUE);
    return TRUE;
}
