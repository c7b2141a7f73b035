// The game state's area loading: an area comes into a free slot from its
// area resource, with the global creatures that belong there, replacing the
// companions that have fallen behind the party's level by stronger ones.
#include "game/CVtxGame.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CVtxGameHolds.h"
#include "game/LoadingScreen.h"
#include "message/CGameMessageLayer.h"
#include "message/CGameMessageLayerSession.h"
#include "resource/DkDataTypes.h"
#include "menuscreens/VtxScreenLoad.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr uint16_t kAreaType = 1010;
constexpr uint16_t kTileSetType = 1003;
constexpr uint32_t kTileSetNameOffset = 8;   // the area's layout name in the area data
constexpr uint32_t kArchiveShift = 20;        // a locator's archive index: its top 12 bits
constexpr DWORD kSessionSettleMs = 200;
constexpr int kCacheWaitRounds = 100;
constexpr DWORD kCacheWaitMs = 50;
constexpr DWORD kAreaLoadWork = 25000000;
constexpr DWORD kOwnDisplayWork = 5000000;
constexpr DWORD kLoadWork = 3000000;
constexpr DWORD kAreaLoadKind = 1;
constexpr uint8_t kTravelNumbers = 5;
constexpr const char* kNoCell = "****";

// While a frame is due or being drawn the load waits for it.
constexpr DWORD kFrameWaitMs = 25;

BOOL IsDead(CGameSprite* pCreature)
{
    return (pCreature->GetDerivedStats().m_stateFlags & CComputedStats::STATE_DEAD) != 0;
}

uint8_t LevelOf(CGameSprite* pCreature)
{
    return pCreature->GetDerivedStats().GetAverageLevel(pCreature->m_typeAI.GetClass());
}

BOOL InSession()
{
    return IsLayerSessionOpen();
}

BOOL OnClient()
{
    return InSession() && !LayerNetwork().IsHost();
}

CGameMessageLayer* Layer()
{
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->GetMessageLayer() : nullptr;
}

// The other machines are told to load the area too while the session takes
// new players, unless the load screen loads a saved game.
BOOL ShouldForwardLoad(CVtxGame& game)
{
    if (game.m_multiplayerSettings.acceptNewPlayers != 1 || g_pKelvorDravek == nullptr)
        return FALSE;
    CEngineScreen* pCurrent = g_pKelvorDravek->GetCurrentScreen();
    return pCurrent == nullptr || pCurrent != g_pKelvorDravek->m_pScreenLoad;
}

// The archive of the area's tile set, or null: the area resource is
// demanded for the tile set's name, which the key table locates.
CResourceArchive* GetTileSetArchive(const CString& sAreaName)
{
    if (g_pDravek == nullptr)
        return nullptr;
    CDimm& dimm = g_pDravek->m_dimm;
    CResource* pResource = dimm.GetResourceObject(CResourceName(sAreaName), kAreaType);
    if (pResource == nullptr)
        return nullptr;
    pResource->Request();
    const BYTE* pData = static_cast<const BYTE*>(pResource->Demand());
    CResourceArchive* pArchive = nullptr;
    if (pData != nullptr) {
        if (pResource->GetSize() >= kTileSetNameOffset + 8) {
            const uint32_t nLocator =
                dimm.GetResourceLocator(CResourceName::FromField(pData + kTileSetNameOffset), kTileSetType);
            if (nLocator != 0xFFFFFFFFu)
                pArchive = dimm.GetArchive(nLocator);
        }
        pResource->Release();
    }
    pResource->CancelRequest();
    dimm.ReleaseResourceObject(pResource);
    return pArchive;
}

// The archive whose base name is the name (case ignored), or null.
CResourceArchive* FindArchiveByName(const CString& sName)
{
    CDimm& dimm = g_pDravek->m_dimm;
    for (uint32_t k = 0; k < dimm.m_keyTable.m_archiveCount; ++k) {
        CResourceArchive* pArchive = dimm.GetArchive(k << kArchiveShift);
        CString sBase;
        if (pArchive != nullptr && pArchive->GetBaseName(sBase) && sBase.CompareNoCase(sName) == 0)
            return pArchive;
    }
    return nullptr;
}

// The archives that go with the tile set's archive in a network game: the
// "AREALINK" row that names it, its own name first and then the n archives
// its columns 1..n name (n in column 0). Empty without such a row or with
// n of 0.
std::vector<CString> GetLinkSet(CVtxGame& game, CResourceArchive* pArchive)
{
    std::vector<CString> names;
    CString sBase;
    C2daPosition cell{-1, -1};
    const C2daTable& links = game.m_ruleTables.AREALINK;
    if (!pArchive->GetBaseName(sBase) || !links.Find(sBase, cell, TRUE) || cell.y < 0)
        return names;
    const int32_t nCount = links.GetAtInt(0, cell.y);
    if (nCount <= 0)
        return names;
    names.push_back(links.GetRowName(cell.y));
    for (int32_t c = 1; c <= nCount; ++c)
        names.push_back(links.GetAt(c, cell.y));
    return names;
}

// Copies an archive to the disc cache when it has to be, and hands it to the
// cache's bookkeeping.
void CacheArchive(CResourceArchive* pArchive)
{
    if (pArchive->CopyToCache())
        pArchive->FinishCaching();
}

// The resource thread runs, and is not being stopped.
BOOL IsResourceThreadRunning()
{
    return g_pDravek != nullptr && g_pDravek->m_resourceThreadStarted.load() != 0 &&
           g_pDravek->m_stopResourceThread.load() == 0;
}

int QueuedRequests(CDimm& dimm)
{
    return dimm.GetRequestCount(CDimm::PriorityHigh) + dimm.GetRequestCount(CDimm::PriorityMedium) +
           dimm.GetRequestCount(CDimm::PriorityLow);
}

// A name may come from another machine: an area is made only from an area
// resource that the key table knows (a client receives the data of one it
// knows).
BOOL HasAreaResource(const CString& sName)
{
    return g_pDravek != nullptr &&
           g_pDravek->m_dimm.GetResourceLocator(CResourceName(sName), kAreaType) != 0xFFFFFFFFu;
}

} // namespace

CGameArea* CVtxGame::LoadArea(CString sName, BYTE nTransition, BYTE bOwnDisplay, BYTE bShowProgress)
{
    sName.MakeUpper();
    if (sName.IsEmpty())
        return nullptr;
    if (CGameArea* pLoaded = GetLoadedArea(sName)) {
        if (bShowProgress && g_pDravek != nullptr)
            g_pDravek->m_progressStatus.AddToTotal(static_cast<DWORD>(-static_cast<int32_t>(kAreaLoadWork)));
        return pLoaded;
    }
    if (!HasAreaResource(sName))
        return nullptr;
    CString sLevel;
    const uint8_t nPartyLevel = GetPartyLevel(sLevel);
    const int nQueued[3] = {g_pDravek != nullptr ? g_pDravek->m_dimm.GetRequestCount(CDimm::PriorityHigh) : 0,
                            g_pDravek != nullptr ? g_pDravek->m_dimm.GetRequestCount(CDimm::PriorityMedium) : 0,
                            g_pDravek != nullptr ? g_pDravek->m_dimm.GetRequestCount(CDimm::PriorityLow) : 0};

    int nSlot = 0;
    while (nSlot < kAreaSlotCount && m_areaSlots[nSlot] != nullptr)
        ++nSlot;
    if (nSlot == kAreaSlotCount)
        return nullptr;
    CGameArea* pArea = new CGameArea(static_cast<uint8_t>(nSlot));
    m_areaSlots[nSlot] = pArea;
    m_travelNumber = nTransition == 255 ? static_cast<uint8_t>(rand() % kTravelNumbers) : nTransition;
    if (InSession()) {
        if (ShouldForwardLoad(*this) && Layer() != nullptr) {
            const DWORD nOptions = (static_cast<DWORD>(bOwnDisplay | bShowProgress) << 8) + nTransition;
            Layer()->SendLoadArea(sName, kAreaType, nOptions);
        }
        ServiceFrameMusic();
        Sleep(kSessionSettleMs);
    }
    loadingscreen::WaitForFrame(kFrameWaitMs, TRUE);

    const DWORD nCost = GetAreaCacheCost(sName);
    const BOOL bOwn = bOwnDisplay == 1 || nCost > 0;
    const BOOL bCounted = bOwn || bShowProgress;
    DWORD nAmount = nCost + (bOwn ? kOwnDisplayWork : 0) + (bCounted ? kLoadWork : 0);
    if (bShowProgress && g_pDravek != nullptr)
        g_pDravek->m_progressStatus.AddToTotal(nAmount - kAreaLoadWork);
    // A client asks the host for the area at once and takes it further on.
    if (OnClient() && !Layer()->DemandResourceFromServer(sName, kAreaType, 1, 0, 1))
        return AbandonAreaLoad(nSlot, FALSE);
    const BOOL bOwnDisplayOpened = bOwn && !bShowProgress && g_pKelvorDravek != nullptr;
    if (bOwnDisplayOpened) {
        loadingscreen::Open(kAreaLoadKind, static_cast<DWORD>(-1), nAmount);
    }
    PrepareAreaArchives(sName);
    if (OnClient()) {
        CProgressStatus& cStatus = g_pDravek->m_progressStatus;
        if (bCounted) {
            cStatus.m_byte1 = 1;
            cStatus.m_value3 = static_cast<DWORD>(-1);
        }
        if (!Layer()->DemandResourceFromServer(sName, kAreaType, 0, 1, 1))
            return AbandonAreaLoad(nSlot, bOwnDisplayOpened);
        if (bCounted) {
            cStatus.m_byte1 = 0;
            if (g_pKelvorDravek != nullptr)
                g_pKelvorDravek->m_cProgressDisplay.Reset();
        }
    }
    if (InSession())
        AssignNetworkAreaId(pArea);
    loadingscreen::WaitForFrame(kFrameWaitMs, FALSE);
    m_receivingAreaFlag = 1;

    if (g_pDravek != nullptr) {
        CDimm& dimm = g_pDravek->m_dimm;
        if (CResource* pResource = dimm.GetResourceObject(CResourceName(sName), kAreaType)) {
            pResource->Request();
            const uint8_t* pData = static_cast<const uint8_t*>(pResource->Demand());
            pArea->resourceName = sName;
            if (pData != nullptr) {
                pArea->Unmarshal(pData, pResource->GetSize(), static_cast<uint8_t>(bCounted), sName);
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
    if (InSession() && LayerNetwork().IsHost())
        m_remoteObjectArray.AddAreaEntry(pArea);
    if (bOwn)
        WaitForQueuedRequests(nQueued, bCounted);

    if (bOwnDisplayOpened)
        loadingscreen::FillAndClose(kFrameWaitMs, TRUE);
    m_travelNumber = static_cast<uint8_t>(rand() % kTravelNumbers);
    return pArea;
}

// A client that cannot have the area from the host leaves the session at
// once; the new area goes again.
CGameArea* CVtxGame::AbandonAreaLoad(int nSlot, BOOL bCloseDisplay)
{
    LayerNetwork().LeaveSession(TRUE);
    if (bCloseDisplay)
        loadingscreen::Close();
    delete m_areaSlots[nSlot];
    m_areaSlots[nSlot] = nullptr;
    return nullptr;
}

// In a network game an area gets an id that names neither a player nor
// another loaded area, counted down from -1; the objects it brings are
// stamped with it.
void CVtxGame::AssignNetworkAreaId(CGameArea* pArea)
{
    pArea->networkOwnerId = 0;
    m_highestReceivedCheck = -1;
    int32_t nCandidate = -1;
    while (LayerNetwork().GetSlotOfPlayer(static_cast<DWORD>(nCandidate), TRUE) != -1 || IsAreaIdInUse(nCandidate))
        --nCandidate;
    pArea->networkOwnerId = nCandidate;
    m_receivingOwner = static_cast<uint32_t>(nCandidate);
}

// While the resource thread runs, the load waits (at most 100 rounds of
// 50 ms) for the requests that the new area queued, the older ones put back
// to the lowest priority, counting them on the progress display.
void CVtxGame::WaitForQueuedRequests(const int nQueuedBefore[3], BOOL bCounted)
{
    if (!IsResourceThreadRunning())
        return;
    CDimm& dimm = g_pDravek->m_dimm;
    dimm.ChangeRequestPriority(CDimm::PriorityHigh, CDimm::PriorityLow, nQueuedBefore[0]);
    dimm.ChangeRequestPriority(CDimm::PriorityMedium, CDimm::PriorityLow, nQueuedBefore[1]);
    int nRemembered = nQueuedBefore[0] + nQueuedBefore[1] + nQueuedBefore[2];
    const int nStart = QueuedRequests(dimm) - nRemembered;
    int nLeft = nStart;
    for (int nRound = 0; nRound < kCacheWaitRounds && nLeft >= 0; ++nRound) {
        ServiceFrameMusic();
        if (!dimm.ResumeServiceThread() || dimm.IsMemoryLow()) {
            const int nBefore = QueuedRequests(dimm);
            dimm.MakeRoom();
            nRemembered += QueuedRequests(dimm) - nBefore;
            dimm.ResumeServiceThread();
        }
        // The service pass is let go on; its busy flag stays the thread's.
        dimm.m_stop.store(0);
        Sleep(kCacheWaitMs);
        const int nNow = QueuedRequests(dimm) - nRemembered;
        if (nNow != nLeft && bCounted) {
            if (nStart > 0)
                g_pDravek->m_progressStatus.m_progress +=
                    static_cast<DWORD>(nLeft - nNow) * (kOwnDisplayWork / static_cast<DWORD>(nStart));
            nLeft = nNow;
            g_pDravek->m_frameDue.store(1);
        } else {
            nLeft = nNow;
        }
    }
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

// The bytes to copy into the disc cache before the area can be read: its
// tile set's archive, or in a network game the archives linked with it, when
// they lie on a disc and not yet in the cache.
DWORD CVtxGame::GetAreaCacheCost(CString sAreaName)
{
    CResourceArchive* pArchive = GetTileSetArchive(sAreaName);
    if (pArchive == nullptr)
        return 0;
    if (!InSession())
        return pArchive->GetSourceFileSize();
    const std::vector<CString> links = GetLinkSet(*this, pArchive);
    if (links.empty())
        return pArchive->GetSourceFileSize();
    DWORD nCost = 0;
    for (const CString& sName : links) {
        CResourceArchive* pLinked = FindArchiveByName(sName);
        if (pLinked == nullptr)
            break;
        nCost += pLinked->GetSourceFileSize();
    }
    return nCost;
}

// Copies the archives the area needs into the disc cache: the tile set's
// own, or a network game's linked ones, those without a cost (already at
// hand) first. FALSE when an archive is missing.
BOOL CVtxGame::PrepareAreaArchives(CString sAreaName)
{
    CResourceArchive* pArchive = GetTileSetArchive(sAreaName);
    if (pArchive == nullptr)
        return FALSE;
    const std::vector<CString> links = InSession() ? GetLinkSet(*this, pArchive) : std::vector<CString>{};
    if (links.empty()) {
        CacheArchive(pArchive);
        return TRUE;
    }
    for (const BOOL bCostly : {FALSE, TRUE}) {
        for (const CString& sName : links) {
            CResourceArchive* pLinked = FindArchiveByName(sName);
            if (pLinked == nullptr)
                return FALSE;
            if ((pLinked->GetSourceFileSize() != 0) == bCostly)
                CacheArchive(pLinked);
        }
    }
    return TRUE;
}

BOOL CVtxGame::IsAreaIdInUse(int32_t nAreaId)
{
    for (CGameArea* pArea : m_areaSlots)
        if (pArea != nullptr && pArea->networkOwnerId == nAreaId)
            return TRUE;
    return FALSE;
}
