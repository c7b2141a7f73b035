// The creature's morale: its recovery over time and the breaks that make it
// panic or flee; and fatigue, which grows with the hours since the last rest.
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "effect/CGameEffect.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr uint8_t kMaxMorale = 20;
constexpr uint8_t kNeutralMorale = 10;
constexpr uint8_t kSteadyAllegiance = 2;
constexpr uint32_t kTicksPerRecoveryUnit = 15;
// One fatigue point for every four game hours (18000 ticks) since the rest
// time.
constexpr uint32_t kTicksPerFatiguePoint = 18000;
constexpr uint16_t kOpcodeFatigue = CGameEffect::OPCODE_FATIGUE;
constexpr uintptr_t kFatigueIcon = 39;
// From this many fatigue points on the creature says it is tired.
constexpr uint32_t kTiredPoints = 7;
constexpr uint8_t kSoundTired = 8;

} // namespace

BOOL CGameSprite::IsInterruptible()
{
    CVtxGame* pGame = Game();
    if (pGame != nullptr && pGame->cutSceneMode != 0)
        return FALSE;
    return (m_curAction.GetInt3() & 1) == 0;
}

// Morale drifts one step towards neutral in every recovery period of AI
// updates; the nerve holds while morale is above the break point (and
// always for allegiance 2 or while the creature may not be interrupted).
BOOL CGameSprite::UpdateMorale()
{
    uint8_t& nMorale = m_baseStats[OFS_MORALE - BASE_STATS_OFFSET];
    nMorale = std::min(nMorale, kMaxMorale);
    if (m_typeAI.m_allegiance == kSteadyAllegiance)
        return TRUE;
    const uint64_t nPeriod = uint64_t{m_derivedStats.m_moraleRecoveryTime} * kTicksPerRecoveryUnit;
    if (nPeriod == 0)
        nMorale = kNeutralMorale;
    else if (m_aiUpdateCounter % nPeriod == 0 && nMorale != kNeutralMorale)
        nMorale = static_cast<uint8_t>(nMorale > kNeutralMorale ? nMorale - 1 : nMorale + 1);
    if (!IsInterruptible())
        return TRUE;
    return nMorale > m_derivedStats.m_moraleBreak ? TRUE : FALSE;
}

// Fatigue follows the whole fatigue points since the rest time: more points
// than the creature has give it a fatigue effect and the table's luck
// change; fewer move the rest time back to match.
void CGameSprite::UpdateFatigue()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    const uint32_t nNow = pGame->m_clock.m_gameTime;
    if (nNow < m_restTime)
        m_restTime = nNow;
    const uint32_t nPoints = (nNow - m_restTime) / kTicksPerFatiguePoint;
    const uint32_t nFatigue = m_baseStats[OFS_FATIGUE - BASE_STATS_OFFSET];
    if (nPoints > nFatigue) {
        CGameEffectRecord record;
        InitEffectRecord(record, kOpcodeFatigue, static_cast<int32_t>(nPoints), 1, CGameEffect::TIMING_PERMANENT, 0);
        CGameEffect* pEffect = CGameEffect::CreateEffect(record, m_pos, m_id, m_pos);
        if (pEffect != nullptr)
            PostGameMessage(new CMessageAddEffect(pEffect, m_id, m_id));
        const int32_t nRow = static_cast<int32_t>(std::min<uint32_t>(nPoints, std::numeric_limits<int32_t>::max()));
        const int32_t nLuck = pGame->m_ruleTables.FATIGMOD.GetAtInt(0, nRow);
        m_derivedStats.m_luck = static_cast<int8_t>(m_derivedStats.m_luck + nLuck);
        if (nLuck != 0 && m_portraitIcons.Find(reinterpret_cast<void*>(kFatigueIcon)) == nullptr)
            m_portraitIcons.AddTail(reinterpret_cast<void*>(kFatigueIcon));
        if (nPoints >= kTiredPoints)
            SayTired();
    } else if (nPoints < nFatigue) {
        // Early in a game the rest time cannot go back that far: it stops
        // at time 0.
        const uint32_t nBack = nFatigue * kTicksPerFatiguePoint;
        m_restTime = nNow > nBack ? nNow - nBack : 0;
        if (nFatigue >= kTiredPoints)
            SayTired();
    }
}

// The tired line goes through the message queue like any sound-set entry a
// rule asks for.
void CGameSprite::SayTired()
{
    PostGameMessage(new CMessagePlaySoundSetEntry(kSoundTired, 1, 1, -1, m_id, m_id));
}
