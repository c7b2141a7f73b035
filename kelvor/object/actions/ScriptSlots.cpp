// Actions that change how a scriptable object goes on running: a compiled
// script loaded into a script level (its own or another object's), a
// script timer started or renewed, and the waits, the only actions here
// that last several turns. A wait keeps its remaining ticks in I1 of its own
// action; the object's action tick count tells its first turn.
#include "object/CGameAIBase.h"

#include <algorithm>
#include <limits>

#include "area/CGameArea.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "object/actions/ActionFamilies.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "script/CCompiledScript.h"

namespace {

constexpr int16_t kActionStartTimer = 61;
constexpr int16_t kActionWaitSeconds = 63;
constexpr int32_t kTicksPerSecond = 15;

// A 64-bit value brought into the 32-bit range, saturating at its ends.
int32_t Saturate(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// A whole number between the smaller and the larger of a and b, both
// included. The span is counted in 64 bits: two far-apart 32-bit values
// would overflow it.
int32_t DrawBetween(int32_t a, int32_t b)
{
    const int64_t nLow = std::min(a, b);
    const int64_t nHigh = std::max(a, b);
    const int64_t nSpan = std::min<int64_t>(nHigh - nLow + 1, std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(GetRandomInRange(static_cast<int32_t>(nSpan), 0) + nLow);
}

// While the game is paused a wait does not count: it hands its time to the
// area's wait countdown and ends. An object in no area has no countdown to
// set.
int16_t EndWaitWhilePaused(CGameArea* area, int32_t seconds)
{
    if (area != nullptr)
        area->fadeHoldTicks = static_cast<uint32_t>(seconds) * kTicksPerSecond;
    return CGameAIBase::ACTION_DONE;
}

} // namespace

// ---- Script levels ----------------------------------------------------------

// An empty or missing resource gives an empty script; the level is checked
// by SetScript.
int16_t CGameAIBase::LoadScriptLevel()
{
    SetScript(static_cast<int16_t>(m_curAction.m_int1), new CCompiledScript(CResourceName(m_curAction.m_string1)));
    return ACTION_DONE;
}

// The target is changed under an exclusive hold of the game tick.
int16_t CGameAIBase::LoadScriptLevelOf(CGameObject* target)
{
    if (target == this)
        return LoadScriptLevel();
    if (target == nullptr || g_pObjectRegistry == nullptr)
        return ACTION_ERROR;
    const int32_t nId = target->GetId();
    CGameObject* pHeld = nullptr;
    if (g_pObjectRegistry->GetDenyWait(nId, CGameObjectRegistry::kGameThread, &pHeld, INFINITE) !=
        CGameObjectRegistry::kDone)
        return ACTION_ERROR;
    // Only scriptable kinds (odd type codes) have script levels.
    if ((pHeld->GetObjectType() & 1) != 0)
        static_cast<CGameAIBase*>(pHeld)->SetScript(static_cast<int16_t>(m_curAction.m_int1),
                                                    new CCompiledScript(CResourceName(m_curAction.m_string1)));
    g_pObjectRegistry->ReleaseDeny(nId, CGameObjectRegistry::kGameThread);
    return ACTION_DONE;
}

// ---- Timers -----------------------------------------------------------------

// Timers are known by the low 8 bits of I1; a running one is renewed.
int16_t CGameAIBase::StartScriptTimer()
{
    const uint8_t nTimerId = static_cast<uint8_t>(m_curAction.m_int1);
    for (POSITION pos = m_timers.GetHeadPosition(); pos != nullptr;) {
        CScriptTimer* pTimer = m_timers.GetNext(pos);
        if (pTimer->m_timerId == nTimerId) {
            pTimer->m_secondsLeft = m_curAction.m_int2;
            return ACTION_DONE;
        }
    }
    CScriptTimer* pTimer = new CScriptTimer;
    pTimer->m_secondsLeft = m_curAction.m_int2;
    pTimer->m_timerId = nTimerId;
    m_timers.AddTail(pTimer);
    return ACTION_DONE;
}

// ---- Waits ------------------------------------------------------------------

// Counts I1 down by one tick a turn; may be interrupted. The counts
// saturate at the ends of the 32-bit range, so that a huge or very negative
// I1 neither wraps round nor overflows.
int16_t CGameAIBase::WaitSeconds()
{
    if (IsWorldPaused())
        return EndWaitWhilePaused(m_pArea, m_curAction.m_int1);
    int64_t nTicks = m_curAction.m_int1;
    if (m_actionTicks == 0)
        nTicks *= kTicksPerSecond;
    m_curAction.m_int1 = Saturate(nTicks - 1);
    return m_curAction.m_int1 > 0 ? ACTION_INTERRUPTABLE : ACTION_DONE;
}

int16_t CGameAIBase::WaitTicks()
{
    if (IsWorldPaused())
        return EndWaitWhilePaused(m_pArea, m_curAction.m_int1);
    m_curAction.m_int1 = Saturate(static_cast<int64_t>(m_curAction.m_int1) - 1);
    return m_curAction.m_int1 > 0 ? ACTION_INTERRUPTABLE : ACTION_DONE;
}

// ---- The dispatch's random draws ----------------------------------------------

// Id 219: seconds drawn between I1 and I2, then a plain wait from now on.
int16_t RunRandomWait(CGameAIBase& self, CGameObject* /*target*/)
{
    CScriptAction& action = self.m_curAction;
    action.m_id = kActionWaitSeconds;
    action.m_int1 = DrawBetween(action.m_int1, action.m_int2);
    return self.WaitSeconds();
}

// Id 220: a time drawn between I2 and I3, then a plain timer start.
int16_t RunRandomTimer(CGameAIBase& self, CGameObject* /*target*/)
{
    CScriptAction& action = self.m_curAction;
    action.m_id = kActionStartTimer;
    action.m_int2 = DrawBetween(action.m_int2, action.m_int3);
    return self.StartScriptTimer();
}
