// The creature's per-tick AI pass and the small members only it uses. Runs
// on the game tick.
#include "creature/ObjCreature.h"

namespace {

// The moves whose point the destination marker shows, and the waits that
// show the marker of whatever follows them.
bool IsMarkedMove(int16_t nId)
{
    return nId == 23 || nId == 88;
}

bool IsMarkerWait(int16_t nId)
{
    return nId == 83 || nId == 84;
}

constexpr POINT kNoDestination = {-1, -1};

} // namespace

// The marker shows where the creature will end up: the end of a chain of
// queued moves, looking through the waits between them. A move that a
// formation order is about to replace leaves the marker where the formation
// put it.
void CGameSprite::SetDestinationMarker(const CScriptAction& action, POSITION next)
{
    POINT& marker = m_target.m_point;
    const int16_t nId = action.m_id;
    if (IsMarkedMove(nId)) {
        if (next == nullptr) {
            marker = action.m_point;
            return;
        }
        POSITION after = next;
        const CScriptAction* pNext = m_actionQueue.GetNext(after);
        if (IsMarkedMove(pNext->m_id)) {
            SetDestinationMarker(*pNext, after);
            return;
        }
        if (!m_formationPending)
            marker = action.m_point;
        return;
    }
    if (nId == 27) {
        marker = action.m_point;
        return;
    }
    if (IsMarkerWait(nId)) {
        if (next == nullptr) {
            marker = kNoDestination;
            return;
        }
        POSITION after = next;
        const CScriptAction* pNext = m_actionQueue.GetNext(after);
        SetDestinationMarker(*pNext, after);
        return;
    }
    marker = kNoDestination;
}
