// The creature across a jump of game time (resting, travel): the schedule,
// timed effects and recovery applied for the hours skipped at once.
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "effect/CGameEffect.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "screen/CGameScreen.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr uint32_t kTicksPerSecond = 15;
// A jump of one game minute or less only runs the script timers down.
constexpr uint32_t kIgnoredJump = 900;
constexpr uint32_t kTicksPerHour = 4500;
// After eight hours away a creature outside the party is back home, healed
// and with its spells ready.
constexpr uint32_t kHomeJump = 36000;
constexpr uint8_t kNeutralMorale = 10;
constexpr uint8_t kSteadyAllegiance = 2;
// The only action that survives a jump.
constexpr int16_t kKeptAction = 96;
// A dead body with this creature flag stays in the area.
constexpr uint32_t kFlagBodyStays = 0x4;
constexpr uint16_t kOpcodeHeal = CGameEffect::OPCODE_HEAL;
constexpr int32_t kHealFully = 0x7FFFFFFF;
constexpr int16_t kSequenceDying = 6;
constexpr int16_t kSequenceLying = 10;
constexpr int16_t kSequenceStanding = 8;

void ReadyAll(CTypedPtrList<CPtrList, CMemorizedSpell*>& spells)
{
    for (POSITION pos = spells.GetHeadPosition(); pos != nullptr;)
        spells.GetNext(pos)->m_flags |= CMemorizedSpell::FLAG_READY;
}

} // namespace

// Morale after a jump of t ticks: one step towards neutral for every
// recovery period (in units of 15 ticks) in half the time; always neutral
// without a recovery time or for allegiance 2.
uint8_t CGameSprite::GetMoraleAfterJump(uint8_t nMorale, uint32_t nRecoveryTime, uint8_t nAllegiance,
                                        uint32_t nTicks)
{
    if (nRecoveryTime == 0 || nAllegiance == kSteadyAllegiance)
        return kNeutralMorale;
    const uint64_t nSteps = (nTicks / 2) / (uint64_t{nRecoveryTime} * kTicksPerSecond);
    if (nMorale > kNeutralMorale)
        return static_cast<uint8_t>(nMorale - std::min<uint64_t>(nSteps, nMorale - kNeutralMorale));
    if (nMorale < kNeutralMorale)
        return static_cast<uint8_t>(nMorale + std::min<uint64_t>(nSteps, kNeutralMorale - nMorale));
    return nMorale;
}

// The area hands the elapsed ticks over as its objects' signed count; a
// jump is never negative, and the count is read unsigned. Answers 0 when
// the creature has left its area (a creature outside the party is then
// deleted: nothing may touch it).
BOOL CGameSprite::SkipTime(int32_t ticks)
{
    const uint32_t nTicks = static_cast<uint32_t>(ticks);
    AdvanceTimers(static_cast<int32_t>(nTicks / kTicksPerSecond));
    if (nTicks <= kIgnoredJump)
        return TRUE;
    CVtxGame* pGame = Game();
    const uint32_t nNow = GameTime();
    if (m_expiryTime < nNow) {
        RemoveFromArea();
        return FALSE;
    }
    RecoverOverJump(nTicks);
    UpdateTimedEffectObjects(static_cast<int32_t>(nTicks));
    m_effectsDirty = TRUE;
    m_hitOverlayTicks = 0;
    uint8_t& nMorale = m_baseStats[OFS_MORALE - BASE_STATS_OFFSET];
    nMorale = GetMoraleAfterJump(nMorale, m_derivedStats.m_moraleRecoveryTime, m_typeAI.m_allegiance, nTicks);
    SettleAfterJump();
    if (IsInterruptible())
        KeepOnlyLastingActions();
    UpdateScheduleForJump();
    if (!IsPartyCreature())
        return ReturnHomeAfterJump(nTicks);
    if (pGame != nullptr && pGame->GetCharacterIndex(m_id) != -1) {
        ProcessStateChanges();
        if (CGameScreen* pScreen = GetActiveGameScreen())
            pScreen->InvalidatePortrait(m_id);
        if (g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive())
            PostGameMessage(new CMessageUpdateCreature(this, m_id, m_id));
    }
    return TRUE;
}

// Intoxication wears off by the table's second value for the creature's
// constitution in every whole hour.
void CGameSprite::RecoverOverJump(uint32_t nTicks)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    int32_t nIncrement = 0;
    int32_t nRecovery = 0;
    int32_t nMaximum = 0;
    pGame->m_ruleTables.GetIntoxicationValues(m_derivedStats.m_constitution, nIncrement, nRecovery, nMaximum);
    uint8_t& nIntoxication = m_baseStats[OFS_INTOXICATION - BASE_STATS_OFFSET];
    const int64_t nLeft = int64_t{nIntoxication} - int64_t{nRecovery} * (nTicks / kTicksPerHour);
    nIntoxication = static_cast<uint8_t>(std::clamp<int64_t>(nLeft, 0, 255));
}

// On the ground, facing where it was turning, standing (or lying, when it
// was dying or down) where the party can see it.
void CGameSprite::SettleAfterJump()
{
    if (m_height < 0) {
        m_height = 0;
        m_tossBounces = 0;
        m_animationRunning = FALSE;
    }
    m_direction = m_desiredDirection;
    m_animation.SetDirection(m_direction);
    if (m_pArea != nullptr && VisibleArea() == m_pArea)
        SetSequence(m_sequence == kSequenceDying || m_sequence == kSequenceLying ? kSequenceLying
                                                                                 : kSequenceStanding);
}

// Drops every action, the path and the search; an action 96, current or
// next, goes back to the head of the queue.
void CGameSprite::KeepOnlyLastingActions()
{
    if (m_curAction.m_id == 0) {
        CScriptAction next;
        SetCurrentAction(GetNextAction(next));
    }
    const CScriptAction current = m_curAction;
    const BOOL bQueued = !m_actionQueue.IsEmpty();
    const CScriptAction first = bQueued ? *m_actionQueue.GetHead() : CScriptAction();
    ClearActions(TRUE);
    ClearPath();
    CancelPathSearch();
    if (current.m_id == kKeptAction)
        InsertAction(current);
    if (bQueued && first.m_id == kKeptAction)
        InsertAction(first);
}

// A creature outside the party: after eight hours it is back home, healed
// and with its spells ready; a dead one is removed after an hour unless its
// body stays. 0 when it was removed (and deleted).
BOOL CGameSprite::ReturnHomeAfterJump(uint32_t nTicks)
{
    if (nTicks > kTicksPerHour && !IsAlive()) {
        if ((platform::ReadLE32(m_baseStats + (OFS_FLAGS - BASE_STATS_OFFSET)) & kFlagBodyStays) != 0)
            return TRUE;
        RemoveFromArea();
        return FALSE;
    }
    if (nTicks <= kHomeJump)
        return TRUE;
    if (m_pos.x != m_homePoint.x || m_pos.y != m_homePoint.y) {
        m_orbitStepsDone = 1.0;
        m_orbitStepCount = 0.0;
        JumpToPoint(m_homePoint.x, m_homePoint.y, TRUE);
        m_visibleCountdown = 0;
        CheckSeenByParty();
    }
    if (m_derivedStats.m_maxHitPoints != GetBaseHitPoints()) {
        CGameEffectRecord record;
        InitEffectRecord(record, kOpcodeHeal, kHealFully, 0, 0, 0);
        CGameEffect* pHeal = CGameEffect::CreateEffect(record, POINT{-1, -1}, m_id, POINT{-1, -1});
        pHeal->targetId = m_id;
        PostGameMessage(new CMessageAddEffect(pHeal, m_id, m_id));
    }
    for (auto& level : m_memorizedPriest)
        ReadyAll(level);
    for (auto& level : m_memorizedMage)
        ReadyAll(level);
    ReadyAll(m_memorizedInnate);
    return TRUE;
}
