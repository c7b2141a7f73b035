// The creature in its area: joining and leaving it, the update-due test, the
// schedule that says in which hours it is present, the list moves, and the
// party's sight of it.
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CTimerWorld.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "message/CMessage.h"
#include "object/CGameItemList.h"
#include "projectile/CParticle.h"
#include "script/CScriptAction.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {

// Search-map cells are 16 by 12 pixels; fog cells 32 by 32.
constexpr int32_t kSearchCellWidth = 16;
constexpr int32_t kSearchCellHeight = 12;
constexpr int32_t kFogCellSize = 32;
// The seen check's countdown, and the trigger a party member receives when
// it sees a creature it had not seen for a while.
constexpr int16_t kSeenCountdown = 32;
constexpr int16_t kTriggerSeen = 51;
// A creature on the back list whose footprint still blocks the search map.
constexpr uint32_t kStateKeepsFootprint = 0x1;
// Allegiances above this always get the full update.
constexpr uint8_t kAlwaysFullAllegiance = 199;
// A flying creature's footprint kind: it counts as seen while alive.
constexpr uint8_t kMovementFlying = 2;

BOOL IsSessionActive()
{
    return g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive();
}

BOOL IsInGameParty(int32_t nId)
{
    CVtxGame* pGame = Game();
    return pGame != nullptr && pGame->GetCharacterIndex(nId) != -1;
}

BOOL IsDead(CGameSprite& creature)
{
    return (creature.GetDerivedStats().m_stateFlags & CComputedStats::STATE_DEAD) != 0;
}

BOOL KeepsFootprint(CGameSprite& creature)
{
    return (creature.GetDerivedStats().m_stateFlags & kStateKeepsFootprint) != 0;
}

// The area's creature-id list: the item-list object the area loader places
// (an area built without its loader has none, and keeps no ids; an unloading
// area forgets it before its objects leave).
CGameItemList* CreatureIdList(CGameArea* pArea)
{
    return pArea->markerObject;
}

void AddCreatureId(CGameArea* pArea, int32_t nId)
{
    if (CGameItemList* pList = CreatureIdList(pArea))
        pList->m_ids.push_back(nId);
}

void RemoveCreatureId(CGameArea* pArea, int32_t nId)
{
    CGameItemList* pList = CreatureIdList(pArea);
    if (pList == nullptr)
        return;
    std::list<int32_t>& ids = pList->m_ids;
    const auto found = std::find(ids.begin(), ids.end(), nId);
    if (found != ids.end())
        ids.erase(found);
}

POINT SearchCellOf(const POINT& pos)
{
    return {pos.x / kSearchCellWidth, pos.y / kSearchCellHeight};
}

// The footprint: a square of personal-space cells around the creature's
// search-map cell.
void AddFootprint(CGameSprite& creature)
{
    creature.m_pArea->searchMap.AddObject(SearchCellOf(creature.m_pos), creature.GetAnimation().GetPersonalSpace());
}

void RemoveFootprint(CGameSprite& creature)
{
    creature.m_pArea->searchMap.RemoveObject(SearchCellOf(creature.m_pos),
                                             creature.GetAnimation().GetPersonalSpace());
}

// The message layer is told about arrivals in a session (alone it sends
// nothing, and the record is not built), except while the game is built,
// an area is received or creatures move between areas, and while the layer
// builds a received object itself.
BOOL IsAnnouncementSuppressed(CVtxGame& game)
{
    return game.m_buildingFlag != 0 || game.m_receivingAreaFlag != 0 || game.m_movingFlag != 0 ||
           g_pKelvorDravek->GetMessageLayer()->m_bCreatingRemoteObject != 0;
}

// The view's rectangle in area pixels.
RECT ViewAreaRect(CGameArea* pArea)
{
    return pArea->viewport.GetWorldViewRect();
}

// Takes the creature's footprint and id off the map by the list it stands
// on: a sorted creature and a back-list one that keeps its footprint leave
// both, any other back-list creature only its cell's occupancy. A dead
// creature's id is taken out only where the caller asks (it may already be
// out of the list).
void TakeOffMap(CGameSprite& creature, BOOL bSortedIdEvenIfDead, BOOL bBackIdEvenIfDead)
{
    CGameArea* pArea = creature.GetArea();
    const bool bDead = IsDead(creature);
    switch (creature.m_listType) {
    case CGameObject::LIST_SORTED:
        if (bSortedIdEvenIfDead || !bDead)
            RemoveCreatureId(pArea, creature.GetId());
        RemoveFootprint(creature);
        break;
    case CGameObject::LIST_BACK:
        if (KeepsFootprint(creature)) {
            if (bBackIdEvenIfDead || !bDead)
                RemoveCreatureId(pArea, creature.GetId());
            RemoveFootprint(creature);
        } else {
            pArea->DecrementCellOccupancy(creature.m_pos);
        }
        break;
    case CGameObject::LIST_FRONT:
        break;
    default:
        DK_ASSERT(FALSE);
        break;
    }
}

} // namespace

// ---- Joining and leaving ----

// A creature that already stands in an area (or whose list change is still
// queued) is not placed again by the object base, and nothing else happens.
void CGameSprite::AddToArea(CGameArea* area, const POINT& point, int32_t z, uint8_t listType)
{
    if (m_pArea != nullptr || m_listPosition != nullptr)
        return;
    CGameObject::AddToArea(area, point, z, listType);
    if (m_pArea == nullptr)
        return;
    EnterAreaRecords();
    EnterAreaStep();
}

void CGameSprite::PlaceInArea(CGameArea* pArea, int32_t x, int32_t y, int32_t nHeight, uint8_t nListType,
                              POSITION listPosition, uint8_t nInfravisionCounted)
{
    m_pArea = pArea;
    m_pos = {x, y};
    m_height = nHeight;
    m_listType = nListType;
    m_listPosition = listPosition;
    m_infravisionCounted = nInfravisionCounted;
    if (m_pArea != nullptr)
        EnterAreaRecords();
}

// m_inParty is set only by the party record; a member that joined through
// the party services has it clear, and must neither count as spawned nor be
// deleted when it leaves an area, so the game's party and character slots
// count too.
BOOL CGameSprite::IsPartyCreature()
{
    if (m_inParty)
        return TRUE;
    CVtxGame* pGame = Game();
    return pGame != nullptr && (pGame->GetCharacterIndex(m_id) != -1 || pGame->GetCharacterSlotOfId(m_id) != -1);
}

BOOL CGameSprite::IsPresentBySchedule() const
{
    return m_scheduleActive && m_aiActive && m_renderActive;
}

// What joining keeps in step once the creature stands in m_pArea: the exact
// position, the sight check, the search map and id list, the party's
// counters and the world map, and the message layer's announcement.
void CGameSprite::EnterAreaRecords()
{
    m_exactPos = {static_cast<int32_t>(int64_t{m_pos.x} * 1024), static_cast<int32_t>(int64_t{m_pos.y} * 4096 / 3)};
    m_motionAnchor = m_pos;
    const BOOL bPresent = IsPresentBySchedule();
    if (bPresent)
        CheckSeenByParty();
    switch (m_listType) {
    case LIST_SORTED:
        if (bPresent) {
            if (!IsDead(*this))
                AddCreatureId(m_pArea, m_id);
            AddFootprint(*this);
        }
        break;
    case LIST_BACK:
        if (bPresent)
            m_pArea->IncrementCellOccupancy(m_pos);
        break;
    case LIST_FRONT:
        break;
    default:
        DK_ASSERT(FALSE);
        break;
    }
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    if (IsPartyCreature()) {
        if (pGame->GetCharacterIndex(m_id) != -1) {
            if (IsAlive()) {
                m_lastSightPoint = m_pos;
                m_pArea->visibility.AddViewer(m_pos, m_id, m_sightTerrainTable);
            }
            m_pArea->IncrementPartyCount();
            if (pGame->m_worldMap.MarkAreaVisited(0, m_pArea->resourceName.GetString())) {
                pGame->m_worldMapPosition.m_currentArea = m_pArea->resourceName;
                pGame->m_worldMapPosition.m_currentAreaEntry = -1;
            }
        }
    } else if (m_spawnedFlag == 1) {
        ++m_pArea->spawnedCreatureCount;
    }
    if (!IsSessionActive() || IsAnnouncementSuppressed(*pGame))
        return;
    BYTE* pRecord = nullptr;
    uint32_t nSize = 0;
    BuildAreaAnnouncement(&pRecord, &nSize);
    g_pKelvorDravek->GetMessageLayer()->SendNewObject(m_id, GetObjectType(), pRecord, nSize);
    PostGameMessage(new CMessageUpdateCreature(this, m_id, m_id));
    delete[] pRecord;
}

// Resource name and area name, each behind its length byte, then x and y
// (32 bits each) and the starting allegiance.
void CGameSprite::BuildAreaAnnouncement(BYTE** ppBuffer, uint32_t* pSize)
{
    DK_ASSERT(ppBuffer != nullptr && pSize != nullptr && m_pArea != nullptr);
    const CString sName = m_resRef.GetString();
    const CString sArea = m_pArea->resourceName.GetString();
    const uint32_t nName = static_cast<uint32_t>(sName.GetLength());
    const uint32_t nArea = static_cast<uint32_t>(sArea.GetLength());
    DK_ASSERT(nArea != 0);
    const uint32_t nSize = nName + nArea + 11;
    BYTE* pRecord = new BYTE[nSize];
    BYTE* p = pRecord;
    *p++ = static_cast<BYTE>(nName);
    std::memcpy(p, static_cast<LPCSTR>(sName), nName);
    p += nName;
    *p++ = static_cast<BYTE>(nArea);
    std::memcpy(p, static_cast<LPCSTR>(sArea), nArea);
    p += nArea;
    platform::WriteLE32(p, static_cast<uint32_t>(m_pos.x));
    platform::WriteLE32(p + 4, static_cast<uint32_t>(m_pos.y));
    p[8] = m_startTypeAI.m_allegiance;
    *ppBuffer = pRecord;
    *pSize = nSize;
}

// A creature outside the party is unregistered and deletes itself: the
// caller must not touch it afterwards.
void CGameSprite::RemoveFromArea()
{
    if (m_pArea == nullptr)
        return;
    while (!m_particleClouds.IsEmpty())
        delete m_particleClouds.RemoveHead();
    const BOOL bParty = LeaveAreaRecords();
    if (bParty) {
        const POINT kept = m_pos;
        CGameObject::RemoveFromArea();
        CVtxGame* pGame = Game();
        if (IsSessionActive() && pGame != nullptr && !pGame->m_buildingFlag && !pGame->m_movingFlag)
            PostGameMessage(new CMessageUpdateCreature(this, m_id, m_id));
        m_pos = kept;
        return;
    }
    if (m_spawnedFlag == 1)
        --m_pArea->spawnedCreatureCount;
    CGameObject::RemoveFromArea();
    if (g_pObjectRegistry == nullptr)
        return;
    if (UnregisterForDeletion())
        delete this;
}

// Waits out the holds of the drawing and the path-search threads.
BOOL CGameSprite::UnregisterForDeletion()
{
    return UnregisterWhenReleased(*g_pObjectRegistry, m_id);
}

// The character replacement: the area's list entry and the registry slot
// pass to the new creature, so the creature's own area fields are simply
// cleared. Unlike RemoveFromArea a creature outside the party is neither
// unregistered nor deleted: the caller puts it back when the new creature
// cannot be built, and the registry's replacement deletes it otherwise.
void CGameSprite::LeaveAreaForReplacement()
{
    if (m_pArea == nullptr)
        return;
    if (!LeaveAreaRecords() && m_spawnedFlag == 1)
        --m_pArea->spawnedCreatureCount;
    m_pArea = nullptr;
    m_listPosition = nullptr;
    m_height = 0;
    m_pos = {-1, -1};
}

// What leaving undoes while the creature still stands in m_pArea: the
// search, the infravision count, the party's sight and count, the path,
// the actions, turning, control, and the search map and id list. TRUE for
// a party member.
BOOL CGameSprite::LeaveAreaRecords()
{
    CancelPathSearch();
    if (m_infravisionCounted) {
        m_infravisionCounted = 0;
        --m_pArea->darkCreatureCount;
    }
    CVtxGame* pGame = Game();
    if (pGame != nullptr && pGame->GetCharacterIndex(m_id) != -1) {
        if (IsAlive())
            m_pArea->visibility.RemoveViewer(m_pos, m_id);
        m_pArea->DecrementPartyCount();
    }
    ClearWaypoints();
    ClearPath();
    if (m_clearActionsOnRemove)
        ClearActions(TRUE);
    m_desiredDirection = m_direction;
    if (pGame != nullptr)
        pGame->RemoveControlledCreature(m_id);
    if (IsPresentBySchedule())
        TakeOffMap(*this, FALSE, FALSE);
    return IsPartyCreature();
}

// ---- Update-due test ----

// Due on the ticks whose masked bits equal the id's. Of the due ticks every
// third is a full update; a creature the party might notice gets a full
// update on every due tick (m_reducedPhase 0 is full).
BOOL CGameSprite::IsUpdateDue(BOOL /*clockRunning*/, uint32_t tickCounter)
{
    if ((tickCounter & m_updateMask) != (static_cast<uint32_t>(m_id) & m_updateMask))
        return FALSE;
    m_reducedPhase = static_cast<uint8_t>((m_reducedPhase + 1) % 3);
    if (m_reducedPhase == 0)
        return TRUE;
    CVtxGame* pGame = Game();
    if (m_pArea == nullptr || pGame == nullptr || pGame->GetCharacterIndex(m_id) != -1) {
        m_reducedPhase = 0;
        return TRUE;
    }
    if (pGame->m_gameMode == CVtxGame::kGameModeCutScene && m_scriptsHeld != 0) {
        m_reducedPhase = 0;
        return TRUE;
    }
    if (GetAIType().m_allegiance > kAlwaysFullAllegiance)
        m_reducedPhase = 0;
    else if (IsOnScreen() && (m_visibleCountdown != 0 || IsCellSeenByParty()))
        m_reducedPhase = 0;
    return TRUE;
}

// The current frame's rectangle placed at the foot point (with the area's
// height offset) meets the view; a frame without width tests the position.
BOOL CGameSprite::IsOnScreen()
{
    const RECT view = ViewAreaRect(m_pArea);
    RECT frame = {0, 0, 0, 0};
    POINT centre = {0, 0};
    m_animation.GetCurrentFrameBounds(frame, centre, m_height);
    if (frame.right - frame.left < 1)
        return PtInRect(&view, m_pos);
    const int32_t nOffset = m_pArea->GetHeightOffset(m_pos, m_listType);
    const int32_t nLeft = m_pos.x - centre.x;
    const int32_t nTop = m_pos.y + nOffset - centre.y;
    const RECT placed = {nLeft, nTop, nLeft + (frame.right - frame.left), nTop + (frame.bottom - frame.top)};
    RECT both;
    return IntersectRect(&both, &placed, &view);
}

BOOL CGameSprite::IsCellSeenByParty()
{
    return (m_pArea->visibility.GetCell(m_pos.x / kFogCellSize, m_pos.y / kFogCellSize) & CVisibility::ViewerBits) !=
           0;
}

uint8_t CGameSprite::GetPlacementList()
{
    const BOOL bDead =
        (platform::ReadLE32(m_baseStats + (OFS_STATE_FLAGS - BASE_STATS_OFFSET)) & CComputedStats::STATE_DEAD) != 0;
    return bDead && m_animation.CanMoveToBackList() ? CGameArea::LIST_BACK : CGameArea::LIST_SORTED;
}

// ---- Presence ----

// A party member or a flyer that is alive counts as seen. Any other creature
// is seen when a living party member in its area has a line of sight to it;
// the first to see it after a countdown of 0 is told so (trigger 51).
void CGameSprite::CheckSeenByParty()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    if ((IsInGameParty(m_id) || m_animation.GetMovementKind() == kMovementFlying) && IsAlive()) {
        m_visibleCountdown = kSeenCountdown;
        return;
    }
    if (m_pArea == nullptr)
        return;
    CGameObjectRegistry& registry = pGame->m_objectRegistry;
    for (int16_t nIndex = 0; nIndex < pGame->m_partyCount; ++nIndex) {
        const int32_t nMemberId = pGame->GetCharacterId(nIndex);
        CGameObject* pObject = nullptr;
        if (registry.GetShare(nMemberId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
            CGameObjectRegistry::kDone)
            continue;
        auto* pMember = static_cast<CGameSprite*>(pObject);
        const BOOL bSees = pMember->m_pArea == m_pArea && pMember->IsAlive() &&
                           m_pArea->CheckLOS(m_pos, pMember->m_pos, m_sightTerrainTable, TRUE);
        registry.ReleaseShare(nMemberId, CGameObjectRegistry::kGameThread, INFINITE);
        if (!bSees)
            continue;
        if (m_visibleCountdown == 0)
            PostGameMessage(new CMessageAddTrigger(CScriptTrigger(kTriggerSeen, 0), m_id, nMemberId));
        m_visibleCountdown = kSeenCountdown;
        return;
    }
}

// The hour's bit of m_scheduleHours at the current game time.
BOOL CGameSprite::IsScheduledHour()
{
    const uint32_t nTime = GameTime();
    const uint32_t nHour = (nTime % CTimerWorld::kTicksPerDay) / CTimerWorld::kTicksPerHour;
    return (m_scheduleHours >> nHour) & 1;
}

// While the clock runs: a present creature outside its hours vanishes once
// the party has stopped seeing it; an absent one inside its hours returns
// once nobody watches the spot (the seen check runs one tick in eight,
// staggered by id).
void CGameSprite::UpdateSchedule()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || !pGame->m_clock.m_running || m_pArea == nullptr)
        return;
    const BOOL bHour = IsScheduledHour();
    if (IsPresentBySchedule()) {
        if (!bHour && m_visibleCountdown < 1)
            VanishFromMap(FALSE);
        return;
    }
    if (!bHour || !m_aiActive || !m_renderActive)
        return;
    if (m_visibleCountdown > 0)
        --m_visibleCountdown;
    if ((pGame->m_clock.m_gameTime & 7) == (static_cast<uint32_t>(m_id) & 7))
        CheckSeenByParty();
    if (m_visibleCountdown < 1)
        ReturnToMap(FALSE);
}

// The time jump's schedule step: the same hours, whoever watches.
void CGameSprite::UpdateScheduleForJump()
{
    if (m_pArea == nullptr)
        return;
    const BOOL bHour = IsScheduledHour();
    if (IsPresentBySchedule()) {
        if (!bHour)
            VanishFromMap(TRUE);
    } else if (bHour && m_aiActive && m_renderActive) {
        ReturnToMap(TRUE);
    }
}

// Leaves the map: the id list, the footprint or the cell count by list. The
// per-tick step also drops the path and keeps a dead creature's id out of
// the list; the time jump keeps the path and takes the id out whenever it
// is there.
void CGameSprite::VanishFromMap(BOOL bTimeJump)
{
    m_scheduleActive = FALSE;
    if (!bTimeJump) {
        ClearPath();
        CancelPathSearch();
    }
    TakeOffMap(*this, bTimeJump, TRUE);
}

// Comes back onto the map and settles on a free point where it blocks the
// search map.
void CGameSprite::ReturnToMap(BOOL bTimeJump)
{
    m_scheduleActive = TRUE;
    switch (m_listType) {
    case LIST_SORTED:
        if (bTimeJump || !IsDead(*this))
            AddCreatureId(m_pArea, m_id);
        AddFootprint(*this);
        JumpToPoint(m_pos.x, m_pos.y, TRUE);
        break;
    case LIST_BACK:
        if (KeepsFootprint(*this)) {
            AddFootprint(*this);
            AddCreatureId(m_pArea, m_id);
            JumpToPoint(m_pos.x, m_pos.y, TRUE);
        } else {
            m_pArea->IncrementCellOccupancy(m_pos);
        }
        break;
    case LIST_FRONT:
        break;
    default:
        DK_ASSERT(FALSE);
        break;
    }
}

// A creature laid down: on the back list a dead one gives up its footprint
// for the cell count. A move asked for while the area still holds an
// earlier list change is counted and retried by the action runner.
BOOL CGameSprite::MoveToBackList()
{
    if (!m_animation.CanMoveToBackList()) {
        if (IsDead(*this))
            RemoveCreatureId(m_pArea, m_id);
        return TRUE;
    }
    if (m_listType == LIST_BACK) {
        if (KeepsFootprint(*this)) {
            RemoveCreatureId(m_pArea, m_id);
            RemoveFootprint(*this);
            m_pArea->IncrementCellOccupancy(m_pos);
            m_derivedStats.m_stateFlags &= ~kStateKeepsFootprint;
        }
        return FALSE;
    }
    if (m_listPosition == nullptr) {
        if (m_pendingFrontMoves > 0)
            --m_pendingFrontMoves;
        else
            ++m_pendingBackMoves;
        return FALSE;
    }
    m_pArea->RemoveObject(m_listPosition, m_listType, m_id);
    m_listPosition = nullptr;
    if (IsDead(*this)) {
        RemoveCreatureId(m_pArea, m_id);
        RemoveFootprint(*this);
        m_pArea->IncrementCellOccupancy(m_pos);
    }
    m_listType = LIST_BACK;
    m_pArea->AddObject(m_id, LIST_BACK);
    return TRUE;
}

// A creature raised again onto the sorted list takes its footprint and its
// id back unless it kept them on the back list.
BOOL CGameSprite::MoveToFrontList()
{
    if (!m_animation.CanMoveToBackList()) {
        if (!KeepsFootprint(*this))
            AddCreatureId(m_pArea, m_id);
        return TRUE;
    }
    if (m_listType == LIST_SORTED)
        return FALSE;
    if (m_listPosition == nullptr) {
        if (m_pendingBackMoves > 0)
            --m_pendingBackMoves;
        else
            ++m_pendingFrontMoves;
        return FALSE;
    }
    m_pArea->RemoveObject(m_listPosition, m_listType, m_id);
    m_listPosition = nullptr;
    if (!KeepsFootprint(*this)) {
        AddCreatureId(m_pArea, m_id);
        AddFootprint(*this);
        m_pArea->DecrementCellOccupancy(m_pos);
    }
    m_listType = LIST_SORTED;
    m_pArea->AddObject(m_id, LIST_SORTED);
    return TRUE;
}
