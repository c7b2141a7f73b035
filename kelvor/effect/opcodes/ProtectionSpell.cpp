// Opcode 201: the spell states. Each state may raise a ward value of the
// creature, hand it follow-up effects that grow with the caster's level for
// the state's spell, and attaches a visual of the state's kind. The creature
// clears the kind's ward when that visual ends, and ends the visual when the
// ward is used up, so the two always last as long as each other.
#include "effect/EffectOpcodes.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "util/ByteOrder.h"

#include <cstdlib>

namespace protectionspell {

constexpr uint32_t kStateDead = 0x800;
// A creature this far below 0 hit points is past saving.
constexpr int32_t kHitPointsGone = -10;

constexpr uint8_t kTimedList = 1;
constexpr uint8_t kNoSave = 1;

// The visual's play modes.
constexpr int32_t kPlayHold = 0;
constexpr int32_t kPlayOnce = 1;
constexpr int32_t kPlayRepeated = 2;
constexpr int32_t kPlayPhases = 3;
constexpr int32_t kPlayOnceHidden = 4;

constexpr uint32_t kLuminanceCell = 0x40;
constexpr uint32_t kBlendedCell = 0x2;

// The states param2 chooses.
enum State : int32_t {
    STATE_ABSORB = 0,
    STATE_ARMOUR_AND_SAVES = 1,
    STATE_BLUR = 2,
    STATE_RETURN_HITS = 3,
    STATE_NON_MAGIC_WARD = 4,
    STATE_LOOP = 5,
    STATE_LOOP_UNLESS_ALTERED = 6,
    STATE_SECOND_POOL = 7,
    STATE_GLOBE = 8,
    STATE_FIRE_AURA = 11,
    STATE_PRIEST_ARMOUR = 12,
    STATE_PLAIN_TIMED = 13,
    STATE_FIRE_ABSORB = 14,
    STATE_LESSER_ARMOUR = 15,
    STATE_RETURN_HITS_STRONG = 16,
};

// The second visual of the globe state.
constexpr uint8_t kGlobeOuterKind = 10;

// Ticks in a second, the unit of the follow-up effects' durations.
constexpr uint32_t kTicksPerSecond = 15;
// State 11's glow and resistances start this many ticks after the pulse.
constexpr int32_t kFireAuraDelay = 35;
constexpr uint16_t kTimingDispellable = CGameEffect::TIMING_DISPELLABLE;
constexpr uint16_t kTimingPermanentDispellable = CGameEffect::TIMING_DISPELLABLE | CGameEffect::TIMING_PERMANENT;
// Waits `special` ticks, then runs for its duration.
constexpr uint16_t kTimingDispellableDelayed = CGameEffect::TIMING_DISPELLABLE | CGameEffect::TIMING_DELAYED_DURATION;

// Opcode 0's mode bit that makes the bonus apply against every attack kind.
constexpr int32_t kArmourAllKinds = 0x10;

// The values one application hands its visual.
struct Look {
    uint32_t cellFlags = kLuminanceCell;
    int32_t transparency = 0;
    int32_t playMode = kPlayRepeated;
    int32_t twoLayers = 0;
    uint32_t endTime = 0;
    uint32_t loopTicks = 0;
    int16_t radius = 0;
    uint32_t tint = 0;
};

bool IsGone(CGameSprite* target)
{
    const BYTE* pBase = target->m_baseStats;
    const int32_t nHitPoints =
        platform::ReadLE16s(pBase + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET));
    const uint32_t nState = platform::ReadLE32(pBase + (CGameSprite::OFS_STATE_FLAGS - CGameSprite::BASE_STATS_OFFSET));
    return nHitPoints <= kHitPointsGone || (nState & kStateDead) != 0;
}

// The caster's level for the spell of the given name; the spell is opened
// only for the question.
int32_t LevelFor(CGameSprite& caster, const char* spellName)
{
    CSpell spell;
    spell.SetResRef(CResourceName(spellName), TRUE);
    return caster.GetCasterLevel(&spell);
}

// The record goes to the target as a new effect in its timed list.
void Hand(CGameSprite* target, CGameEffectRecord& record)
{
    const POINT none = {-1, -1};
    if (CGameEffect* pEffect = CGameEffect::CreateEffect(record, none, -1, none))
        target->AddEffect(pEffect, kTimedList, kNoSave);
}

// The five saving throws from the same record, death first.
void HandSaves(CGameSprite* target, CGameEffectRecord& record)
{
    for (uint16_t nOpcode : {CGameEffect::OPCODE_SAVEVSDEATH, CGameEffect::OPCODE_SAVEVSWANDS,
                             CGameEffect::OPCODE_SAVEVSPOLY, CGameEffect::OPCODE_SAVEVSBREATH,
                             CGameEffect::OPCODE_SAVEVSSPELL}) {
        record.opcode = nOpcode;
        Hand(target, record);
    }
}

// The fire resistance and the magical fire resistance from the same record.
void HandFireResistances(CGameSprite* target, CGameEffectRecord& record)
{
    record.opcode = CGameEffect::OPCODE_RESISTFIRE;
    Hand(target, record);
    record.opcode = CGameEffect::OPCODE_RESISTMAGICFIRE;
    Hand(target, record);
}

// A refused second cast: the fizzle plays at the creature with its sound.
void ShowFizzle(CGameSprite* target)
{
    CGameArea* pArea = target->GetArea();
    if (pArea == nullptr)
        return;
    auto* pVisual = new CSpellVisualCell(CResourceName("SE10FIZZ"), 1, kLuminanceCell, 0, 0, kPlayOnce);
    pVisual->PlaceInArea(pArea, target->m_pos, target->m_height, CGameObject::LIST_FRONT, CResourceName("MAGIC01"),
                         3, 0, 1);
}

int16_t RandomPool(int32_t nLevel)
{
    return static_cast<int16_t>(std::rand() % 10 + nLevel + 3);
}

void SetPool(uint16_t& ward, int16_t nValue)
{
    ward = static_cast<uint16_t>(nValue);
}

} // namespace protectionspell

CGameEffect* CGameEffectProtectionSpell::Copy()
{
    return CopyAs<CGameEffectProtectionSpell>();
}

int32_t CGameEffectProtectionSpell::ApplyEffect(CGameSprite* target)
{
    using namespace protectionspell;
    if (firstApply == 0 || target == nullptr) {
        done = 1;
        return 1;
    }
    firstApply = 0;
    if (IsGone(target)) {
        done = 1;
        return 1;
    }
    done = 0;

    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(sourceId, &pObject) != CGameObjectRegistry::kDone)
        return 0;
    // Only a creature has a caster level and a facing to give; any other
    // source is treated as one the registry could not give.
    if (pObject->GetObjectType() != CGameObject::TYPE_CREATURE) {
        g_pObjectRegistry->ReleaseShareFast(sourceId);
        return 0;
    }
    CGameSprite& caster = *static_cast<CGameSprite*>(pObject);

    CGameEffectRecord record;
    InitEffectRecord(record, 0);
    Look look;
    const uint32_t now = GameTime();
    bool bHidden = false;

    switch (param2) {
    case STATE_ABSORB: {
        const int32_t nLevel = LevelFor(caster, "SPWI304");
        SetPool(target->m_wardGroup0, RandomPool(nLevel));
        look.endTime = now + 75 * nLevel;
        break;
    }
    case STATE_ARMOUR_AND_SAVES: {
        const int32_t nLevel = LevelFor(caster, "SPWI111");
        target->m_wardGroup1 = 1;
        record.opcode = CGameEffect::OPCODE_AC;
        record.power = 1;
        record.param1 = 3;
        record.param2 = kArmourAllKinds;
        record.timing = 0;
        record.duration = 25 * nLevel;
        Hand(target, record);
        record.param1 = 1;
        record.param2 = 0;
        HandSaves(target, record);
        look.endTime = now + 375 * nLevel;
        break;
    }
    case STATE_BLUR:
        target->m_wardGroup2 = 1;
        look.cellFlags = kBlendedCell;
        look.transparency = 50;
        look.playMode = kPlayPhases;
        look.loopTicks = static_cast<uint32_t>((10 + std::rand() % 21) * 15);
        look.twoLayers = 1;
        record.opcode = CGameEffect::OPCODE_AC;
        record.power = 2;
        record.param1 = 2;
        record.param2 = 0;
        record.timing = 0;
        record.duration = static_cast<int32_t>(look.loopTicks / kTicksPerSecond);
        Hand(target, record);
        break;
    case STATE_RETURN_HITS:
    case STATE_RETURN_HITS_STRONG: {
        if (target->m_wardGroup3 != 0) {
            ShowFizzle(target);
            done = 1;
            break;
        }
        const bool bStrong = param2 == STATE_RETURN_HITS_STRONG;
        const int32_t nLevel = LevelFor(caster, bStrong ? "SPWI314" : "SPWI209");
        target->m_wardGroup3 = static_cast<uint8_t>(bStrong ? nLevel / 5 : 1);
        record.opcode = CGameEffect::OPCODE_COLORGLOW_PULSE;
        record.power = bStrong ? 3 : 2;
        record.timing = 0;
        record.duration = 5 * nLevel;
        record.param1 = static_cast<int32_t>(bStrong ? 0x615AB400u : 0xFAFF7000u);
        record.param2 = 0x30000C;
        Hand(target, record);
        look.playMode = kPlayOnceHidden;
        look.endTime = now + 75 * nLevel;
        if (bStrong)
            look.tint = 0x615AB4;
        break;
    }
    case STATE_NON_MAGIC_WARD: {
        const int32_t nLevel = LevelFor(caster, "SPWI704");
        target->m_wardGroup4 = 1;
        look.endTime = now + 75 * nLevel + 750;
        break;
    }
    case STATE_LOOP:
        look.playMode = kPlayPhases;
        look.loopTicks = duration - now;
        break;
    case STATE_LOOP_UNLESS_ALTERED:
        if (IsAreaGroupAr0900(&caster) && sourceResource == CResourceName("SPWI504")) {
            done = 1;
            if (g_pKelvorDravek != nullptr)
                g_pKelvorDravek->m_cMessageQueue.AddMessage(
                    new CMessagePlaySound(CResourceName("MAGIC02"), sourceId, targetId), 1);
            break;
        }
        look.playMode = kPlayPhases;
        look.loopTicks = duration - now;
        look.twoLayers = 1;
        break;
    case STATE_SECOND_POOL: {
        const int32_t nLevel = LevelFor(caster, "SPWI102");
        SetPool(target->m_wardGroup7, static_cast<int16_t>(nLevel + 8));
        resource = CResourceName("TRAVEL");
        // Practically for ever: the effects go when the state's visual ends.
        const int32_t nForever = static_cast<int32_t>((0xFFFFFFFFu - now) / kTicksPerSecond);
        record.opcode = CGameEffect::OPCODE_COLORGLOW_SOLID;
        record.power = 1;
        record.param1 = static_cast<int32_t>(0x825A2800u);
        record.param2 = -1;
        record.timing = 0;
        record.duration = nForever;
        Hand(target, record);
        record.opcode = CGameEffect::OPCODE_AC;
        record.param1 = 6;
        record.param2 = kArmourAllKinds;
        Hand(target, record);
        bHidden = true;
        break;
    }
    case STATE_GLOBE: {
        const int32_t nLevel = LevelFor(caster, "SPWI601");
        look.playMode = kPlayHold;
        look.endTime = duration;
        look.radius = static_cast<int16_t>(6 * nLevel);
        auto* pOuter = new CSpellVisualCellOffset(CResourceName("S061GLWB"), kLuminanceCell, 0, kPlayRepeated,
                                                  kGlobeOuterKind, 0);
        pOuter->m_sourceId = sourceId;
        if (look.endTime != 0)
            pOuter->endTime = look.endTime;
        pOuter->SetSparkleColour(look.radius);
        target->AttachVisualEffect(pOuter);
        break;
    }
    case STATE_FIRE_AURA: {
        const int32_t nLevel = LevelFor(caster, "SPPR302");
        record.opcode = CGameEffect::OPCODE_SINGLECOLORPULSEALL;
        record.power = 3;
        record.timing = kTimingPermanentDispellable;
        record.duration = 10 * nLevel + 10;
        record.param1 = 0xFF00;
        record.param2 = 0x400040;
        Hand(target, record);
        record.opcode = CGameEffect::OPCODE_COLORGLOW_PULSE;
        record.timing = kTimingDispellableDelayed;
        record.special = kFireAuraDelay;
        record.param1 = 0x64FA00;
        record.param2 = 0x50005;
        Hand(target, record);
        record.param1 = 50;
        record.param2 = 1;
        HandFireResistances(target, record);
        look.endTime = now + kTicksPerSecond * (10 * nLevel + 10);
        break;
    }
    case STATE_PRIEST_ARMOUR: {
        const int32_t nLevel = LevelFor(caster, "SPPR106");
        record.opcode = CGameEffect::OPCODE_AC;
        record.timing = kTimingDispellable;
        record.duration = 10 * nLevel;
        record.power = 1;
        record.param1 = 2;
        record.param2 = 0;
        Hand(target, record);
        record.param1 = 2;
        record.param2 = 0;
        HandSaves(target, record);
        look.playMode = kPlayHold;
        look.endTime = now + 150 * nLevel;
        break;
    }
    case STATE_PLAIN_TIMED:
        look.endTime = now + 750;
        break;
    case STATE_FIRE_ABSORB: {
        const int32_t nLevel = LevelFor(caster, "SPWI312");
        SetPool(target->m_wardGroup0, RandomPool(nLevel));
        record.opcode = CGameEffect::OPCODE_RESISTFIRE;
        record.power = 3;
        record.param1 = 150;
        record.param2 = 1;
        record.timing = 0;
        record.duration = 5 * nLevel;
        HandFireResistances(target, record);
        look.endTime = now + 75 * nLevel;
        look.tint = 0x5EC2FE;
        break;
    }
    case STATE_LESSER_ARMOUR: {
        const int32_t nLevel = LevelFor(caster, "SPWI119");
        target->m_wardGroup1 = 1;
        const int32_t nSeconds = 25 * nLevel / 2;
        record.opcode = CGameEffect::OPCODE_AC;
        record.power = 1;
        record.param1 = 2;
        record.param2 = kArmourAllKinds;
        record.timing = 0;
        record.duration = nSeconds;
        Hand(target, record);
        record.param1 = 1;
        record.param2 = 0;
        HandSaves(target, record);
        look.endTime = now + kTicksPerSecond * nSeconds;
        look.tint = 0x538D90;
        break;
    }
    default:
        break;
    }

    if (done == 0) {
        auto* pVisual = new CSpellVisualCellOffset(resource, look.cellFlags, look.transparency, look.playMode,
                                                   static_cast<uint8_t>(param2 & 0xFF), look.twoLayers);
        pVisual->m_sourceId = sourceId;
        if (look.endTime != 0)
            pVisual->endTime = look.endTime;
        if (look.loopTicks != 0)
            pVisual->loopTicks = look.loopTicks;
        if (look.tint != 0)
            pVisual->m_pMainCell->m_imageState.SetTintColor(look.tint);
        pVisual->SetFacing(caster.GetDirectionTo(target->m_pos));
        pVisual->SetSparkleColour(look.radius);
        // The second pool's visual only marks how long the state lasts.
        if (bHidden) {
            pVisual->SetVisible(0);
            pVisual->animating = 0;
        }
        target->AttachVisualEffect(pVisual);
        done = 1;
    }

    g_pObjectRegistry->ReleaseShareFast(sourceId);
    return 1;
}
