// Walking in single file. The leader (action 88) marks itself so that its
// path following hands the path it finds to the selection group's line-up,
// which queues a follow order and a copy of the path on every other member.
// A follower (actions 89 and 255) first walks to the place where the leader
// set off and then treads the leader's own path, cut a little shorter for
// each place further back in the line.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "area/CPathSearch.h"

#include <cstdint>

// Named rather than anonymous: the folder is compiled in unity batches.
namespace linemovement {

constexpr int16_t kDone = CGameAIBase::ACTION_DONE;
constexpr int16_t kFailed = CGameAIBase::ACTION_ERROR;
constexpr int16_t kRunning = 1;

constexpr int32_t kCellWidth = 16;
constexpr int32_t kCellHeight = 12;

// Bit of the follow order's flag word: the follower has reached the start
// and now walks the leader's path.
constexpr uint32_t kOnLeadersPath = 0x10000000;

// A follower farther than 512 pixels from the start gives up the line.
constexpr int64_t kGiveUpDistanceSquared = 0x40000;

int64_t DistanceSquared(const POINT& a, const POINT& b)
{
    const int64_t dx = a.x - b.x;
    const int64_t dy = a.y - b.y;
    return dx * dx + dy * dy;
}

bool SameCell(const POINT& a, const POINT& b)
{
    return a.x / kCellWidth == b.x / kCellWidth && a.y / kCellHeight == b.y / kCellHeight;
}

// Ends the follow order with an ordinary move to the destination.
int16_t MoveStraightTo(CGameSprite& self, const POINT& destination)
{
    self.InsertAction(CScriptAction(creatureai::kActionMoveToPoint90, destination, 0, -1));
    return kDone;
}

}  // namespace linemovement

int16_t CGameSprite::LeadLine()
{
    m_lineupPending = 1;
    m_lineupValue = m_curAction.m_int1;
    InsertAction(CScriptAction(creatureai::kActionMoveToPoint, m_curAction.m_point, 0, -1));
    return linemovement::kDone;
}

// The queued path is taken off the lists on every tick until the follower
// stands at the start; while it is still on its way the path goes back to
// the heads of the lists, so an interruption does not lose it.
int16_t CGameSprite::FollowInLine()
{
    using namespace linemovement;
    CScriptAction& action = m_curAction;
    const POINT start = {action.m_int2, action.m_int3};
    const bool bFirstTick = m_actionTicks == 0;

    if (bFirstTick || (action.m_runFlags & kOnLeadersPath) == 0) {
        // The lists may also have been emptied between ticks (cleared
        // waypoints): there is then nothing left to follow.
        if (m_waypointRecords.IsEmpty() || m_waypointList.IsEmpty())
            return kFailed;
        int32_t* pPath = static_cast<int32_t*>(m_waypointRecords.RemoveHead());
        int16_t nLength = static_cast<int16_t>(reinterpret_cast<intptr_t>(m_waypointList.RemoveHead()));

        if (bFirstTick) {
            uint8_t bExtrapolated = 0;
            POINT destination;
            ShortenPath(destination, pPath, nLength, static_cast<int16_t>(action.m_int1), bExtrapolated);
            action.m_point = destination;
            if (DistanceSquared(m_pos, start) > kGiveUpDistanceSquared ||
                DistanceSquared(m_pos, destination) < DistanceSquared(m_pos, start) || bExtrapolated != 0) {
                delete[] pPath;
                return MoveStraightTo(*this, destination);
            }
        }

        const int16_t nWalk = WalkToPoint(start);
        if (nWalk == kDone) {
            action.m_runFlags |= kOnLeadersPath;
            SetPath(pPath, nLength);
        } else if (nWalk == kFailed) {
            delete[] pPath;
            return MoveStraightTo(*this, action.m_point);
        } else {
            m_waypointRecords.AddHead(pPath);
            m_waypointList.AddHead(reinterpret_cast<void*>(static_cast<intptr_t>(nLength)));
            return kRunning;
        }
    }

    if (SameCell(m_pos, action.m_point))
        return kDone;
    if (m_path == nullptr && m_actionTicks > 0)
        return MoveStraightTo(*this, action.m_point);
    return kRunning;
}
