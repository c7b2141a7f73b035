// The area travel action (id 93): a party member sent through a travel
// region takes the party to the region's entrance, in the same area by a
// jump or into another area with the area load, the auto-save, the save of
// the area left behind and the formation placement. A fixed list of story
// cases may first change the destination, play a movie, end the game, open
// the world map or send the companions away. Runs on the game tick.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "app/CKelvorDravek.h"
#include "game/LoadingScreen.h"
#include "area/CGameArea.h"
#include "area/CSearchBitmap.h"
#include "crt/Crt.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGameHolds.h"
#include "game/CSelectionGroup.h"
#include "game/CVtxGame.h"
#include "game/CVtxGamePartyTravel.h"
#include "game/StoryNames.h"
#include "message/CGameMessageLayer.h"
#include "message/CMessage.h"
#include "object/CGameTrigger.h"
#include "gamescreens/VtxScreenWorldMap.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "screen/ckelvorprojector.h"
#include "ui/VtxCursor.h"

#include <cstdlib>
#include <cstring>

using namespace creatureai;

namespace areatravel {

constexpr int16_t kDone = CGameAIBase::ACTION_DONE;
constexpr int16_t kFailed = CGameAIBase::ACTION_ERROR;
constexpr int16_t kRunning = CGameAIBase::ACTION_NORMAL;

constexpr DWORD kLoadAndSaveWork = 25000000 + 3000000;
constexpr DWORD kSaveOnlyWork = 3000000;
constexpr DWORD kOpenWaitMs = 25;
constexpr DWORD kCloseWaitMs = 50;
constexpr DWORD kLoadingDisplayKind = 6;
constexpr int16_t kSessionFormation = 6;
constexpr int32_t kFormationScale = 1000;
constexpr int32_t kCellWidth = 16;
constexpr int32_t kCellHeight = 12;
constexpr int kTravelPictures = 5;
constexpr DWORD kAreaType = 1010;
constexpr uint32_t kAreaFlagsOffset = 20 - 8;   // the flags word in the area's header
constexpr uint8_t kArrivalOverlay = 5;

BOOL InSession()
{
    return g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive();
}

BOOL SameName(const CString& a, const char* b)
{
    return a.CompareNoCase(b) == 0;
}

// A story variable of the global table, or null when the table lacks it: a
// missing one reads as 0 and its writes are skipped.
struct StoryValue {
    CGameVariable* pVariable = nullptr;

    StoryValue(CGameSprite& self, const char* szName) : pVariable(self.GetScriptVariable("GLOBAL", szName)) {}
    int32_t Get() const { return pVariable != nullptr ? pVariable->m_intValue : 0; }
    void Set(int32_t value)
    {
        if (pVariable != nullptr)
            pVariable->m_intValue = value;
    }
};

// The number at the end of an area name ("AR0502" gives 502): the decimal
// value of its last four characters, or of the whole name when it is
// shorter, up to the first non-digit.
int32_t AreaNumber(const CString& sArea)
{
    const int nLength = sArea.GetLength();
    const char* p = static_cast<const char*>(sArea);
    return std::atoi(nLength > 4 ? p + nLength - 4 : p);
}

// The maze's way back: "AR0" and the number below 1000, "AR" and it above.
CString MazeExitArea(int32_t nLocation)
{
    CString s;
    s.Format(nLocation < 1000 ? "AR0%d" : "AR%d", nLocation);
    return s;
}

// The screen opens once no frame is pending and is redrawn at once.
void OpenLoadingScreen(DWORD nTotal)
{
    loadingscreen::WaitForFrame(kOpenWaitMs, FALSE);
    loadingscreen::Open(kLoadingDisplayKind, static_cast<DWORD>(-1), nTotal);
    g_pKelvorDravek->SetProgressRedraw(TRUE);
}

// The loading screen shows all work done for one more frame, then closes;
// the bar is redrawn rather than marked full.
void FinishLoadingScreen()
{
    CProgressStatus& status = g_pDravek->m_progressStatus;
    status.m_progress = status.m_total;
    g_pKelvorDravek->SetProgressRedraw(TRUE);
    loadingscreen::WaitForDrawnFrame(kCloseWaitMs, FALSE);
    loadingscreen::Close();
}

void HidePointer()
{
    if (CVtxCursor* pCursor = Cursor())
        pCursor->m_bLoaded = FALSE;
}

void PlayStoryMovie(const char* szMovie)
{
    HidePointer();
    if (g_pKelvorDravek->m_pKelvorProjector != nullptr)
        g_pKelvorDravek->m_pKelvorProjector->PlayMovie(CResourceName(szMovie), TRUE, FALSE, TRUE);
}

// Party slots 5 down to 0: every member but the party's first character
// drops its orders and leaves the party. Members that cannot be held stay.
void OthersLeaveParty(CVtxGame& game)
{
    const int32_t nFirst = game.m_partyIds[0];
    for (int i = CVtxGame::kCharacterSlotCount - 1; i >= 0; --i) {
        const int32_t nId = game.m_partyIds[i];
        if (nId == -1 || nId == nFirst)
            continue;
        CGameSprite* pMember = vtxgame::DenyCreature(nId);
        if (pMember == nullptr)
            continue;
        pMember->ClearQueuedActions();
        pMember->m_orderGiven = 1;
        pMember->LeaveParty();
        vtxgame::ReleaseDeny(nId);
    }
}

POINT CellCentre(POINT cell)
{
    return {cell.x * kCellWidth + kCellWidth / 2, cell.y * kCellHeight + kCellHeight / 2};
}

// The view of an area centred on a point, with the visible area's view size.
void CentreView(CGameArea& area, const RECT& view, POINT at)
{
    area.viewport.SetViewPosition(at.x - (view.right - view.left) / 2, at.y - (view.bottom - view.top) / 2, TRUE);
}

// What one travel knows once the region has been read.
struct Trip {
    CVtxGame& game;
    CGameSprite& traveller;
    CGameTrigger* pRegion = nullptr;
    int32_t nRegionId = -1;
    BOOL bArrivalOverlay = FALSE;
    CString sCurrentArea;       // the visible area's name
    CString sRegionDestination;
    CString sRegionEntrance;
    CString sRegionName;
    POINT launchPoint = {0, 0};
    CString sDestination;
    CString sEntrance;
    BOOL bAutoSave = TRUE;

    Trip(CVtxGame& g, CGameSprite& t) : game(g), traveller(t) {}

    void TakeRegionTarget()
    {
        sDestination = sRegionDestination;
        sEntrance = sRegionEntrance;
    }
    void ReleaseRegion() const { g_pObjectRegistry->ReleaseShare(nRegionId, CGameObjectRegistry::kGameThread, INFINITE); }
    BOOL ListedFrom(CGameArea* pArea) const { return pArea != nullptr && pArea->IsListedTransition(pRegion); }
};

// The region's destination, entrance, name and launch point; FALSE (the
// region released) when the region is gone or refuses travel.
BOOL ReadRegion(Trip& trip)
{
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry->GetShareFast(trip.nRegionId, &pObject) != CGameObjectRegistry::kDone)
        return FALSE;
    if (pObject->GetObjectType() != CGameObject::TYPE_TRIGGER_REGION) {
        trip.ReleaseRegion();
        return FALSE;
    }
    CGameTrigger* pRegion = static_cast<CGameTrigger*>(pObject);
    trip.pRegion = pRegion;
    trip.sRegionDestination = pRegion->m_destinationArea.GetString();
    trip.sRegionEntrance = CString(pRegion->m_destinationEntrance,
                                   static_cast<int>(strnlen(pRegion->m_destinationEntrance,
                                                            sizeof pRegion->m_destinationEntrance)));
    trip.sRegionName = pRegion->GetScriptName();
    if ((pRegion->m_triggerFlags & CGameTrigger::FLAG_DEACTIVATED) != 0) {
        trip.ReleaseRegion();
        return FALSE;
    }
    pRegion->GetTravelPoint(trip.launchPoint);
    return TRUE;
}

// No auto-save into the maze areas, except the four named ones.
BOOL IsNoAutoSaveArea(const CString& sArea)
{
    if (std::strstr(static_cast<const char*>(sArea), story::kNoAutoSaveTag) == nullptr)
        return FALSE;
    for (const char* szException : story::kAutoSaveTagExceptions)
        if (SameName(sArea, szException))
            return FALSE;
    return TRUE;
}

// The story cases, the first that applies deciding. TRUE with the result
// when the action ends here (or waits for a movie); FALSE when the travel
// goes on to trip.sDestination and trip.sEntrance.
BOOL RunStoryCases(Trip& trip, int16_t& nResult)
{
    CGameSprite& self = trip.traveller;
    if (IsNoAutoSaveArea(trip.sCurrentArea))
        trip.bAutoSave = FALSE;
    const int32_t nCounter = StoryValue(self, story::kStoryCounter).Get();
    StoryValue visited(self, story::kMazeVisited);
    const int32_t nPregnant = StoryValue(self, story::kPregnantQuest).Get();
    const BOOL bGateClosed = nCounter >= story::kStoryGateCounter;
    if (bGateClosed && visited.Get() >= 1)
        trip.bAutoSave = FALSE;
    const BOOL bFirstTick = self.m_actionTicks == 0;

    if (bGateClosed && visited.Get() == 0 && trip.ListedFrom(self.m_pArea)) {
        if (bFirstTick) {
            PlayStoryMovie(story::kMazeEnterMovie);
            nResult = kRunning;
            return TRUE;
        }
        trip.bAutoSave = FALSE;
        OthersLeaveParty(trip.game);
        trip.sDestination = story::kMazeArea;
        trip.sEntrance = story::kMazeEntrance;
        StoryValue(self, story::kMazeExitLocation).Set(AreaNumber(trip.sCurrentArea));
        StoryValue(self, story::kMazeExitX).Set(trip.launchPoint.x);
        StoryValue(self, story::kMazeExitY).Set(trip.launchPoint.y);
        return FALSE;
    }
    if (bGateClosed && visited.Get() >= 1 && trip.ListedFrom(self.m_pArea)) {
        if (bFirstTick) {
            PlayStoryMovie(story::kMazeEndMovie);
            nResult = kRunning;
        } else {
            StoryValue(self, story::kGameOver).Set(story::kMazeEndGameOverValue);
            nResult = kDone;
        }
        return TRUE;
    }
    if (trip.ListedFrom(trip.game.GetVisibleArea()) && nPregnant >= story::kPregnantQuestWorldMap) {
        CVtxScreenWorldMap* pWorldMap = g_pKelvorDravek->m_pScreenWorldMap;
        DK_ASSERT_MSG(pWorldMap != nullptr, "no world-map screen");
        if (pWorldMap != nullptr) {
            pWorldMap->StartTravel(1, 8, 1);
            if (CEngineScreen* pCurrent = g_pDravek->GetCurrentScreen())
                pCurrent->SelectScreen(reinterpret_cast<CEngineScreen*>(pWorldMap));
        }
        nResult = kDone;
        return TRUE;
    }
    if (SameName(trip.sCurrentArea, story::kMazeArea)) {
        trip.sDestination = MazeExitArea(StoryValue(self, story::kMazeExitLocation).Get());
        StoryValue(self, story::kMazeExitTaken).Set(1);
        trip.sEntrance = story::kMazeExitEntrance;
        return FALSE;
    }
    if (SameName(trip.sRegionDestination, story::kFinalArea) && SameName(trip.sRegionEntrance, story::kFinalEntrance)) {
        if (bFirstTick)
            OthersLeaveParty(trip.game);
        trip.sDestination = story::kFinalArea;
        trip.sEntrance = story::kFinalEntrance;
        return FALSE;
    }
    if (SameName(trip.sCurrentArea, story::kSabotageArea) && SameName(trip.sRegionName, story::kSabotageRegion)) {
        const int32_t nSabotage = StoryValue(self, story::kSabotage).Get();
        trip.TakeRegionTarget();
        if (nSabotage == story::kSabotageValues[0] || nSabotage == story::kSabotageValues[1])
            trip.sDestination = story::kSabotagedDestination;
        return FALSE;
    }
    if (SameName(trip.sCurrentArea, story::kFortressPortArea) && SameName(trip.sRegionName, story::kFortressPortRegion)) {
        if (bFirstTick)
            self.SnapshotFortressParty();
        trip.TakeRegionTarget();
        trip.bAutoSave = FALSE;
        return FALSE;
    }
    if ((SameName(trip.sRegionDestination, story::kShadowAreas[0]) ||
         SameName(trip.sRegionDestination, story::kShadowAreas[1])) &&
        SameName(trip.sRegionEntrance, story::kShadowEntrance)) {
        StoryValue played(self, story::kShadowMoviePlayed);
        if (bFirstTick && played.Get() == 0) {
            PlayStoryMovie(story::kShadowMovie);
            played.Set(1);
            nResult = kRunning;
            return TRUE;
        }
        trip.TakeRegionTarget();
        return FALSE;
    }
    if (SameName(trip.sRegionDestination, story::kLastJourneyArea) &&
        SameName(trip.sRegionEntrance, story::kLastJourneyEntrance)) {
        trip.bAutoSave = FALSE;
        OthersLeaveParty(trip.game);
    }
    trip.TakeRegionTarget();
    return FALSE;
}

// The other members' current actions become an order-less copy of the
// traveller's, after the travel actions and whatever came before them.
void HandOverEmptyOrders(Trip& trip)
{
    CScriptAction empty = trip.traveller.m_curAction;
    empty.m_id = kActionNone;
    for (int32_t nId : trip.game.m_partyIds) {
        if (nId == -1 || nId == trip.traveller.GetId())
            continue;
        CGameSprite* pMember = vtxgame::DenyCreature(nId);
        if (pMember == nullptr)
            continue;
        CScriptAction next;
        while (pMember->m_curAction.m_id != kActionNone && pMember->m_curAction.m_id != kActionTravelToArea)
            pMember->SetCurrentAction(pMember->GetNextAction(next));
        while (pMember->m_curAction.m_id == kActionTravelToArea)
            pMember->SetCurrentAction(pMember->GetNextAction(next));
        pMember->SetCurrentAction(empty);
        vtxgame::ReleaseDeny(nId);
    }
}

// A travel within the traveller's own area: a jump to the entrance, then
// every other member's own travel lands it near.
int16_t TravelWithinArea(Trip& trip)
{
    CGameSprite& self = trip.traveller;
    POINT entrance = {0, 0};
    int16_t nFacing = 0;
    if (!self.m_pArea->GetEntrance(trip.sEntrance, entrance, nFacing))
        return kFailed;
    self.CancelPathSearch();
    self.ClearPath();
    self.JumpToPoint(entrance.x, entrance.y, TRUE);
    self.TurnTo(nFacing);
    if (CGameArea* pVisible = trip.game.GetVisibleArea())
        CentreView(*self.m_pArea, pVisible->viewport.viewRect, entrance);
    if (self.m_curAction.m_id == kActionTravelToArea) {
        for (int32_t nId : trip.game.m_partyIds) {
            if (nId == -1 || nId == self.GetId())
                continue;
            if (CGameSprite* pMember = vtxgame::DenyCreature(nId)) {
                pMember->TravelToArea();
                vtxgame::ReleaseDeny(nId);
            }
        }
    }
    return kDone;
}

// The sound of the area left stops for the change.
void SilenceArea()
{
    CAudioMixer& mixer = g_pDravek->m_audioMixer;
    mixer.SetCurrentArea(CAudioMixer::NoAreaMarker());
    mixer.UpdatePlayingSounds();
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->m_weather.RefreshSounds(TRUE);
    mixer.StopAllSounds();
    g_pDravek->RestartSound();
}

void ResumeSound(CGameArea* pArea)
{
    CAudioMixer& mixer = g_pDravek->m_audioMixer;
    mixer.SetCurrentArea(pArea);
    mixer.UpdatePlayingSounds();
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->m_weather.RefreshSounds(FALSE);
}

// State of the placement shared by the members.
struct Placement {
    CGameArea* pDestination = nullptr;
    POINT entranceCell = {0, 0};
    int16_t nFacing = 0;
    POINT* pFormation = nullptr;
    int16_t nPlaced = 0;
    POINT previousCell = {-1, -1};
    BOOL bDisplayOpen = FALSE;
    BOOL bAreaSaved = FALSE;
};

BOOL MaySaveAreaOf(const CGameSprite& member, const Placement& placement)
{
    const CGameArea* pArea = member.m_pArea;
    if (pArea == nullptr || placement.bAreaSaved)
        return FALSE;
    if (InSession() && !g_pDravek->m_network.IsHost())
        return FALSE;
    return (pArea->header[kAreaFlagsOffset] & 1) == 0 && pArea->imageStored == 0;
}

// The area the member leaves is written into the temporary folder, once per
// travel. Without a loading screen one opens for the save alone; both holds
// are given up around that. FALSE when a hold cannot be taken back.
BOOL SaveAreaLeftBehind(Trip& trip, CGameSprite*& pMember, Placement& placement, CResource*& pWritten)
{
    if (!MaySaveAreaOf(*pMember, placement))
        return TRUE;
    if (!placement.bDisplayOpen) {
        const int32_t nMemberId = pMember->GetId();
        const int32_t nTravellerId = trip.traveller.GetId();
        vtxgame::ReleaseDeny(nMemberId);
        vtxgame::ReleaseDeny(nTravellerId);
        OpenLoadingScreen(kSaveOnlyWork);
        placement.bDisplayOpen = TRUE;
        CGameSprite* pTraveller = vtxgame::DenyCreature(nTravellerId);
        pMember = vtxgame::DenyCreature(nMemberId);
        DK_ASSERT_MSG(pTraveller == &trip.traveller && pMember != nullptr, "travelling member lost");
        if (pTraveller != &trip.traveller || pMember == nullptr)
            return FALSE;
    }
    CGameArea* pArea = pMember->m_pArea;
    uint8_t* pImage = nullptr;
    uint32_t nSize = 0;
    pArea->Marshal(&pImage, &nSize, 1);
    if (pImage == nullptr)
        return TRUE;
    pWritten = g_pDravek->m_dimm.GetResourceObject(pArea->resourceName, kAreaType);
    if (pWritten != nullptr) {
        pWritten->Request();
        pWritten->WriteToFolder(trip.game.m_temporaryFolder, pImage, nSize);
    }
    pArea->imageStored = 1;
    pArea->imageStoredTime = trip.game.m_clock.m_gameTime;
    delete[] pImage;
    placement.bAreaSaved = TRUE;
    return TRUE;
}

// The member's cell near its formation point: searched again around the
// previous member's cell, then around the entrance, while a wall stands
// between this cell and the previous one.
POINT ChooseCell(Trip& trip, CGameSprite& member, int nSlot, Placement& placement)
{
    const POINT offset = placement.pFormation[nSlot != -1 ? nSlot : placement.nPlaced];
    ++placement.nPlaced;
    CSearchBitmap& map = placement.pDestination->searchMap;
    const uint8_t nSize = member.GetAnimation().GetPersonalSpace();
    const uint8_t* pTerrain = member.GetTerrainTable();
    auto nearest = [&](POINT around) { return map.GetNearestOpenSquare(around.x, around.y, pTerrain, nSize, -1); };
    POINT cell = nearest({placement.entranceCell.x + offset.x / kFormationScale,
                          placement.entranceCell.y + offset.y / kFormationScale});
    if (placement.previousCell.x != -1) {
        auto inSight = [&](POINT c) {
            return placement.pDestination->CheckLOS(CellCentre(placement.previousCell), CellCentre(c),
                                                    trip.traveller.m_sightTerrainTable, TRUE);
        };
        if (!inSight(cell)) {
            cell = nearest(placement.previousCell);
            if (!inSight(cell))
                cell = nearest(placement.entranceCell);
        }
    }
    placement.previousCell = cell;
    return CellCentre(cell);
}

// The first member placed in a hidden area brings the view over: the old
// view rectangle is kept for the world screen to restore, the new area's
// view centres on the member, and the selection starts afresh.
void BringViewOver(Trip& trip, CGameArea& destination, POINT at)
{
    CGameArea* pVisible = trip.game.GetVisibleArea();
    if (pVisible == nullptr || pVisible == &destination)
        return;
    const RECT& shown = pVisible->viewport.viewRect;
    const RECT& other = destination.viewport.viewRect;
    if (std::memcmp(&shown, &other, sizeof shown) != 0) {
        if (CZvVtxScreenWorld* pWorld = WorldScreen()) {
            pWorld->m_wantedViewRect = shown;
            pWorld->m_viewRectTicks = 2;
        }
    }
    CentreView(destination, shown, at);
    trip.game.UnselectAll();
}

// One member into the destination; in a session it takes the formation
// point of its party slot. FALSE when a hold was lost (fatal).
BOOL PlaceMember(Trip& trip, int32_t nId, int nSlot, Placement& placement)
{
    CVtxGame& game = trip.game;
    CGameSprite* pMember = vtxgame::DenyCreature(nId);
    DK_ASSERT_MSG(pMember != nullptr, "travelling member lost");
    if (pMember == nullptr)
        return FALSE;
    if (SameName(trip.sDestination, story::kMazeArea) && nId != game.m_partyIds[0]) {
        vtxgame::ReleaseDeny(nId);
        return TRUE;
    }
    pMember->m_travelRegionId = -1;
    pMember->ClearQueuedActions();
    CResource* pWritten = nullptr;
    if (!SaveAreaLeftBehind(trip, pMember, placement, pWritten))
        return FALSE;
    game.m_movingFlag = 1;
    if (pMember->m_pArea != nullptr)
        pMember->RemoveFromArea();
    const POINT at = ChooseCell(trip, *pMember, nSlot, placement);
    if (!pMember->IsAlive() && pMember->GetAnimation().CanMoveToBackList()) {
        pMember->AddToArea(placement.pDestination, at, 0, CGameArea::LIST_BACK);
    } else {
        pMember->m_insideTrigger = -1;
        pMember->AddToArea(placement.pDestination, at, 0, CGameArea::LIST_SORTED);
        pMember->SetDirection(placement.nFacing);
        BringViewOver(trip, *placement.pDestination, at);
        game.SelectCharacter(nId, 0);
        if (trip.bArrivalOverlay)
            pMember->SetHitOverlay(0, kArrivalOverlay, 0);
    }
    game.m_movingFlag = 0;
    partytravel::PostCreatureUpdate(pMember);
    if (pWritten != nullptr) {
        pWritten->CancelRequest();
        g_pDravek->m_dimm.ReleaseResourceObject(pWritten);
    }
    vtxgame::ReleaseDeny(nId);
    return TRUE;
}

// The members to place: every occupied party slot in a session (with its
// slot), else the party in order (slot -1).
int CollectMembers(CVtxGame& game, int32_t (&members)[CVtxGame::kCharacterSlotCount],
                   int (&slots)[CVtxGame::kCharacterSlotCount])
{
    int nMembers = 0;
    if (InSession()) {
        for (int i = 0; i < CVtxGame::kCharacterSlotCount; ++i)
            if (game.m_partyIds[i] != -1) {
                slots[nMembers] = i;
                members[nMembers++] = game.m_partyIds[i];
            }
        return nMembers;
    }
    for (int16_t i = 0; i < game.m_partyCount && i < CVtxGame::kCharacterSlotCount; ++i) {
        slots[nMembers] = -1;
        members[nMembers++] = game.GetCharacterId(i);
    }
    return nMembers;
}

// A travel into another area. The traveller's hold is given up for the load
// and taken back afterwards.
int16_t TravelToOtherArea(Trip& trip)
{
    CVtxGame& game = trip.game;
    CGameSprite& self = trip.traveller;
    const int32_t nTravellerId = self.GetId();
    vtxgame::ReleaseDeny(nTravellerId);
    g_pKelvorDravek->GetMessageLayer()->ClearAreaTransitionRequest();
    if (InSession()) {
        CEngineScreen* pCurrent = g_pDravek->GetCurrentScreen();
        if (pCurrent != nullptr && pCurrent == reinterpret_cast<CEngineScreen*>(g_pKelvorDravek->m_pScreenMap) &&
            WorldScreen() != nullptr)
            pCurrent->SelectScreen(WorldScreen());
    }
    SilenceArea();
    if (trip.bAutoSave)
        partytravel::AutoSave(game);

    Placement placement;
    const BOOL bNeedsLoading = game.GetLoadedArea(trip.sDestination) == nullptr;
    game.m_travelNumber = static_cast<uint8_t>(crt::rand() % kTravelPictures);
    if (bNeedsLoading) {
        OpenLoadingScreen(kLoadAndSaveWork);
        placement.bDisplayOpen = TRUE;
    }
    placement.pDestination = game.LoadArea(trip.sDestination, 255, 0, static_cast<BYTE>(bNeedsLoading));
    auto fail = [&placement]() {
        if (placement.bDisplayOpen)
            loadingscreen::Close();
        return kFailed;
    };
    CGameSprite* pRetaken = vtxgame::DenyCreature(nTravellerId);
    DK_ASSERT_MSG(pRetaken == &self, "traveller lost during the area load");
    if (pRetaken != &self)
        return fail();
    DK_ASSERT_MSG(placement.pDestination != nullptr, "destination area missing");
    if (placement.pDestination == nullptr)
        return fail();

    POINT entrance = {0, 0};
    if (std::strcmp(trip.sEntrance, story::kMazeExitEntrance) == 0) {
        entrance = {StoryValue(self, story::kMazeExitX).Get(), StoryValue(self, story::kMazeExitY).Get()};
    } else if (!placement.pDestination->GetEntrance(trip.sEntrance, entrance, placement.nFacing)) {
        DK_ASSERT_MSG(FALSE, static_cast<const char*>(trip.sDestination + " missing " + trip.sEntrance));
        return fail();
    }
    placement.entranceCell = {entrance.x / kCellWidth, entrance.y / kCellHeight};
    const int16_t nFormation = InSession() ? kSessionFormation : game.formation;
    const int16_t nAngle = static_cast<int16_t>(((placement.nFacing + 8) * 360 / 16) % 360);
    placement.pFormation = game.selectionGroup.GetFormationPoints(nFormation, nAngle, TRUE);
    DK_ASSERT_MSG(placement.pFormation != nullptr, "no formation points");
    if (placement.pFormation == nullptr)
        return fail();

    int32_t members[CVtxGame::kCharacterSlotCount];
    int slots[CVtxGame::kCharacterSlotCount];
    const int nMembers = CollectMembers(game, members, slots);
    for (int i = 0; i < nMembers; ++i) {
        if (!PlaceMember(trip, members[i], slots[i], placement)) {
            game.UpdateActionBarForSelection();
            delete[] placement.pFormation;
            return fail();
        }
    }
    delete[] placement.pFormation;
    if (placement.bDisplayOpen)
        FinishLoadingScreen();
    ResumeSound(placement.pDestination);
    game.UpdateActionBarForSelection();
    partytravel::PostCreatureUpdate(&self);
    return kDone;
}

// After the story cases: the other members take an order-less copy of the
// action, then the party moves.
int16_t Travel(Trip& trip)
{
    trip.ReleaseRegion();
    CGameSprite& self = trip.traveller;
    if (self.m_curAction.m_id == kActionTravelToArea)
        HandOverEmptyOrders(trip);
    if (self.m_pArea != nullptr && SameName(CString(self.m_pArea->resourceName.GetString()), trip.sDestination))
        return TravelWithinArea(trip);
    return TravelToOtherArea(trip);
}

} // namespace areatravel

// int1: the travel region; int2: 1 when the members arrive with the arrival
// overlay.
int16_t CGameSprite::TravelToArea()
{
    using areatravel::kDone;
    using areatravel::kFailed;
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return kFailed;
    areatravel::Trip trip(*pGame, *this);
    const int16_t nPartyIndex = pGame->GetCharacterIndex(GetId());
    if (CGameArea* pVisible = pGame->GetVisibleArea())
        trip.sCurrentArea = pVisible->resourceName.GetString();
    trip.nRegionId = m_curAction.m_int1;
    trip.bArrivalOverlay = m_curAction.m_int2 == 1;
    if (m_pArea != nullptr)
        m_pArea->SaveMusicPosition();
    if (!areatravel::ReadRegion(trip))
        return kFailed;
    if (nPartyIndex == -1 || !IsControllable(0)) {
        trip.ReleaseRegion();
        return kDone;
    }
    int16_t nResult = kDone;
    if (areatravel::RunStoryCases(trip, nResult)) {
        trip.ReleaseRegion();
        return nResult;
    }
    return areatravel::Travel(trip);
}
