// A companion's remarks on the protagonist's standing: now and then, or
// right after the reputation changed, a companion queues one sound-set line
// whose kind follows how far the value has moved from neutral. The world
// screen plays the queued lines.
#include "creature/ObjCreature.h"

#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "util/ByteOrder.h"

namespace creatureremarks {

// The flag-word bit that keeps a creature from remarking.
constexpr uint32_t kFlagNoRemarks = 0x800;
// One remark in this many draws when none is due.
constexpr int32_t kRemarkChance = 40000;
// The spread of the remark's extra delay, in ticks.
constexpr int32_t kDelaySpread = 300;
// The trigger the worst remark raises on the speaker.
constexpr int16_t kTriggerReputationLow = 92;

// The sound-set kind for a reputation value, or 0 for none.
uint8_t RemarkKind(int16_t nValue)
{
    if (nValue <= -300)
        return 6;
    if (nValue <= -160)
        return 5;
    if (nValue <= -80)
        return 4;
    if (nValue >= 80)
        return 3;
    return 0;
}

} // namespace creatureremarks

void CGameSprite::QueueReputationRemark()
{
    using namespace creatureremarks;
    CVtxGame* pGame = Game();
    if (pGame == nullptr || !IsControllable(0) || pGame->GetCharacterId(0) == m_id)
        return;
    if ((platform::ReadLE32(m_baseStats + (OFS_FLAGS - BASE_STATS_OFFSET)) & kFlagNoRemarks) != 0)
        return;
    int32_t r = GetRandomInRange(kRemarkChance, 0);
    if (m_remarkDue != 0)
        r = 0;
    const int32_t nDelay = GetRandomInRange(kDelaySpread, 0);
    if (r != 0)
        return;
    m_remarkDue = 0;
    const uint8_t nKind = RemarkKind(m_reputation);
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (nKind == 0 || pWorld == nullptr)
        return;
    CReactionRecord* pRecord = new CReactionRecord;
    pRecord->m_soundIndex = PickSoundSetIndex(nKind);
    pRecord->m_delay = GetSoundSetEntryLength(pRecord->m_soundIndex) + nDelay;
    pRecord->m_speaker = m_id;
    pRecord->m_played = 0;
    if (nKind == 6)
        pRecord->m_trigger = new CScriptTrigger(kTriggerReputationLow, 0);
    pWorld->m_reactionQueue.AddTail(pRecord);
}
