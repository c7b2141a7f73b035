// Putting a creature down at a point without walking, and turning it to a
// direction or towards an object; also the black-out of the area's view.
#include "creature/ObjCreature.h"

#include "area/CGameArea.h"
#include "area/CSearchBitmap.h"
#include "area/CVisibility.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "util/ByteOrder.h"
#include "video/DkVideo.h"

namespace {

constexpr int16_t kJumpDone = -1;
constexpr int16_t kJumpFailed = -2;

constexpr int32_t kJumpCellWidth = 16;
constexpr int32_t kJumpCellHeight = 12;

// Movement kinds: 1 stands on the map only while the state bit says so,
// 2 never stands on it.
constexpr uint8_t kJumpKindBack = 1;
constexpr uint8_t kJumpKindFlying = 2;
constexpr uint32_t kJumpStateOnMap = 0x1;

// Animation ids from 0x4400 to 0x4FFF look for a free cell with the sight
// terrain.
constexpr uint16_t kJumpClassMask = 0xF000;
constexpr uint16_t kJumpSightClass = 0x4000;
constexpr uint16_t kJumpSightFirst = 0x4400;

constexpr int32_t kJumpDirections = 16;

POINT JumpCellOf(const POINT& pixel)
{
    return {pixel.x / kJumpCellWidth, pixel.y / kJumpCellHeight};
}

// Whether the creature's footprint counts on the search map now.
bool JumpStandsOnSearchMap(CGameSprite& creature)
{
    switch (creature.GetAnimation().GetMovementKind()) {
    case kJumpKindFlying:
        return false;
    case kJumpKindBack:
        return creature.IsPresentBySchedule() && (creature.GetDerivedStats().m_stateFlags & kJumpStateOnMap) != 0;
    default:
        return creature.IsPresentBySchedule();
    }
}

const uint8_t* JumpLandingTerrain(CGameSprite& creature)
{
    const uint16_t nAnimation =
        platform::ReadLE16(creature.m_baseStats + (CGameSprite::OFS_ANIMATION_ID - CGameSprite::BASE_STATS_OFFSET));
    if ((nAnimation & kJumpClassMask) == kJumpSightClass && nAnimation >= kJumpSightFirst)
        return creature.m_sightTerrainTable;
    return creature.m_terrainTable;
}

// Other machines learn the creature's new place or facing.
void JumpSendCreatureUpdate(CGameSprite& creature)
{
    PostGameMessage(new CMessageUpdateCreature(&creature, creature.GetId(), creature.GetId()));
}

} // namespace

// Lands on the wanted point itself when its cell is free, else on the
// top-left pixel of the nearest open cell. A coordinate beyond the area's
// size (not one equal to it) searches from 0 on that axis.
int16_t CGameSprite::JumpToPoint(int32_t x, int32_t y, BOOL sendUpdate)
{
    if (m_pArea == nullptr)
        return kJumpFailed;
    const POINT wanted = {x, y};
    const POINT wantedCell = JumpCellOf(wanted);
    POINT start = wanted;
    if (start.x > m_pArea->viewport.worldWidth)
        start.x = 0;
    if (start.y > m_pArea->viewport.worldHeight)
        start.y = 0;
    if (m_path != nullptr)
        PostGameMessage(new CMessageClearPath(GetId(), GetId()));

    CSearchBitmap& map = m_pArea->searchMap;
    const uint8_t nSize = m_animation.GetPersonalSpace();
    const bool bOnMap = JumpStandsOnSearchMap(*this);
    if (bOnMap)
        map.RemoveObject(JumpCellOf(m_pos), nSize);
    const POINT startCell = JumpCellOf(start);
    const POINT found = map.GetNearestOpenSquare(startCell.x, startCell.y, JumpLandingTerrain(*this), nSize, -1);
    if (found.x == wantedCell.x && found.y == wantedCell.y)
        m_pos = wanted;
    else
        m_pos = {found.x * kJumpCellWidth, found.y * kJumpCellHeight};
    m_exactPos = {static_cast<int32_t>(int64_t{m_pos.x} * 1024), static_cast<int32_t>(int64_t{m_pos.y} * 4096 / 3)};
    if (bOnMap)
        map.AddObject(JumpCellOf(m_pos), nSize);

    CVtxGame* pGame = Game();
    if (pGame != nullptr && pGame->GetCharacterIndex(GetId()) != -1) {
        m_pArea->visibility.MoveViewer(m_lastSightPoint, m_pos, GetId(), m_sightTerrainTable);
        m_lastSightPoint = m_pos;
    }
    if (sendUpdate)
        JumpSendCreatureUpdate(*this);
    return kJumpDone;
}

int16_t CGameSprite::JumpToActionPoint()
{
    return JumpToPoint(m_curAction.m_point.x, m_curAction.m_point.y, TRUE);
}

// A negative direction picks one at random and keeps it in the action.
int16_t CGameSprite::FaceDirection()
{
    if (m_curAction.m_int1 < 0)
        m_curAction.m_int1 = GetRandomInRange(kJumpDirections, 0);
    TurnTo(static_cast<int16_t>(m_curAction.m_int1));
    if (m_pos.x != -1 || m_pos.y != -1 || m_pArea != nullptr)
        JumpSendCreatureUpdate(*this);
    return kJumpDone;
}

// The angle to the target (counter-clockwise from straight right, the y
// axis pointing up the screen) becomes a facing: 0 down, 4 left, 8 up,
// 12 right.
int16_t CGameSprite::FaceObject()
{
    CGameObject* pTarget = FindActionTarget();
    if (pTarget == nullptr)
        return kJumpFailed;
    int16_t nResult = kJumpFailed;
    if (pTarget->GetId() != GetId()) {
        const int32_t nAngle = CVisibility::GetAngle(m_pos.x, m_pos.y, pTarget->m_pos.x, pTarget->m_pos.y);
        m_curAction.m_int1 = static_cast<int32_t>(((630 - nAngle) % 360) / 22.5);
        nResult = FaceDirection();
    }
    if (CVtxGame* pGame = Game())
        pGame->m_objectRegistry.ReleaseShareFast(pTarget->GetId());
    return nResult;
}

// Fills the area's view rectangle of the back surface with black, again
// while the surfaces were lost (and restored) or still being drawn.
int16_t CGameSprite::BlackOutAreaView()
{
    CDisplayMode* pMode = CurrentDisplayMode();
    LPDIRECTDRAWSURFACE pBack = pMode != nullptr ? pMode->GetSurface(CMainDisplayMode::SurfaceBack) : nullptr;
    if (pBack == nullptr || m_pArea == nullptr)
        return kJumpDone;
    RECT rView = m_pArea->viewport.viewRect;
    DDBLTFX fx = {};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = 0;
    CSoftwareBlitter& blitter = g_pDravek->m_display.m_softwareBlitter;
    for (int32_t i = 0; i < CDisplayMode::MaxSurfaceRepeats; ++i) {
        const HRESULT hr = blitter.Blt(pBack, &rView, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
        if (hr == DDERR_SURFACELOST)
            pMode->RestoreSurfaces();
        else if (hr != DDERR_WASSTILLDRAWING)
            break;
    }
    return kJumpDone;
}
