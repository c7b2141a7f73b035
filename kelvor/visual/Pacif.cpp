// The mass sleep: an unseen area burst standing at its caster that, twenty
// updates after it is fired, sends the sleep to up to eight of the caster's
// enemies around it and hangs a sleep visual over each sleeper. Game tick
// only (registry thread 0).
#include "visual/SpellVisualSequences.h"

#include <cstdint>

#include "area/CGameArea.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "effect/CGameEffect.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "util/ByteOrder.h"
#include "visual/SequenceSupport.h"

namespace masssleep {

constexpr int16_t kRadius = 2160;
// Update decrements before it tests, so a count of 20 lets nineteen updates pass and acts on the
// twentieth.
constexpr int16_t kCountdown = 20;
constexpr uint8_t kGeneralExcluded = 4;
constexpr uint32_t kStateDead = 0x800;
// Bit of the creature's file flag word that keeps it out of the sleep.
constexpr uint32_t kFlagNoSleep = 0x400;
// The test is "at or above", so level 6 still sleeps and level 7 fizzles.
constexpr uint8_t kTooStrongLevel = 7;
constexpr int32_t kMinSleepers = 2;
constexpr int32_t kSleeperSpread = 7;        // 2..8 sleepers
constexpr uint8_t kTargetCreature = 2;
constexpr uint16_t kTimingDispellable = 0x100;
constexpr int32_t kSavesAvoid = 1;
// The value does not fit a positive int32_t, so it is written unsigned and cast to keep the bit
// pattern that the effect parameter carries.
constexpr int32_t kSleepTint = static_cast<int32_t>(0xC8000000u);
constexpr uint8_t kSleepVisualKind = 17;
constexpr int32_t kTicksPerSecond = 15;
constexpr uint8_t kListFront = 2;
constexpr int32_t kFizzleChannel = 3;

uint32_t FileFlags(const CGameSprite& creature)
{
    // The flag word is read from the raw base-stats bytes as little-endian. OFS_FLAGS counts from
    // the start of the sprite's own layout, so the start of the stats block is subtracted to index
    // into m_baseStats.
    return platform::ReadLE32(creature.m_baseStats + (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET));
}

void Fizzle(CGameSprite& creature, CGameArea* area)
{
    // The fizzle stands at the creature that resisted, not at the burst, so the player can see who
    // was too strong.
    auto* pFizzle = new CSpellVisualCell(CResourceName("SE10FIZZ"), 0, 0x40, 0, 0, 1);
    pFizzle->PlaceInArea(area, creature.m_pos, creature.GetPosZ(), kListFront, CResourceName("MAGIC01"),
                         kFizzleChannel, 0, 1);
}

// One of the three sleep effects, all of the same duration.
void AddSleepEffect(CProjectile& carrier, const CSpellVisualPacif& burst, uint16_t opcode, int32_t param1,
                    int32_t param2, int32_t duration)
{
    CGameEffectRecord record;
    InitEffectRecord(record, opcode, param1, param2, kTimingDispellable, duration);
    record.target = kTargetCreature;
    record.power = 1;
    record.saveType = kSavesAvoid;
    // Each call makes its own effect with the caster as source and the burst's position as origin.
    // If none is created, the carrier simply goes without it and the other effects still travel.
    if (CGameEffect* pEffect = CGameEffect::CreateEffect(record, burst.m_pos, burst.m_sourceId, burst.m_pos))
        carrier.AddEffect(pEffect);
}

// Sends the sleep to one creature and hangs the sleep visual over it.
void PutToSleep(CSpellVisualPacif& burst, CGameSprite& creature)
{
    CProjectile* pCarrier = CProjectile::CreateProjectile(1, &creature, 1, nullptr);
    // Level 10 gives 10 * 5 + 40 = 90. The effects take this number as it is, while the visual's
    // end time below needs it in game ticks: 90 * 15 = 1350.
    const int32_t nDuration = burst.sleepLevel * 5 + 40;
    if (pCarrier != nullptr) {
        pCarrier->AddEffectsByTargetMask(burst.m_effectList, 4);
        pCarrier->m_sendHitTriggersFlag = burst.m_sendHitTriggersFlag;
        AddSleepEffect(*pCarrier, burst, CGameEffect::OPCODE_HOLD_CREATURE, 0, 2, nDuration);
        // The glow's second parameter is a sixth of the duration in whole numbers, so 90 gives 15.
        AddSleepEffect(*pCarrier, burst, CGameEffect::OPCODE_COLORGLOW_SOLID, kSleepTint, nDuration / 6, nDuration);
        AddSleepEffect(*pCarrier, burst, CGameEffect::OPCODE_STATE_FLAGS, 1, 1024, nDuration);
    }
    // The visual is attached even when no carrier could be made, which is why the null check on
    // the carrier comes in two parts around it.
    auto* pVisual = new CSpellVisualCellOffset(CResourceName("I001ZZZZ"), 0x40, 0, 2, kSleepVisualKind, 0);
    // The visual names the burst itself as its source, whereas the effects and the carrier name
    // the caster.
    pVisual->m_sourceId = burst.m_id;
    pVisual->endTime = GameTime() + static_cast<uint32_t>(nDuration * kTicksPerSecond);
    creature.AttachVisualEffect(pVisual);
    if (pCarrier == nullptr)
        return;
    // The carrier gets the burst's own selectors before it is fired, so both judge targets by the
    // same rule.
    pCarrier->SetIncludeSelector(burst.m_includeSelector);
    pCarrier->SetExcludeSelector(burst.m_excludeSelector);
    pCarrier->Fire(burst.m_pArea, burst.m_sourceId, creature.GetId(), creature.m_pos.x, creature.m_pos.y,
                   creature.GetPosZ(), 0);
}

} // namespace masssleep

CSpellVisualPacif::CSpellVisualPacif(int16_t level) : CProjectileCellGroup(CResourceName("TRAVEL"))
{
    SetVisible(0);
    m_burstsLeft = 0;
    m_burstDelay = 0;
    m_triggerOnly = 1;
    m_burstRadius = masssleep::kRadius;
    m_countdown = masssleep::kCountdown;
    m_matchUntypedFlag = 0;
    sleepLevel = level;
}

// Works out whom the burst may hit before handing over to the group's Fire. If the caster can't be
// found the object deletes itself, so a caller must not touch it after that false result.
bool CSpellVisualPacif::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t /*height*/, int16_t extra)
{
    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(sourceId, &pSource) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    // The enemy selector is taken from the caster now, while its share is held, and kept as a
    // member. Update therefore does not need the caster to exist twenty updates later.
    m_includeSelector = pSource->GetAIType().GetEnemySelector();
    m_excludeSelector = CAIObjectType(0, masssleep::kGeneralExcluded);
    g_pObjectRegistry->ReleaseShareFast(sourceId);
    return CProjectileCellGroup::Fire(area, sourceId, targetId, x, y, 0, extra);
}

void CSpellVisualPacif::Update()
{
    using namespace masssleep;
    if (--m_countdown > 0)
        return;
    // The remainder is 0 to 6, so the limit is 2 to 8. A draw of 9 leaves 2 and allows 4 sleepers.
    const int32_t nLimit = kMinSleepers + crt::rand() % kSleeperSpread;
    int32_t nSleepers = 0;
    CPtrList ids;
    // The search uses the empty type, so the enemy test is left to the loop below, which applies
    // both selectors to each creature.
    if (m_pArea != nullptr)
        m_pArea->GetAllInRange(m_pos, CAIObjectType::EMPTY, m_burstRadius, m_terrainTable, ids, FALSE, TRUE);
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr && nSleepers < nLimit;) {
        const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        CGameObject* pObject = nullptr;
        // No share was gained here, so the loop moves on without the release at its end.
        if (g_pObjectRegistry->GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE) {
            auto& creature = *static_cast<CGameSprite*>(pObject);
            const CAIObjectType& selector = creature.GetAIType();
            if ((creature.GetDerivedStats().m_stateFlags & kStateDead) == 0 &&
                (FileFlags(creature) & kFlagNoSleep) == 0 &&
                selector.MatchSelector(m_includeSelector, m_matchUntypedFlag, !m_matchUntypedFlag) &&
                !selector.MatchSelector(m_excludeSelector, m_matchUntypedFlag, !m_matchUntypedFlag)) {
                uint8_t nFirst = 0;
                uint8_t nSecond = 0;
                selector.GetClassPair(nFirst, nSecond);
                // The level compared is the one for the first class of the pair. A creature that
                // fizzles does not use up a sleeper's place, so the loop goes on looking for
                // others.
                if (creature.GetDerivedStats().GetClassLevel(selector.m_class, nFirst) >= kTooStrongLevel) {
                    Fizzle(creature, m_pArea);
                } else {
                    PutToSleep(*this, creature);
                    ++nSleepers;
                }
            }
        }
        // Reached by everything whose share was taken, whether it slept, fizzled or was passed
        // over. A new early exit above would have to release the share as well.
        g_pObjectRegistry->ReleaseShareFast(nId);
    }
    if (nSleepers > 0)
        PlaySound(CResourceName("PACIF05"), 0, 1);
    // The burst acts once and removes itself even if it found nobody.
    RemoveAndDelete();
}
