// The game state's area loading: an area comes into a free slot from its
// area resource, with the global creatures that belong there, replacing the
// companions that have fallen behind the party's level by stronger ones.
#include "game/CVtxGame.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CVtxGameHolds.h"

#include <cstdlib>

namespace {

constexpr uint16_t kAreaType = 1010;
constexpr DWORD kAreaLoadWork = 25000000;
constexpr DWORD kOwnDisplayWork = 5000000;
constexpr DWORD kLoadWork = 3000000;
constexpr DWORD kAreaLoadKind = 1;
constexpr uint8_t kTravelNumbers = 5;
constexpr const char* kNoCell = "****";

void UpdateMusic()
{
    if (g_pDravek != nullptr)
        g_pDravek->m_audioMixer.UpdateMusic();
}

// While a frame is due or being drawn the load waits for it.
void WaitForFrame(BOOL bMusic)
{
    if (g_pDravek == nullptr || !g_pDravek->m_engineActive.load())
        return;
    while ((g_pDravek->m_frameDue.load() != 0 || g_pDravek->m_inDraw.load() != 0) &&
           !g_pDravek->m_shuttingDown.load()) {
        if (bMusic)
            UpdateMusic();
        Sleep(25);
    }
}

BOOL IsDead(CGameSprite* pCreature)
{
    return (pCreature->GetDerivedStats().m_stateFlags & CComputedStats::STATE_DEAD) != 0;
}

uint8_t LevelOf(CGameSprite* pCreature)
{
    return pCreature->GetDerivedStats().GetAverageLevel(pCreature->m_typeAI.GetClass());
}

} // namespace

CGameArea* CVtxGame::LoadArea(CString sName, BYTE nTransition, BYTE bOwnDisplay, BYTE bShowProgress)
{
    sName.MakeUpper();
    if (CGameArea* pLoaded = GetLoadedArea(sName)) {
        if (bShowProgress && g_pDravek != nullptr)
            g_pDravek->m_progressStatus.AddToTotal(static_cast<DWORD>(-static_cast<int32_t>(kAreaLoadWork)));
        return pLoaded;
    }
    CString sLevel;
    const uint8_t nPartyLevel = GetPartyLevel(sLevel);

    int nSlot = 0;
    while (nSlot < kAreaSlotCount && m_areaSlots[nSlot] != nullptr)
        ++nSlot;
    if (nSlot == kAreaSlotCount)
        return nullptr;
    CGameArea* pArea = new CGameArea(static_cast<uint8_t>(nSlot));
    m_areaSlots[nSlot] = pArea;
    m_travelNumber = nTransition == 255 ? static_cast<uint8_t>(rand() % kTravelNumbers) : nTransition;
    WaitForFrame(TRUE);

    const DWORD nCost = GetAreaCacheCost(sName);
    const BOOL bOwn = bOwnDisplay == 1 || nCost > 0;
    DWORD nAmount = nCost + (bOwn ? kOwnDisplayWork : 0) + (bOwn || bShowProgress ? kLoadWork : 0);
    if (g_pDravek != nullptr) {
        CProgressStatus& cStatus = g_pDravek->m_progressStatus;
        if (bShowProgress)
            cStatus.AddToTotal(nAmount - kAreaLoadWork);
        else if (bOwn) {
            cStatus.Reset();
            cStatus.m_value1 = kAreaLoadKind;
            cStatus.m_total = nAmount;
            cStatus.m_showing = 1;
        }
    }
    PrepareAreaArchives(sName);
    WaitForFrame(FALSE);
    m_receivingAreaFlag = 1;

    if (g_pDravek != nullptr) {
        CDimm& dimm = g_pDravek->m_dimm;
        if (CResource* pResource = dimm.GetResourceObject(CResourceName(sName), kAreaType)) {
            pResource->Request();
            const uint8_t* pData = static_cast<const uint8_t*>(pResource->Demand());
            pArea->resourceName = sName;
            if (pData != nullptr) {
                pArea->Unmarshal(pData, pResource->GetSize(), static_cast<uint8_t>(bShowProgress || bOwn), sName);
                pResource->Release();
            }
            pResource->CancelRequest();
            dimm.ReleaseResourceObject(pResource);
        }
    }
    pArea->resourceName = sName;
    pArea->RefreshObjectLists();
    pArea->RunEnterSpawns();
    PlaceGlobalCreatures(pArea, nPartyLevel, sLevel);
    m_receivingAreaFlag = 0;
    pArea->firstObjectIndex = m_highestReceivedCheck;

    if (bOwn && !bShowProgress && g_pDravek != nullptr) {
        CProgressStatus& cStatus = g_pDravek->m_progressStatus;
        cStatus.m_progress = cStatus.m_total;
        g_pDravek->m_frameDue.store(1);
        WaitForFrame(TRUE);
        cStatus.m_showing = 0;
    }
    m_travelNumber = static_cast<uint8_t>(rand() % kTravelNumbers);
    return pArea;
}

// The party's level: the average of the members' levels (summed in 32 bits),
// 1 without a party; the text is the number, empty without a party.
uint8_t CVtxGame::GetPartyLevel(CString& sLevel)
{
    sLevel.Empty();
    if (m_partyCount <= 0)
        return 1;
    uint32_t nSum = 0;
    for (int16_t i = 0; i < m_partyCount; ++i) {
        if (CGameSprite* pMember = vtxgame::ShareCreature(m_partyIds[i])) {
            nSum += LevelOf(pMember);
            vtxgame::ReleaseShare(m_partyIds[i]);
        }
    }
    const uint32_t nLevel = nSum / static_cast<uint32_t>(m_partyCount);
    sLevel.Format("%d", nLevel);
    return static_cast<uint8_t>(nLevel);
}

// Each global creature recorded for this area goes into it; a living
// companion below the party's level that was never in the party is first
// replaced by its stronger successor (built before the old one goes).
void CVtxGame::PlaceGlobalCreatures(CGameArea* pArea, uint8_t nPartyLevel, const CString& sLevel)
{
    for (POSITION pos = m_formerPartyMembers.GetHeadPosition(); pos != nullptr;) {
        const POSITION current = pos;
        int32_t nId = m_formerPartyMembers.GetNext(pos);
        CGameSprite* pCreature = vtxgame::ShareCreature(nId);
        if (pCreature == nullptr)
            continue;
        if (pCreature->m_savedAreaName != pArea->resourceName) {
            vtxgame::ReleaseShare(nId);
            continue;
        }
        const CString sPost = m_ruleTables.PDIALOG.GetAtByName("POST_DIALOG_FILE", pCreature->GetScriptName());
        const CString sSuccessor = sLevel.IsEmpty() ? CString(kNoCell)
                                                    : m_ruleTables.NPCLevel.GetAtByName(sLevel, pCreature->GetName());
        if (!IsDead(pCreature) && LevelOf(pCreature) < nPartyLevel && pCreature->m_dialog != CResourceName(sPost) &&
            sSuccessor != kNoCell) {
            if (CGameSprite* pSuccessor = ReplaceGlobalCreature(pCreature, current, sSuccessor)) {
                pCreature = pSuccessor;
                nId = pSuccessor->GetId();
            }
        }
        if (vtxgame::DenyCreature(nId) != nullptr) {
            pCreature->AddToArea(pArea, pCreature->m_pos, 0, pCreature->GetPlacementList());
            vtxgame::ReleaseDeny(nId);
        }
        vtxgame::ReleaseShare(nId);
    }
}

// The successor is built from its creature resource and takes the old
// creature's party record; it takes the old one's place in the list and in
// the object-name table, and the old one is deleted. When it cannot be built
// the old creature stays as it was. Answers the successor, shared for the
// game thread (the old creature's share given back), or null.
CGameSprite* CVtxGame::ReplaceGlobalCreature(CGameSprite* pOld, POSITION position, const CString& sSuccessor)
{
    CCreatureResourceHolder cHolder{CResourceName(sSuccessor)};
    const BYTE* pData = cHolder.Demand();
    CGameSprite* pNew = pData != nullptr ? CGameSprite::Create(pData, cHolder.GetDataSize()) : nullptr;
    if (pData != nullptr)
        cHolder.Release();
    if (pNew == nullptr)
        return nullptr;
    BYTE record[CGameSprite::PARTY_RECORD_SIZE];
    BYTE* pImage = nullptr;
    pOld->WritePartyRecord(record, FALSE, &pImage);
    delete[] pImage;
    pNew->ReadPartyRecord(record, FALSE, FALSE);

    const int32_t nOldId = pOld->GetId();
    vtxgame::ReleaseShare(nOldId);
    m_formerPartyMembers.SetAt(position, pNew->GetId());
    UnregisterAndDelete(nOldId);
    CGameVariable cName;
    cName.SetName(pNew->GetScriptName());
    cName.m_intValue = pNew->GetId();
    m_objectNameTable.AddVariable(cName);
    return vtxgame::ShareCreature(pNew->GetId());
}

// Least bodies until the archives' cache costs are built: no area's tile set
// has to be copied to the disc cache first.
DWORD CVtxGame::GetAreaCacheCost(CString /*sAreaName*/)
{
    return 0;
}

BOOL CVtxGame::PrepareAreaArchives(CString /*sAreaName*/)
{
    return TRUE;
}

BOOL CVtxGame::IsAreaIdInUse(int32_t nAreaId)
{
    for (CGameArea* pArea : m_areaSlots)
        if (pArea != nullptr && pArea->networkOwnerId == nAreaId)
            return TRUE;
    return FALSE;
}
