// The aimless actions: walking (85) or running (250) to random points, and
// turning to random directions and standing (130). The handler never moves
// the creature itself: each run puts the action back at the head of the queue
// and, in front of it, one short step (a move to a random point, or a pause
// and a turn), so the action runs until something replaces it.
//
// The order of the random draws is part of the behaviour: scripts replayed
// with the same generator state give the same walks.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "area/CGameArea.h"
#include "area/CSearchBitmap.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"

#include <algorithm>
#include <cstdlib>

// Named rather than anonymous: the folder is compiled in unity batches.
namespace randomwalk {

constexpr int16_t kQueued = CGameAIBase::ACTION_DONE;
constexpr int16_t kNoPoint = CGameAIBase::ACTION_ERROR;
constexpr int16_t kInterrupted = 1;

constexpr int32_t kCellWidth = 16;
constexpr int32_t kCellHeight = 12;

// Draws for a passable candidate, and candidates for the radius test.
constexpr int32_t kPassableDraws = 100;
constexpr int32_t kRadiusDraws = 20;
// The wait after a failed search, and the longest pause before a turn.
constexpr int32_t kNoPointWaitSeconds = 255;
constexpr int32_t kPauseSeconds = 10;
constexpr int32_t kFacings = 16;
// The move's short search without retries.
constexpr int32_t kShortSearch = -2;

constexpr POINT kNoPointGiven = {-1, -1};

// Bits 24 to 30 of the behaviour flags: which attributes of the creature's
// own selector another creature must share to pull the walk towards it.
constexpr uint32_t kPullAllegiance = 0x01000000;
constexpr uint32_t kPullGeneral = 0x02000000;
constexpr uint32_t kPullRace = 0x04000000;
constexpr uint32_t kPullClass = 0x08000000;
constexpr uint32_t kPullSpecific = 0x10000000;
constexpr uint32_t kPullGender = 0x20000000;
constexpr uint32_t kPullAlignment = 0x40000000;
constexpr uint32_t kPullAny = 0x7F000000;

// The selector of the creatures that pull: the empty selector with the
// chosen attributes of the creature's own.
CAIObjectType PullSelector(const CAIObjectType& own, uint32_t nFlags)
{
    CAIObjectType selector;
    if ((nFlags & kPullAllegiance) != 0)
        selector.m_allegiance = own.m_allegiance;
    if ((nFlags & kPullGeneral) != 0)
        selector.m_general = own.m_general;
    if ((nFlags & kPullRace) != 0)
        selector.m_race = own.m_race;
    if ((nFlags & kPullClass) != 0)
        selector.m_class = own.GetClass();
    if ((nFlags & kPullSpecific) != 0)
        selector.m_specific = own.m_specific;
    if ((nFlags & kPullGender) != 0)
        selector.m_gender = own.m_gender;
    if ((nFlags & kPullAlignment) != 0)
        selector.m_alignment = own.m_alignment;
    return selector;
}

// One difference limited to half the range, keeping its sign.
int32_t PullTerm(int32_t nDifference, int32_t nRange)
{
    const int32_t nTerm = std::min(std::abs(nDifference), nRange >> 1);
    return nDifference < 0 ? -nTerm : nTerm;
}

// The offset towards the nearest creature in sight that shares the chosen
// attributes; (0, 0) when no bit is set or none is found.
POINT PullTowardsKin(CGameSprite& self, CGameArea& area, int32_t rx, int32_t ry)
{
    const uint32_t nFlags = self.m_behaviourFlags & kPullAny;
    if (nFlags == 0)
        return {0, 0};
    const CAIObjectType selector = PullSelector(self.m_typeAI, nFlags);
    const int32_t nId =
        area.GetNearestObject(self.m_id, selector, self.GetSightRange(), self.m_sightTerrainTable, 1, 0, 0);
    CGameObject* pKin = nullptr;
    if (nId == -1 || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(nId, &pKin) != CGameObjectRegistry::kDone)
        return {0, 0};
    const POINT pull = {PullTerm(pKin->m_pos.x - self.m_pos.x, rx), PullTerm(pKin->m_pos.y - self.m_pos.y, ry)};
    g_pObjectRegistry->ReleaseShareFast(nId);
    return pull;
}

int64_t SquaredDistance(const POINT& a, const POINT& b)
{
    const int64_t dx = a.x - b.x;
    const int64_t dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The point the random offsets are taken from: the creature's own position,
// or its home point once it has strayed. The squared pixel distance is
// compared with the radius itself, not its square, so a creature only a few
// pixels from home already counts as strayed.
POINT DrawCentre(const CGameSprite& self)
{
    if (self.m_wanderRange != 0 && SquaredDistance(self.m_pos, self.m_homePoint) >= self.m_wanderRange)
        return self.m_homePoint;
    return self.m_pos;
}

struct Candidate {
    POINT point;
    int64_t lengthSquared; // of the random offset alone
};

// Up to 100 draws for a candidate on passable ground; the last one is kept
// although blocked when all of them are.
Candidate DrawPassable(CGameSprite& self, CGameArea& area, int32_t rx, int32_t ry, const POINT& pull)
{
    const uint8_t nSize = self.m_animation.GetPersonalSpace();
    Candidate candidate = {{0, 0}, 0};
    for (int32_t nDraws = 0; nDraws < kPassableDraws;) {
        const int32_t ox = GetRandomInRange(rx, 0) - (rx >> 1);
        const int32_t oy = GetRandomInRange(ry, 0) - (ry >> 1);
        candidate.lengthSquared = static_cast<int64_t>(ox) * ox + static_cast<int64_t>(oy) * oy;
        const POINT centre = DrawCentre(self);
        candidate.point = {std::clamp(centre.x + ox + pull.x, 0, std::max(area.viewport.worldWidth - 1, 0)),
                           std::clamp(centre.y + oy + pull.y, 0, std::max(area.viewport.worldHeight - 1, 0))};
        const POINT cell = {candidate.point.x / kCellWidth, candidate.point.y / kCellHeight};
        ++nDraws;
        if (area.searchMap.GetSquareCost(cell, self.m_terrainTable, nSize, nullptr) != CSearchBitmap::Impassable)
            break;
    }
    return candidate;
}

} // namespace randomwalk

// Actions 85, 250 and 130: -1 with a step queued in front of a fresh copy of
// the action, -2 when no point within the radius was found (a long wait is
// queued instead of the move), 1 with an order pending (nothing queued).
int16_t CGameSprite::RandomWalk()
{
    using namespace randomwalk;
    // The turn is drawn first, whether or not it is used.
    const CScriptAction turn(creatureai::kActionFaceDirection, kNoPointGiven, GetRandomInRange(kFacings, 0), -1);
    if (m_orderGiven != 0)
        return kInterrupted;
    InsertAction(CScriptAction(m_curAction.m_id, kNoPointGiven, 0, -1));

    int32_t k = GetRandomInRange(2, 0);
    if (m_curAction.m_id == creatureai::kActionRandomTurn)
        k = 1;

    int32_t rx = 0;
    int32_t ry = 0;
    if (m_pArea != nullptr) {
        const RECT& view = m_pArea->viewport.viewRect;
        rx = view.right - view.left;
        ry = view.bottom - view.top;
    }
    if (m_wanderRange != 0) {
        if (2 * static_cast<int32_t>(m_wanderRange) < rx)
            rx = m_wanderRange;
        if (2 * static_cast<int32_t>(m_wanderRange) < ry)
            ry = m_wanderRange;
    }

    if (k == 1 || m_pArea == nullptr) {
        InsertAction(turn);
        InsertAction(CScriptAction(creatureai::kActionWaitSeconds, kNoPointGiven,
                                   GetRandomInRange(kPauseSeconds, 0) + 1, -1));
        return kQueued;
    }

    CGameArea& area = *m_pArea;
    const POINT pull = PullTowardsKin(*this, area, rx, ry);
    const int64_t nRadiusSquared = static_cast<int64_t>(m_wanderRange) * m_wanderRange;
    const bool bNoHome = m_homePoint.x == -1 && m_homePoint.y == -1;
    Candidate candidate = {{0, 0}, 0};
    int32_t n = 0;
    do {
        candidate = DrawPassable(*this, area, rx, ry, pull);
        if (bNoHome)
            candidate.lengthSquared = -1;
        ++n;
        if (m_wanderRange == 0)
            break;
    } while (candidate.lengthSquared > nRadiusSquared && n < kRadiusDraws);

    // The 20th candidate ends the search untested.
    if (n == kRadiusDraws) {
        InsertAction(CScriptAction(creatureai::kActionWaitSeconds, kNoPointGiven, kNoPointWaitSeconds, -1));
        return kNoPoint;
    }
    InsertAction(CScriptAction(creatureai::kActionMoveToPoint, candidate.point, kShortSearch, -1));
    return kQueued;
}
