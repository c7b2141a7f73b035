// The message layer's character exchange. The full character ("O","A",
// "O","B") goes between a character's controller and the other players and
// replaces the creature in place; character records ("O","C", "O","D")
// carry a slot's party record and creature data from the host to a player
// filling its character slots. Every slot, count, offset and size read from
// a message is checked against the message before anything changes.
#include "message/CGameMessageLayer.h"

#include "app/CKelvorDravek.h"
#include "app/KvUtil.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayerSession.h"
#include "screen/CGameScreen.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kCharacterSlots = 6;
constexpr DWORD kRecordSize = CGameSprite::PARTY_RECORD_SIZE;
constexpr DWORD kRecordDataOffset = 3 + kRecordSize;   // payload offset of the creature data
constexpr uint32_t kProgressPerRecord = 500000;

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

// A record from another machine never makes this machine load an area: a
// character record is written for transfer (bit 15, "in no area"), and one
// that says otherwise would load whatever area the peer names.
constexpr uint16_t kRecordNoArea = 0x8000;

void MarkRecordForTransfer(BYTE* pRecord)
{
    layer::PutU16(pRecord, layer::GetU16(pRecord) | kRecordNoArea);
}

// A received record joins the party at its end: the sender's party position
// would overwrite a member here, or leave a gap in the party order.
constexpr uint16_t kNoPartyPosition = 0xFFFF;

void JoinAtPartyEnd(BYTE* pRecord)
{
    layer::PutU16(pRecord + 2, kNoPartyPosition);
}

// A filled character slot holds a party member, so that the party count
// stays the number of filled slots (what a saved game relies on). The
// record joins the creature while a game is built; otherwise it joins here.
// When it cannot join, the slot is emptied again and the creature goes.
BOOL JoinParty(CVtxGame* pGame, int16_t nCharacter, int32_t nId)
{
    if (pGame->GetCharacterIndex(nId) != -1 || pGame->AddCharacterToParty(nId, -1))
        return TRUE;
    pGame->ClearCharacterSlot(nCharacter);
    CGameObject* pObject = nullptr;
    if (pGame->m_objectRegistry.Delete(nId, 0, &pObject, INFINITE) == CGameObjectRegistry::kDone)
        delete pObject;
    return FALSE;
}

// The progress display waits for the other players while characters travel.
void ShowWaiting()
{
    CProgressStatus& status = g_pDravek->m_progressStatus;
    status.m_waitByte = 1;
    status.m_value4 = static_cast<DWORD>(-1);   // no one player waited for
}

void EndWaiting()
{
    g_pDravek->m_progressStatus.m_waitByte = 0;
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cProgressDisplay.Reset();
}

// ---- The full character ("O","B") ----

constexpr DWORD kStatsSize = CComputedStats::SCALAR_IMAGE_SIZE;
constexpr DWORD kAnimationOffset = 3 + kStatsSize;     // payload offsets
constexpr DWORD kCodeCountOffset = kAnimationOffset + 2;
constexpr DWORD kCodesOffset = kCodeCountOffset + 2;   // 157
constexpr uint16_t kSequenceNotRestored = 11;

uint16_t AnimationIdOf(CGameSprite* pCreature)
{
    if (CGameAnimationType* pType = pCreature->m_animation.m_animationType)
        return pType->m_animationId;
    return layer::GetU16(pCreature->m_baseStats + (CGameSprite::OFS_ANIMATION_ID - CGameSprite::BASE_STATS_OFFSET));
}

int16_t HitPointsOf(CGameSprite* pCreature)
{
    return static_cast<int16_t>(
        layer::GetU16(pCreature->m_baseStats + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET)));
}

// The portrait-icon numbers, kept in the list as pointer-sized values.
void ReadCodes(CGameSprite* pCreature, std::vector<uint32_t>& codes)
{
    for (POSITION pos = pCreature->m_portraitIcons.GetHeadPosition(); pos != nullptr;)
        codes.push_back(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pCreature->m_portraitIcons.GetNext(pos))));
}

void ReplaceCodes(CGameSprite* pCreature, const BYTE* pCodes, uint16_t nCount)
{
    pCreature->m_portraitIcons.RemoveAll();
    for (uint16_t i = 0; i < nCount; ++i)
        pCreature->m_portraitIcons.AddTail(reinterpret_cast<void*>(static_cast<uintptr_t>(layer::GetU32(pCodes + 4 * i))));
}

// What "O","B" carries, its lengths checked against the message.
struct ReceivedCharacter {
    int16_t nCharacter = -1;
    BYTE bPresent = 0;
    const BYTE* pStats = nullptr;
    uint16_t nAnimationId = 0;
    uint16_t nCodeCount = 0;
    const BYTE* pCodes = nullptr;
    BYTE record[CGameSprite::PARTY_RECORD_SIZE] = {};
    const BYTE* pData = nullptr;
    uint32_t nDataSize = 0;
};

BOOL ParseCharacter(const BYTE* pMessage, DWORD nSize, ReceivedCharacter& out)
{
    if (nSize < CGameMessageLayer::kHeaderSize + 3)
        return FALSE;
    const BYTE* p = pMessage + CGameMessageLayer::kHeaderSize;
    const DWORD nPayload = nSize - CGameMessageLayer::kHeaderSize;
    out.nCharacter = static_cast<int16_t>(layer::GetU16(p));
    out.bPresent = p[2];
    if (out.nCharacter < 0 || out.nCharacter >= kCharacterSlots)
        return FALSE;
    if (out.bPresent == 0)
        return TRUE;
    if (nPayload < kCodesOffset)
        return FALSE;
    out.pStats = p + 3;
    out.nAnimationId = layer::GetU16(p + kAnimationOffset);
    out.nCodeCount = layer::GetU16(p + kCodeCountOffset);
    out.pCodes = p + kCodesOffset;
    const DWORD nRecordOffset = kCodesOffset + 4 * static_cast<DWORD>(out.nCodeCount);
    if (nPayload < nRecordOffset + kRecordSize)
        return FALSE;
    std::memcpy(out.record, p + nRecordOffset, kRecordSize);
    const uint32_t nDataOffset = layer::GetU32(out.record + 4);
    out.nDataSize = layer::GetU32(out.record + 8);
    if (nDataOffset < nRecordOffset + kRecordSize || nDataOffset > nPayload || out.nDataSize > nPayload - nDataOffset)
        return FALSE;
    out.pData = p + nDataOffset;
    return TRUE;
}

// The replaced creature's place, as the new one takes it over.
struct FormerCharacter {
    BOOL bExists = FALSE;
    BOOL bSelected = FALSE;
    CGameArea* pArea = nullptr;
    uint8_t nListType = 0;
    POSITION listPosition = nullptr;
    POINT pos = {-1, -1};
    int32_t nHeight = 0;
    int16_t nSequence = 0;
    int16_t nDirection = 0;
    int16_t nHitPoints = 0;
    uint8_t nInfravisionCounted = 0;
    int32_t nOwner = 0;
    int32_t nRemoteId = -1;
};

// Takes the old creature out of its area, remembering its place; false when
// it cannot be held.
BOOL TakeOutFormer(CVtxGame* pGame, int32_t nId, FormerCharacter& former)
{
    CGameObject* pObject = nullptr;
    if (pGame->m_objectRegistry.GetDenyWait(nId, 0, &pObject, INFINITE) != CGameObjectRegistry::kDone)
        return FALSE;
    auto* pOld = static_cast<CGameSprite*>(pObject);
    former.bExists = TRUE;
    former.bSelected = pOld->m_selected;
    if (former.bSelected)
        pOld->Unselect();
    former.pArea = pOld->m_pArea;
    former.nListType = pOld->m_listType;
    former.listPosition = pOld->m_listPosition;
    former.pos = pOld->m_pos;
    former.nHeight = pOld->m_height;
    former.nSequence = pOld->m_sequence;
    former.nDirection = pOld->m_direction;
    former.nHitPoints = HitPointsOf(pOld);
    former.nInfravisionCounted = pOld->m_infravisionCounted;
    former.nOwner = pOld->m_controllingPlayer;
    former.nRemoteId = pOld->m_remoteId;
    if (former.pArea != nullptr)
        pOld->LeaveAreaForReplacement();
    pGame->m_objectRegistry.ReleaseDeny(nId, 0);
    return TRUE;
}

// Puts a creature where the former one stood.
void PlaceAsFormer(CGameSprite* pCreature, const FormerCharacter& former)
{
    if (former.pArea == nullptr)
        return;
    pCreature->PlaceInArea(former.pArea, former.pos.x, former.pos.y, former.nHeight, former.nListType,
                           former.listPosition, former.nInfravisionCounted);
}

// The new creature takes the old one's statistics, animation and place.
void ApplyReceived(CGameSprite* pCreature, const ReceivedCharacter& received, const FormerCharacter& former)
{
    pCreature->m_derivedStats.UnmarshalScalars(received.pStats);
    pCreature->UnequipAll(FALSE);
    const BOOL bFootprint = pCreature->m_pArea != nullptr && pCreature->m_animation.m_animationType != nullptr &&
                            pCreature->m_animation.GetMovementKind() != 2;
    const POINT cell = {pCreature->m_pos.x / 16, pCreature->m_pos.y / 12};
    if (bFootprint)
        pCreature->m_pArea->searchMap.RemoveObject(cell, pCreature->m_animation.GetPersonalSpace());
    CColorSetup setup;
    setup.Init(nullptr);
    pCreature->GetColorSetup(setup);
    delete pCreature->m_animation.m_animationType;
    pCreature->m_animation.m_animationType = CGameAnimationType::Create(
        received.nAnimationId,
        pCreature->m_baseStats + (CGameSprite::OFS_COLORS - CGameSprite::BASE_STATS_OFFSET),
        static_cast<uint16_t>(pCreature->m_direction), &setup);
    if (bFootprint && pCreature->m_animation.m_animationType != nullptr)
        pCreature->m_pArea->searchMap.AddObject(cell, pCreature->m_animation.GetPersonalSpace());
    pCreature->EquipAll(FALSE);
    if (pCreature->m_pArea != nullptr)
        pCreature->JumpToPoint(pCreature->m_pos.x, pCreature->m_pos.y, FALSE);
    pCreature->m_typeAI.m_instanceId = pCreature->m_id;
    pCreature->m_baseTypeAI.m_instanceId = pCreature->m_id;
    if (!former.bExists)
        return;
    pCreature->m_controllingPlayer = former.nOwner;
    pCreature->m_remoteId = former.nRemoteId;
    pCreature->m_pArea = former.pArea;
    if (former.pArea == nullptr)
        return;
    PlaceAsFormer(pCreature, former);
    if (former.nSequence != kSequenceNotRestored) {
        pCreature->SetSequence(former.nSequence);
        pCreature->SetDirection(former.nDirection);
    }
    const BOOL bMoved = pCreature->m_pos.x / 16 != former.pos.x / 16 || pCreature->m_pos.y / 12 != former.pos.y / 12;
    if (bMoved && former.nHitPoints > 0)
        pCreature->JumpToPoint(former.pos.x, former.pos.y, FALSE);
    if (former.bSelected)
        pCreature->Select();
}

} // namespace

// ---------------------------------------------------------------------------
// The full character

BOOL CGameMessageLayer::SendCharacterDemand(int16_t nCharacter, int32_t nPlayerSlot)
{
    if (!IsLayerSessionOpen())
        return FALSE;
    CString sTo;
    LayerNetwork().GetPlayerNameOfSlot(nPlayerSlot, sTo);
    if (sTo.IsEmpty())
        return FALSE;
    BYTE payload[2];
    layer::PutU16(payload, static_cast<uint16_t>(nCharacter));
    return SendToPlayer(sTo, layer::kCharacters, layer::kCharacterDemand, payload, sizeof(payload));
}

namespace {

// Asks one player for a character and takes the answer; false when nothing
// was sent, or the session closed or the player left before the answer.
BOOL DemandCharacterFrom(CGameMessageLayer& messageLayer, int16_t nCharacter, int32_t nPlayerSlot)
{
    CString sFrom;
    LayerNetwork().GetPlayerNameOfSlot(nPlayerSlot, sFrom);
    if (!messageLayer.SendCharacterDemand(nCharacter, nPlayerSlot))
        return FALSE;
    DWORD nSize = 0;
    BYTE* pAnswer = messageLayer.WaitForMessage(sFrom, layer::kCharacters, layer::kCharacterAnswer, TRUE, nSize);
    if (pAnswer == nullptr)
        return FALSE;
    messageLayer.ReceiveCharacter(nPlayerSlot, pAnswer, nSize);
    LayerNetwork().FreeMessage(pAnswer);
    return TRUE;
}

} // namespace

// A controller who leaves during the wait: a client asks the host instead,
// the host skips the slot.
void CGameMessageLayer::DemandCharacters(BYTE bAll, int32_t nCharacter, BYTE bShowProgress)
{
    CVtxGame* pGame = Game();
    if (!IsLayerSessionOpen() || pGame == nullptr)
        return;
    CNetwork& net = LayerNetwork();
    const int32_t nFirst = bAll == 1 ? 0 : nCharacter;
    const int32_t nLast = bAll == 1 ? kCharacterSlots - 1 : nCharacter;
    BOOL bDemanded = FALSE;
    for (int32_t nChar = nFirst; nChar <= nLast; ++nChar) {
        if (CharacterExists(nChar)) {
            const int32_t nController = pGame->m_multiplayerSettings.GetCharacterControlledByPlayer(nChar);
            if (nController != net.GetLocalSlot()) {
                if (!bDemanded && bShowProgress == 1)
                    ShowWaiting();
                bDemanded = TRUE;
                const int16_t nSlot = static_cast<int16_t>(nChar);
                if (!DemandCharacterFrom(*this, nSlot, nController) && net.IsSessionActive() && !IsHostMachine() &&
                    net.GetHostSlot() != nController)
                    DemandCharacterFrom(*this, nSlot, net.GetHostSlot());
            }
        }
        if (bShowProgress == 1)
            g_pDravek->m_progressStatus.m_progress += kProgressPerRecord;
    }
    if (bDemanded && bShowProgress == 1)
        EndWaiting();
}

void CGameMessageLayer::SendCharacters(BYTE bAll, int32_t nCharacter, BYTE bShowProgress)
{
    CVtxGame* pGame = Game();
    if (!IsLayerSessionOpen() || pGame == nullptr)
        return;
    constexpr uint32_t kProgressPerCharacter = 125000;
    const int32_t nFirst = bAll == 1 ? 0 : nCharacter;
    const int32_t nLast = bAll == 1 ? kCharacterSlots - 1 : nCharacter;
    BOOL bWaiting = FALSE;
    for (int32_t nChar = nFirst; nChar <= nLast; ++nChar) {
        const int32_t nId = CharacterId(nChar);
        CGameObject* pObject = nullptr;
        if (nId != -1 &&
            pGame->m_objectRegistry.GetDenyWait(nId, 0, &pObject, INFINITE) == CGameObjectRegistry::kDone) {
            auto* pCreature = static_cast<CGameSprite*>(pObject);
            pCreature->m_colorRangesChanged = TRUE;
            pCreature->m_colorEffectsChanged = TRUE;
            pGame->m_objectRegistry.ReleaseDeny(nId, 0);
            if (!bWaiting && bShowProgress == 1) {
                ShowWaiting();
                bWaiting = TRUE;
            }
            SendCharacter(CString(), static_cast<int16_t>(nChar), 1);
        }
        if (bShowProgress == 1)
            g_pDravek->m_progressStatus.m_progress += kProgressPerCharacter;
    }
    if (bShowProgress == 1)
        EndWaiting();
}

BOOL CGameMessageLayer::AnswerCharacterDemand(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!IsLayerSessionOpen() || !HasPayloadSize(nSize, 2))
        return FALSE;
    const int16_t nCharacter = static_cast<int16_t>(layer::GetU16(pMessage + kHeaderSize));
    if (nCharacter < 0 || nCharacter >= kCharacterSlots)
        return FALSE;
    CString sTo;
    LayerNetwork().GetPlayerNameOfSlot(nSlot, sTo);
    if (sTo.IsEmpty())
        return FALSE;
    return SendCharacter(sTo, nCharacter, CharacterId(nCharacter) != -1 ? 1 : 0);
}

// An empty name sends the character to every other player.
BOOL CGameMessageLayer::SendCharacter(const CString& sPlayerName, int16_t nCharacter, BYTE bPresent)
{
    if (!IsLayerSessionOpen())
        return FALSE;
    CVtxGame* pGame = Game();
    const int32_t nId = CharacterId(nCharacter);
    BYTE stats[kStatsSize] = {};
    uint16_t nAnimationId = 0;
    std::vector<uint32_t> codes;
    BYTE record[kRecordSize] = {};
    BYTE* pCreature = nullptr;
    if (bPresent == 1) {
        CGameObject* pObject = nullptr;
        if (nId == -1 || pGame->m_objectRegistry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone) {
            bPresent = 0;
        } else {
            auto* pSprite = static_cast<CGameSprite*>(pObject);
            uint8_t* pImage = nullptr;
            int32_t nImage = 0;
            pSprite->m_derivedStats.MarshalScalars(pImage, nImage);
            if (pImage != nullptr)
                std::memcpy(stats, pImage, std::min<size_t>(kStatsSize, static_cast<size_t>(nImage)));
            delete[] pImage;
            nAnimationId = AnimationIdOf(pSprite);
            ReadCodes(pSprite, codes);
            pSprite->WritePartyRecord(record, TRUE, &pCreature);
            pGame->m_objectRegistry.ReleaseShareFast(nId);
        }
    }
    std::vector<BYTE> payload(3);
    layer::PutU16(payload.data(), static_cast<uint16_t>(nCharacter));
    payload[2] = bPresent;
    if (bPresent == 1) {
        // The count travels in 16 bits.
        const uint16_t nCodes = static_cast<uint16_t>(std::min<size_t>(codes.size(), 0xFFFF));
        payload.insert(payload.end(), stats, stats + kStatsSize);
        payload.resize(kCodesOffset + 4 * static_cast<size_t>(nCodes));
        layer::PutU16(payload.data() + kAnimationOffset, nAnimationId);
        layer::PutU16(payload.data() + kCodeCountOffset, nCodes);
        for (uint16_t i = 0; i < nCodes; ++i)
            layer::PutU32(payload.data() + kCodesOffset + 4 * i, codes[i]);
        const uint32_t nData = pCreature != nullptr ? layer::GetU32(record + 8) : 0;
        layer::PutU32(record + 4, static_cast<uint32_t>(payload.size() + kRecordSize));
        layer::PutU32(record + 8, nData);
        payload.insert(payload.end(), record, record + kRecordSize);
        if (pCreature != nullptr)
            payload.insert(payload.end(), pCreature, pCreature + nData);
    }
    delete[] pCreature;
    const DWORD nPayload = static_cast<DWORD>(payload.size());
    if (sPlayerName.IsEmpty())
        return SendToAll(layer::kCharacters, layer::kCharacterAnswer, payload.data(), nPayload);
    return SendToPlayer(sPlayerName, layer::kCharacters, layer::kCharacterAnswer, payload.data(), nPayload);
}

// The new creature takes the registry slot of the old one, so that the
// character keeps its object id across machines. When the new creature
// cannot be built the old one goes back to its place, selected as before.
BOOL CGameMessageLayer::ReceiveCharacter(int32_t /*nSlot*/, const BYTE* pMessage, DWORD nSize)
{
    CVtxGame* pGame = Game();
    if (!IsLayerSessionOpen() || pGame == nullptr)
        return FALSE;
    ReceivedCharacter received;
    if (!ParseCharacter(pMessage, nSize, received))
        return FALSE;
    if (received.bPresent == 0)
        return TRUE;
    // A slot that is empty here has no creature to replace.
    const int32_t nOldId = CharacterId(received.nCharacter);
    FormerCharacter former;
    if (nOldId == -1 || !TakeOutFormer(pGame, nOldId, former))
        return FALSE;
    CGameObjectRegistry& registry = pGame->m_objectRegistry;

    m_bCreatingRemoteObject = 1;
    CGameSprite* pNew = CGameSprite::Create(received.pData, received.nDataSize);
    if (pNew == nullptr) {
        m_bCreatingRemoteObject = 0;
        CGameObject* pObject = nullptr;
        if (registry.GetDenyWait(nOldId, 0, &pObject, INFINITE) == CGameObjectRegistry::kDone) {
            auto* pOld = static_cast<CGameSprite*>(pObject);
            PlaceAsFormer(pOld, former);
            if (former.bSelected)
                pOld->Select();
            registry.ReleaseDeny(nOldId, 0);
        }
        return FALSE;
    }
    pGame->EnablePortraitButton(static_cast<BYTE>(received.nCharacter), TRUE);
    MarkRecordForTransfer(received.record);
    pNew->ReadPartyRecord(received.record, TRUE, FALSE);
    CGameObject* pTaken = nullptr;
    registry.Delete(pNew->m_id, 0, &pTaken, INFINITE);
    if (registry.Replace(nOldId, 0, pNew, INFINITE) != CGameObjectRegistry::kDone) {
        // Cannot happen on the game thread with no hold taken; the new
        // creature is then thrown away and the slot is left empty-handed.
        m_bCreatingRemoteObject = 0;
        delete pNew;
        return FALSE;
    }
    pNew->m_id = nOldId;
    m_bCreatingRemoteObject = 0;

    CGameObject* pObject = nullptr;
    if (registry.GetDenyWait(nOldId, 0, &pObject, INFINITE) != CGameObjectRegistry::kDone)
        return FALSE;
    auto* pCreature = static_cast<CGameSprite*>(pObject);
    ApplyReceived(pCreature, received, former);
    ReplaceCodes(pCreature, received.pCodes, received.nCodeCount);
    registry.ReleaseDeny(nOldId, 0);
    if (CGameScreen* pScreen = CurrentGameScreen())
        pScreen->InvalidatePortrait(nOldId);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Character records

// The demand is remembered before it goes, so that its answer is taken
// whenever it comes (a demand without waiting is answered by a later wait).
BOOL CGameMessageLayer::DemandCharacterRecord(int16_t nCharacter, BYTE bFromHost, int32_t nPlayerSlot)
{
    if (!IsLayerSessionOpen() || (bFromHost == 1 && IsHostMachine()) || nCharacter < 0 ||
        nCharacter >= kCharacterSlots)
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
    m_characterRecordsDemanded |= static_cast<uint8_t>(1u << nCharacter);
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
                ShowWaiting();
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
    if (bShowProgress == 1)
        EndWaiting();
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
            static_cast<CGameSprite*>(pObject)->WritePartyRecord(record, TRUE, &pCreature);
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

// Only the answer to a demand of this machine is taken, once: a record of
// a slot that was not demanded is refused. The slot, the record and the
// creature data it points at must lie inside the message; a message that
// says more than it holds is refused.
BOOL CGameMessageLayer::ReceiveCharacterRecord(int32_t /*nSlot*/, const BYTE* pMessage, DWORD nSize)
{
    CVtxGame* pGame = Game();
    if (!IsLayerSessionOpen() || pGame == nullptr || nSize < kHeaderSize + 3)
        return FALSE;
    const BYTE* p = pMessage + kHeaderSize;
    const int16_t nCharacter = static_cast<int16_t>(layer::GetU16(p));
    if (nCharacter < 0 || nCharacter >= kCharacterSlots)
        return FALSE;
    const uint8_t nDemand = static_cast<uint8_t>(1u << nCharacter);
    if ((m_characterRecordsDemanded & nDemand) == 0)
        return FALSE;
    m_characterRecordsDemanded &= static_cast<uint8_t>(~nDemand);
    CMultiplayerSettings& settings = pGame->m_multiplayerSettings;
    if (p[2] != 1) {
        pGame->ClearCharacterSlot(nCharacter);
        if (!IsHostMachine() && settings.GetCharacterStatus(nCharacter) == 1)
            DemandCharacterRecord(nCharacter, 0, LayerNetwork().GetHostSlot());
        if (IsHostMachine())
            settings.SignalCharacterStatus(nCharacter, 12, TRUE, TRUE);
        return TRUE;
    }
    // A slot that is taken here keeps its character, and nothing is built.
    if (nSize < kHeaderSize + 3 + kRecordSize || pGame->GetCharacterSlot(nCharacter) != -1)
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
    const int32_t nId = pCreature->m_id;
    pGame->SetCharacterSlot(nCharacter, nId);
    MarkRecordForTransfer(record);
    JoinAtPartyEnd(record);
    pCreature->ReadPartyRecord(record, TRUE, FALSE);
    m_bCreatingRemoteObject = 0;
    if (!JoinParty(pGame, nCharacter, nId))
        return FALSE;
    pGame->EnablePortraitButton(static_cast<BYTE>(nCharacter), TRUE);
    if (IsHostMachine())
        settings.SignalCharacterStatus(nCharacter, 11, TRUE, TRUE);
    return TRUE;
}
