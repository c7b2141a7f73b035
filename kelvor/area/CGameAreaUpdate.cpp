// The area's share of the game tick: the object lists, the settling of a
// freshly loaded area, the pointer over the visible area, the scheduling of
// every object's update, the floating texts, the area script, the
// protagonist's death and the area's music. Also the small operations the
// world screen calls around the update.
#include "area/CGameArea.h"

#include "app/CKelvorDravek.h"
#include "area/CSpawnList.h"
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "frame/Dravek.h"
#include "frame/DkAssert.h"
#include "game/CSelectionGroup.h"
#include "game/CVtxGame.h"
#include "object/AreaObjectInput.h"
#include "object/CGameAIBase.h"
#include "object/CGameDoor.h"
#include "object/CGameObject.h"
#include "screen/CGameScreen.h"
#include "menuscreens/VtxScreenLoad.h"
#include "gamescreens/VtxScreenStore.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUI.h"
#include "ui/VtxCursor.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t ModePointerHandling = 0x4000;
constexpr int32_t FogCellSize = 32;
constexpr int32_t SearchCellWidth = 16;
constexpr int32_t SearchCellHeight = 12;
constexpr uint8_t Impassable = 255;
constexpr uint8_t EdgeTravelTerrain = 14;
constexpr int32_t PointerBlocked = 6;
constexpr int32_t PointerWalk = 4;
constexpr int32_t PointerTravel = 34;
constexpr uint8_t EdgeBlocked = 9;

int32_t ItemToId(void* pItem)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(pItem));
}

uint32_t TimeOfDay(CVtxGame* pGame)
{
    return pGame->m_clock.m_gameTime % CTimerWorld::kTicksPerDay;
}

// Day is 31500..94499, dawn 27000..31499, dusk 94500..98999, night the rest.
bool IsDay(uint32_t t)
{
    return t >= CTimerWorld::kDayStart && t < CTimerWorld::kDuskStart;
}

bool IsDawn(uint32_t t)
{
    return t >= CTimerWorld::kDawnStart && t < CTimerWorld::kDayStart;
}

bool IsDusk(uint32_t t)
{
    return t >= CTimerWorld::kDuskStart && t < CTimerWorld::kNightStart;
}

bool IsNight(uint32_t t)
{
    return t >= CTimerWorld::kNightStart || t < CTimerWorld::kDawnStart;
}

// Runs an object's update under an exclusive hold when it says it is due.
void UpdateIfDue(CGameObjectRegistry& registry, int32_t id, CGameObject* pObject, BOOL clockRunning,
                 uint32_t tick)
{
    if (!pObject->IsUpdateDue(clockRunning, tick))
        return;
    CGameObject* pHeld = nullptr;
    if (registry.GetDenyWait(id, CGameObjectRegistry::kGameThread, &pHeld, INFINITE) != CGameObjectRegistry::kDone)
        return;
    pHeld->Update();
    registry.ReleaseDeny(id, CGameObjectRegistry::kGameThread);
}

} // namespace

std::atomic<int32_t> CGameArea::objectTooltipDue{0};

// Whether a world point's fog cell is explored; the cell index is taken to
// 16 bits, as the pointer's test has always done.
BOOL CGameArea::IsExploredCell16(POINT world)
{
    const uint16_t index = static_cast<uint16_t>(world.x / FogCellSize + visibility.width * (world.y / FogCellSize));
    const int32_t count = visibility.width * visibility.height;
    return visibility.cells != nullptr && index < count && (visibility.cells[index] & CVisibility::ExploredBit) != 0;
}

void CGameArea::Update()
{
    if (!fadeOutActive && fadeHoldTicks != 0)
        --fadeHoldTicks;
    if (!loaded)
        return;
    CVtxGame* pGame = GetGame();
    if (pGame == nullptr)
        return;
    if (waitingForParty && IsWholePartyHere() && !pGame->IsAnyCharacterTravelPending())
        waitingForParty = 0;
    RefreshObjectLists();

    const BOOL visible = IsVisibleArea();
    if (settleTicks > 0)
        RunFirstVisitChecks();
    if (settleTicks > 1) {
        --settleTicks;
    } else if (settleTicks == 1) {
        if (visible)
            return;     // the first drawn frame clears it
        settleTicks = 0;
    }

    if (pressCountdown > 0)
        --pressCountdown;
    else
        pressObjectId = -1;

    POINT view;
    viewport.GetViewPosition(view.x, view.y);
    const BOOL worldScreen =
        g_pDravek != nullptr && WorldScreen() != nullptr && g_pDravek->GetCurrentScreen() == WorldScreen();
    const BOOL inView = worldScreen && PtInRect(&viewport.viewRect, pointerPos);
    const POINT world = viewport.ScreenToWorld(pointerPos);
    if ((static_cast<uint32_t>(pGame->m_gameMode) & ModePointerHandling) != 0 && visible && worldScreen)
        UpdatePointer(view, inView, world);
    ++hoverTicks;
    if (spawnList != nullptr)
        spawnList->RunEvents(*this);

    UpdateObjects(inView && visible, world);

    if (!waitingForParty) {
        UpdateFloatingTexts();
        if (visible) {
            if (!hoverFound) {
                if (inView && pGame->areaPointer == CVtxCursor::PointerTooltip)
                    pGame->areaPointer = PointerWalk;
                hoverTicks = 0;
                hoverObjectId = -1;
                hoverTargetId = -1;
            }
            viewport.Update();
        }
        if (g_pDravek != nullptr && (g_pDravek->m_tickCount.load() & 1) == 0) {
            g_pDravek->m_audioMixer.UpdatePlayingSounds();
            CGameObject* pScript = nullptr;
            CGameObjectRegistry& registry = pGame->m_objectRegistry;
            if (registry.GetDenyWait(areaScriptObjectId, CGameObjectRegistry::kGameThread, &pScript, INFINITE) ==
                CGameObjectRegistry::kDone) {
                static_cast<CGameAIBase*>(pScript)->AIUpdate();
                registry.ReleaseDeny(areaScriptObjectId, CGameObjectRegistry::kGameThread);
            }
        }
    }

    if (IsProtagonistDead()) {
        if (g_pDravek != nullptr)
            g_pDravek->m_audioMixer.StartSong(0, 5);
        battleMusicTicks = 0;
        musicStarted = 0;
        musicDelay = 10;
        const uint32_t t = TimeOfDay(pGame);
        songType = IsDay(t) || IsDawn(t) ? 0 : 1;
        return;
    }
    if (waitingForParty)
        return;
    UpdateMusic(visible);
}

// Every character-slot creature that the registry gives stands here.
BOOL CGameArea::IsWholePartyHere()
{
    CVtxGame* pGame = GetGame();
    for (int16_t slot = 0; slot < CVtxGame::kCharacterSlotCount; ++slot) {
        const int32_t id = pGame->GetFixedCharacterId(slot);
        CGameObject* pObject = nullptr;
        if (pGame->m_objectRegistry.GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            continue;
        const BOOL here = pObject->m_pArea == this;
        pGame->m_objectRegistry.ReleaseShareFast(id);
        if (!here)
            return FALSE;
    }
    return TRUE;
}

// Keeps the pointer over the visible area: a blocked scroll arrow at the
// world's edge, the formation preview and the drag rectangle while the view
// moves, and the pointer for what lies under it.
void CGameArea::UpdatePointer(POINT view, BOOL inView, POINT world)
{
    edgeTravelArmed = 0;
    if (view.x != lastViewPos.x || view.y != lastViewPos.y) {
        if (settleTicks > 0) {
            edgeScrollState = 0;
            viewport.scrollEaseTicks = 15;
        } else {
            BlockScrollAtWorldEdge(view);
        }
        FollowViewMovement(view, inView, world);
        lastViewPos = view;
    }
    ChoosePointer(inView, world);
}

// With the view at the world's edge the scroll arrow of that edge becomes the
// blocked pointer.
void CGameArea::BlockScrollAtWorldEdge(POINT view)
{
    const RECT& r = viewport.viewRect;
    const int32_t maxX = viewport.worldWidth - (r.right - r.left) - 1;
    const int32_t maxY = viewport.worldHeight - (r.bottom - r.top) - 1;
    struct Row {
        bool matches;
        int32_t state;
        int32_t cornerLow;      // qualifies too when the first corner condition holds
        bool cornerLowHolds;
        int32_t cornerHigh;
        bool cornerHighHolds;
        int32_t direction;
    };
    const Row rows[] = {
        {pointerPos.x == 0 && view.x <= 0, 7, 8, view.y <= 0, 6, view.y >= maxY, 6},
        {pointerPos.x == SCREEN_WIDTH - 1 && view.x >= maxX, 3, 2, view.y <= 0, 4, view.y >= maxY, 2},
        {pointerPos.y == 0 && view.y <= 0, 1, 8, view.x <= 0, 2, view.x >= maxX, 0},
        {pointerPos.y == SCREEN_HEIGHT - 1 && view.y >= maxY, 5, 6, view.x <= 0, 4, view.x >= maxX, 4},
    };
    for (const Row& row : rows) {
        if (!row.matches)
            continue;
        if (edgeScrollState == row.state || (row.cornerLowHolds && edgeScrollState == row.cornerLow) ||
            (row.cornerHighHolds && edgeScrollState == row.cornerHigh)) {
            areaobject::SetPointer(PointerBlocked);
            if (CVtxCursor* pCursor = Cursor())
                pCursor->m_nScrollDirection = row.direction;
            edgeScrollState = EdgeBlocked;
        }
        return;
    }
}

// The formation preview and the drag rectangle follow a moving view.
void CGameArea::FollowViewMovement(POINT view, BOOL inView, POINT world)
{
    CVtxGame* pGame = GetGame();
    CSelectionGroup& group = pGame->selectionGroup;
    const POINT moved = {view.x - lastViewPos.x, view.y - lastViewPos.y};
    if (formationDrag) {
        if (std::abs(world.x - formationPoint.x) > 8 || std::abs(world.y - formationPoint.y) > 8) {
            POINT far = world;
            if (!inView) {
                const RECT& r = viewport.viewRect;
                const POINT clamped = {std::clamp<LONG>(pointerPos.x, r.left, r.right - 1),
                                       std::clamp<LONG>(pointerPos.y, r.top, r.bottom - 1)};
                far = viewport.ScreenToWorld(clamped);
            }
            const POINT target = {2 * formationPoint.x - far.x, 2 * formationPoint.y - far.y};
            group.SetFormationDestinations(formationPoint, pGame->formation, target);
            if (pGame->interactionMode == 0)
                pGame->areaPointer = 8;
            if (pGame->interactionMode == 3 && dragRect.left != -1) {
                dragRect.right += moved.x;
                dragRect.bottom += moved.y;
            }
        } else {
            group.ClearFormationDestinations();
            if (pGame->interactionMode == 0)
                pGame->areaPointer = PointerWalk;
        }
    } else if (dragRect.left != -1) {
        dragRect.right += moved.x;
        dragRect.bottom += moved.y;
        if (pGame->interactionMode == 0)
            pGame->areaPointer = 0;
    }
}

// The pointer for an edge scroll under way: the arrow unless the key scroll
// or a blocked edge keeps the pointer as it is; 0 without one.
void CGameArea::ShowScrollPointer(int32_t nWithoutScroll)
{
    if (edgeScrollState == 0)
        areaobject::SetPointer(nWithoutScroll);
    else if ((cursorFlags & 1) == 0 && edgeScrollState != EdgeBlocked)
        areaobject::SetPointer(CVtxCursor::PointerArrow);
}

// Chooses the pointer for what lies under it.
void CGameArea::ChoosePointer(BOOL inView, POINT world)
{
    CVtxGame* pGame = GetGame();
    CGameObjectRegistry& registry = pGame->m_objectRegistry;
    if (pGame->areaPointer != PointerWalk) {
        areaobject::SetPointer(pGame->areaPointer);
        return;
    }
    if (!inView) {
        CGameObject* pObject = nullptr;
        if (registry.GetShareFast(hoverObjectId, &pObject) == CGameObjectRegistry::kDone) {
            pObject->SetCursor(static_cast<int32_t>(hoverTicks));
            registry.ReleaseShareFast(hoverObjectId);
        } else {
            ShowScrollPointer(0);
        }
        return;
    }
    const BOOL explored = IsExploredCell16(world);
    if (hoverObjectId != -1 && explored) {
        CGameObject* pObject = nullptr;
        if (registry.GetShareFast(hoverObjectId, &pObject) == CGameObjectRegistry::kDone) {
            if (hoverTicks >= static_cast<uint32_t>(pGame->m_options.m_tooltips))
                objectTooltipDue = 1;
            pObject->SetCursor(static_cast<int32_t>(hoverTicks));
            registry.ReleaseShareFast(hoverObjectId);
        } else {
            areaobject::SetPointer(0);
        }
        return;
    }
    objectTooltipDue = 0;
    if (pGame->selectionGroup.GetCount() == 0) {
        areaobject::SetPointer(0);
        return;
    }
    if (!explored) {
        ShowScrollPointer(PointerBlocked);
        return;
    }
    const POINT cell = {world.x / SearchCellWidth, world.y / SearchCellHeight};
    uint8_t terrain = 0;
    const BOOL blocked = searchMap.GetCost(cell, walkTerrainTable, &terrain, 0) == Impassable;
    CVtxCursor* pCursor = Cursor();
    switch (pGame->interactionMode) {
    case 0:
        if (!blocked)
            ShowScrollPointer(PointerWalk);
        else if (terrain == EdgeTravelTerrain) {
            areaobject::SetPointer(PointerTravel);
            edgeTravelArmed = 1;
        } else {
            ShowScrollPointer(PointerBlocked);
        }
        break;
    case 1:
    case 2:
        if (pGame->targetKind == 255) {
            if (blocked && pGame->interactionMode == 1) {
                if (pCursor != nullptr)
                    pCursor->SetItemCursor(pGame->m_inputResource.GetString(), 0, -1);
            } else if (!blocked && pGame->interactionMode == 1) {
                areaobject::SetPointer(20);
            } else if (pCursor != nullptr) {
                pCursor->SetItemCursor(pGame->m_inputResource.GetString(), 0, -1);
            }
        } else if (blocked) {
            ShowScrollPointer(PointerBlocked);
        } else {
            areaobject::SetPointer(pGame->targetKind);
            if (pGame->interactionMode == 2 && pCursor != nullptr)
                pCursor->SetDimmed(true);
        }
        break;
    case 3:
        if (blocked)
            ShowScrollPointer(PointerBlocked);
        else
            areaobject::SetPointer(16);
        break;
    default:
        DK_ASSERT(FALSE);
    }
}

// Steps 11 to 13 of the update: the front list, the sorted list with the
// hover test, the back list; each from its last entry, so that the object
// drawn in front wins the hover test. While the party arrives only party
// creatures update.
void CGameArea::UpdateObjects(BOOL hoverTest, POINT world)
{
    CVtxGame* pGame = GetGame();
    CGameObjectRegistry& registry = pGame->m_objectRegistry;
    const BOOL clockRunning = pGame->m_clock.m_running;
    const uint32_t tick = g_pDravek != nullptr ? g_pDravek->m_tickCount.load() : 0;

    auto walk = [&](CPtrList& list, BOOL hover, BOOL partyOnly) {
        for (POSITION pos = list.GetTailPosition(); pos != nullptr;) {
            const int32_t id = ItemToId(list.GetPrev(pos));
            CGameObject* pObject = nullptr;
            if (registry.GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
                continue;
            const BOOL creature = pObject->GetObjectType() == CGameObject::TYPE_CREATURE;
            if (partyOnly && !(creature && pGame->GetCharacterIndex(id) != -1))
                continue;
            if (hover && hoverTest && !hoverFound && pObject->IsOver(world))
                TakeHover(id, pObject, creature);
            UpdateIfDue(registry, id, pObject, clockRunning, tick);
        }
    };
    if (!waitingForParty)
        walk(objectsFront, FALSE, FALSE);
    walk(objectsSorted, TRUE, waitingForParty);
    if (!waitingForParty)
        walk(objectsBack, TRUE, FALSE);
}

// The object under the pointer becomes the hovered one.
void CGameArea::TakeHover(int32_t id, CGameObject* pObject, BOOL creature)
{
    CVtxGame* pGame = GetGame();
    if (id != hoverObjectId) {
        if (pGame->areaPointer == CVtxCursor::PointerTooltip)
            pGame->areaPointer = PointerWalk;
        hoverTicks = 0;
    }
    hoverObjectId = id;
    if (creature && static_cast<CGameSprite*>(pObject)->IsControllable(0))
        hoverTargetId = pObject->GetTargetId();
    hoverFound = 1;
}

// Steps every floating text; a finished one is deleted, and the tooltip the
// interface shows goes with it.
void CGameArea::UpdateFloatingTexts()
{
    for (POSITION pos = floatingTexts.GetTailPosition(); pos != nullptr;) {
        const POSITION here = pos;
        CFloatMessage* pText = floatingTexts.GetPrev(pos);
        pText->Update();
        if (!pText->IsFinished())
            continue;
        floatingTexts.RemoveAt(here);
        delete pText;
        CVtxCursor* pCursor = Cursor();
        if (pCursor != nullptr && pCursor->m_pTooltipOwner != nullptr) {
            pCursor->m_pTooltipOwner->HideTooltip();
            pCursor->m_pTooltipOwner = nullptr;
        }
    }
}

// The area's music: the start after the delay, battle music and its end,
// the resume of an interrupted song and the change of song between day and
// night. The mixer's stored music state is used once and cleared.
void CGameArea::UpdateMusic(BOOL visible)
{
    if (g_pDravek == nullptr || g_pKelvorDravek == nullptr)
        return;
    CAudioMixer& mixer = g_pDravek->m_audioMixer;
    CEngineScreen* pScreen = g_pDravek->GetCurrentScreen();
    if (pScreen == nullptr || pScreen != g_pKelvorDravek->m_pScreenStore)
        StepMusic(visible, pScreen);
    mixer.SetStoredMusicState(-1, 0, 0, 0);
}

void CGameArea::StepMusic(BOOL visible, CEngineScreen* pScreen)
{
    CVtxGame* pGame = GetGame();
    CAudioMixer& mixer = g_pDravek->m_audioMixer;
    const uint32_t t = TimeOfDay(pGame);
    const int16_t timeSong = IsDay(t) || IsDusk(t) ? 0 : 1;
    if (musicDelay > 0)
        --musicDelay;
    if (!musicStarted && musicDelay == 0) {
        musicStarted = 1;
        if (songType == -1)
            mixer.StartSong(-1, 5);
        else
            PlaySong(songType, 5);
        return;
    }
    if (musicDelay > 0)
        return;

    int32_t stored[4] = {-1, 0, 0, 0};
    mixer.GetStoredMusicState(&stored[0], &stored[1], &stored[2], &stored[3]);
    auto resume = [&]() {
        resumeSong = stored[0];
        resumeSection = stored[1];
        resumePosition = stored[2];
    };
    if (battleMusicTicks > 0) {
        if (pGame->m_clock.m_running)
            --battleMusicTicks;
        if (battleMusicTicks > 0 && songType != 3) {
            SaveMusicPosition();
            PlaySong(3, 0x10000 + 500);
        } else if (battleMusicTicks == 0 && songType == 3) {
            if (stored[0] >= 0) {
                resume();
                PlaySong(10, 2);
            } else {
                PlaySong(timeSong, 2);
            }
        }
    }
    auto* pGameScreen = dynamic_cast<CGameScreen*>(pScreen);
    if (visible && mixer.GetCurrentSong() == -1 && (pGameScreen == nullptr || !pGameScreen->KeepsAreaMusic()))
        songType = -1;

    if (GetSongNumber(songType) == mixer.GetCurrentSong() && stored[0] >= 0 && (songType == 0 || songType == 1)) {
        SaveMusicPosition();
        resume();
        PlaySong(10, stored[3]);
    } else if (songType == 10 && mixer.IsMusicSilent()) {
        if (stored[0] >= 0) {
            resume();
            PlaySong(10, stored[3]);
        } else {
            PlaySong(timeSong, 1);
        }
    } else if ((IsDay(t) && songType == 1) || (IsNight(t) && songType == 0)) {
        const int16_t next = IsDay(t) ? 0 : 1;
        SaveMusicPosition();
        g_pKelvorDravek->RemoveMusicPosition(resourceName, GetSongNumber(next));
        PlaySong(-1, 6);
        songType = next;
        musicStarted = 0;
        musicDelay = 600;
    }
}

// The "exit" event of the spawn rules, once the party has left the area.
int32_t CGameArea::RunExitSpawns()
{
    return spawnList != nullptr ? spawnList->RunExitEvent(*this) : 0;
}

// The "enter" event, when the game loads the area into play; a saved game
// that is being loaded brings its creatures along.
int32_t CGameArea::RunEnterSpawns()
{
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pScreenLoad != nullptr &&
        g_pKelvorDravek->m_pScreenLoad->m_loading)
        return 0;
    return spawnList != nullptr ? spawnList->RunEnterEvent(*this) : 0;
}

// Every door of the back and sorted lists is reset as the party leaves;
// answers the number of doors met.
int32_t CGameArea::ResetDoors()
{
    CVtxGame* pGame = GetGame();
    if (pGame == nullptr)
        return 0;
    CGameObjectRegistry& registry = pGame->m_objectRegistry;
    int32_t doors = 0;
    for (CPtrList* pList : {&objectsBack, &objectsSorted})
        for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
            const int32_t id = ItemToId(pList->GetNext(pos));
            CGameObject* pObject = nullptr;
            if (registry.GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
                continue;
            if (pObject->GetObjectType() == CGameObject::TYPE_DOOR) {
                static_cast<CGameDoor*>(pObject)->Reset(0);
                ++doors;
            }
            registry.ReleaseShareFast(id);
        }
    return doors;
}

// Sets the "GLOBAL" variables that the "locals" section names to its values;
// names without such a variable are skipped.
void CGameArea::ApplyLocals()
{
    CIniSection* pSection = iniFile.FindSection("locals");
    if (pSection == nullptr)
        return;
    for (POSITION pos = pSection->GetHeadPosition(); pos != nullptr;) {
        auto* pEntry = static_cast<CIniEntry*>(pSection->GetNext(pos));
        CGameVariable* pVariable = CGameAIBase::FindScriptVariable("GLOBAL", pEntry->m_key, nullptr);
        if (pVariable != nullptr)
            pVariable->m_intValue = std::atoi(pEntry->m_value);
    }
}

// Ends any drag on the area.
void CGameArea::CancelDrag()
{
    ClearHover();
    if (CVtxGame* pGame = GetGame()) {
        pGame->selectionGroup.ClearFormationDestinations();
        pGame->areaPointer = PointerWalk;
    }
    formationDrag = 0;
    dragRect = {-1, -1, -1, -1};
}
