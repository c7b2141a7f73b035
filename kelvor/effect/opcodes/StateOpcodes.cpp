// The state opcodes: bits of the creature's state word, with what some of
// them add (the charmed creature's side, the blur and invisible displays,
// the sleeper's wake-up, the thawed or unstoned creature's hit point), and
// the placeholder opcodes that only end. The derived word is rebuilt from
// the base word at every evaluation, so a temporary state is set again by
// its effect at each one and is gone once the effect is.
#include "effect/EffectOpcodes.h"

#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayerSession.h"
#include "message/CMessage.h"
#include "util/ByteOrder.h"

namespace stateopcodes {

// State bits.
constexpr uint32_t kStateBerserk = 0x2;
constexpr uint32_t kStatePanic = 0x4;
constexpr uint32_t kStateStunned = 0x8;
constexpr uint32_t kStateAsleep = 0x20;
constexpr uint32_t kStateFrozen = 0x40;
constexpr uint32_t kStateStone = 0x80;
constexpr uint32_t kStateDead = CComputedStats::STATE_DEAD;
constexpr uint32_t kStateSilenced = 0x1000;
constexpr uint32_t kStateCharmed = 0x2000;
constexpr uint32_t kStatePoisoned = 0x4000;
constexpr uint32_t kStateInvisible = 0x2000000;
constexpr uint32_t kStateBlurred = 0x20000000;

// Visual-state kinds of CMessageSetVisualState.
constexpr uint8_t kVisualBlur = 0;
constexpr uint8_t kVisualInvisible = 2;

// Allegiances a charm writes, and the highest allegiance still on the
// party's side.
constexpr uint8_t kAllegianceAlly = 7;
constexpr uint8_t kAllegianceNeutral = 5;
constexpr uint8_t kAllegianceHostile = 255;
constexpr uint8_t kAllegianceHostileAlly = 254;
constexpr uint8_t kAllegianceLastFriendly = 30;

// The poison portrait icon (param2 of opcode 142).
constexpr int32_t kPoisonIcon = 6;

// A panicking creature's morale break: morale never rises above it.
constexpr uint8_t kPanicMoraleBreak = 20;

// What a timed sleep hands its creature.
constexpr uint32_t kTicksPerSecond = 15;
constexpr int32_t kSleepGlowColour = 0x32003200;
constexpr uint32_t kSleepGlowPeriodSeconds = 6;
constexpr int32_t kSleepMarkerFlags = 0x301010;
constexpr const char* kSleepMarker = "I001ZZZZ";
constexpr uint16_t kOpcodeSleepMarker = CGameEffect::OPCODE_SPELL_VISUAL_FLAGS_LAST;
// The lying-down sequence a sleeper shows.
constexpr int16_t kSleepSequence = 8;

// The creature-file flag of creatures that talk through a shared dialogue
// once they are flesh again, and that dialogue.
constexpr uint32_t kFlagSharedDialogue = 0x800;
constexpr const char* kSharedDialogue = "MULTIJ";

constexpr int kColourCount = 7;

uint8_t* BaseField(CGameSprite* target, uint32_t fileOffset)
{
    return target->m_baseStats + (fileOffset - CGameSprite::BASE_STATS_OFFSET);
}

uint32_t BaseState(CGameSprite* target)
{
    return platform::ReadLE32(BaseField(target, CGameSprite::OFS_STATE_FLAGS));
}

void SetBaseBits(CGameSprite* target, uint32_t bits)
{
    platform::WriteLE32(BaseField(target, CGameSprite::OFS_STATE_FLAGS), BaseState(target) | bits);
}

void ClearBaseBits(CGameSprite* target, uint32_t bits)
{
    platform::WriteLE32(BaseField(target, CGameSprite::OFS_STATE_FLAGS), BaseState(target) & ~bits);
}

uint32_t& DerivedState(CGameSprite* target)
{
    return target->GetDerivedStats().m_stateFlags;
}

void SetHitPointsToOne(CGameSprite* target)
{
    platform::WriteLE16(BaseField(target, CGameSprite::OFS_HIT_POINTS), 1);
}

bool IsPermanent(const CGameEffect& effect)
{
    return IsPermanentStatChange(effect) != 0;
}

bool InParty(int32_t id)
{
    CVtxGame* pGame = Game();
    return pGame != nullptr && pGame->GetCharacterIndex(id) != -1;
}

void QueueVisualState(CGameSprite* target, uint8_t kind)
{
    PostGameMessage(new CMessageSetVisualState(kind, 1, target->GetId(), target->GetId()));
}

// The bit in the derived word, and for a permanent effect in the base word
// too, which then ends the effect.
void SetStateBit(CGameEffect& effect, CGameSprite* target, uint32_t bit)
{
    if (IsPermanent(effect)) {
        SetBaseBits(target, bit);
        effect.done = 1;
    }
    DerivedState(target) |= bit;
}

// An effect of the record's opcode from no source, given to the creature's
// timed list without a saving throw.
void HandOver(CGameSprite* target, CGameEffectRecord& record, const POINT& source, int32_t sourceId)
{
    const POINT noPoint = {-1, -1};
    target->AddEffect(CGameEffect::CreateEffect(record, source, sourceId, noPoint), 1, 1);
}

} // namespace stateopcodes

// ---- Opcodes 2, 16 and 40: awaken, haste and slow -----------------------------------

CGameEffect* CGameEffectAwaken::Copy()
{
    return CopyAs<CGameEffectAwaken>();
}

int32_t CGameEffectAwaken::ApplyEffect(CGameSprite* /*target*/)
{
    done = 1;
    return 1;
}

CGameEffect* CGameEffectHaste::Copy()
{
    return CopyAs<CGameEffectHaste>();
}

int32_t CGameEffectHaste::ApplyEffect(CGameSprite* /*target*/)
{
    done = 1;
    return 1;
}

CGameEffect* CGameEffectSlow::Copy()
{
    return CopyAs<CGameEffectSlow>();
}

int32_t CGameEffectSlow::ApplyEffect(CGameSprite* /*target*/)
{
    done = 1;
    return 1;
}

// ---- Opcodes 3 and 4: berserk and calm ---------------------------------------------

CGameEffect* CGameEffectBerserk::Copy()
{
    return CopyAs<CGameEffectBerserk>();
}

int32_t CGameEffectBerserk::ApplyEffect(CGameSprite* target)
{
    if (!stateopcodes::InParty(target->GetId()))
        return 1;
    stateopcodes::SetStateBit(*this, target, stateopcodes::kStateBerserk);
    return 1;
}

CGameEffect* CGameEffectCalm::Copy()
{
    return CopyAs<CGameEffectCalm>();
}

int32_t CGameEffectCalm::ApplyEffect(CGameSprite* target)
{
    stateopcodes::ClearBaseBits(target, stateopcodes::kStateBerserk);
    stateopcodes::DerivedState(target) &= ~stateopcodes::kStateBerserk;
    target->m_equippedEffects.RemoveAllOfOpcode(OPCODE_BERSERK, target->m_equippedEffects.currentPosition, -1);
    target->m_effects.RemoveAllOfOpcode(OPCODE_BERSERK, target->m_effects.currentPosition, -1);
    done = 1;
    return 1;
}

// ---- Opcode 5: charm ------------------------------------------------------------------

CGameEffect* CGameEffectCharm::Copy()
{
    return CopyAs<CGameEffectCharm>();
}

void CGameEffectCharm::OnActivate(CGameSprite* /*target*/)
{
    diceCount = -1;
    diceSides = -1;
}

int32_t CGameEffectCharm::ApplyEffect(CGameSprite* target)
{
    using namespace stateopcodes;
    CAIObjectType own = target->GetAIType();
    CAIObjectType current = target->m_baseTypeAI;
    CAIObjectType kept = target->m_startTypeAI;
    CAIObjectType enemy;

    if (param1 != 0 && param1 != own.m_general)
        return 1;

    uint8_t allegiance = 0;
    int32_t bothInParty = 0;
    if (diceCount != -1) {
        // The side chosen at the first application holds, whatever the
        // charmer has become since.
        allegiance = static_cast<uint8_t>(diceCount & 0xFF);
        bothInParty = diceSides;
        CAIObjectType chosen;
        chosen.m_allegiance = allegiance;
        enemy = chosen.GetEnemySelector();
    } else if (sourceId != -1 && g_pObjectRegistry != nullptr) {
        CGameObject* pSource = nullptr;
        if (g_pObjectRegistry->GetShareFast(sourceId, &pSource) == CGameObjectRegistry::kDone) {
            const CAIObjectType& charmer = pSource->GetAIType();
            if (charmer.m_allegiance > kAllegianceLastFriendly)
                allegiance = kAllegianceHostile;
            enemy = charmer.GetEnemySelector();
            bothInParty = InParty(target->GetId()) && InParty(sourceId) ? 1 : 0;
            g_pObjectRegistry->ReleaseShareFast(sourceId);
        }
    }
    diceCount = allegiance;
    diceSides = bothInParty;

    const bool bPermanent = IsPermanent(*this);
    if (param2 >= 0 && param2 <= 3) {
        if (param2 <= 1) {
            if (allegiance == 0)
                allegiance = kAllegianceAlly;
            else if (allegiance == kAllegianceHostile)
                allegiance = kAllegianceHostileAlly;
        } else if (allegiance == 0) {
            allegiance = kAllegianceNeutral;
        }
        if (bPermanent) {
            kept.m_allegiance = allegiance;
            target->m_startTypeAI = kept;
            done = 1;
        } else if (param2 == 0 || param2 == 2) {
            done = 0;
        } else if (bothInParty == 0 && !InParty(target->GetId())) {
            // Once the charm is over the creature turns on its charmer.
            kept.m_allegiance = enemy.m_allegiance;
            target->m_startTypeAI = kept;
            done = 0;
        }
        own.m_allegiance = allegiance;
        target->SetSelectors(own, FALSE, FALSE);
        current.m_allegiance = allegiance;
        target->m_baseTypeAI = current;
    }

    DerivedState(target) |= kStateCharmed;
    if (bPermanent)
        SetBaseBits(target, kStateCharmed);
    return 1;
}

// ---- Opcode 11: cure poison ---------------------------------------------------------

CGameEffect* CGameEffectCurePoison::Copy()
{
    return CopyAs<CGameEffectCurePoison>();
}

int32_t CGameEffectCurePoison::ApplyEffect(CGameSprite* target)
{
    using namespace stateopcodes;
    CEffectList& equipped = target->m_equippedEffects;
    CEffectList& timed = target->m_effects;
    equipped.RemoveAllOfOpcode(OPCODE_POISON, equipped.currentPosition, -1);
    timed.RemoveAllOfOpcode(OPCODE_POISON, timed.currentPosition, -1);
    target->m_effectTimers.StopAllOfKind(CEffectStep::KIND_POISON);
    equipped.RemoveAllOfOpcode(OPCODE_PORTRAITICON, equipped.currentPosition, kPoisonIcon);
    timed.RemoveAllOfOpcode(OPCODE_PORTRAITICON, timed.currentPosition, kPoisonIcon);
    DerivedState(target) &= ~kStatePoisoned;
    ClearBaseBits(target, kStatePoisoned);
    done = 1;
    return 1;
}

// ---- Opcode 14: defrost -------------------------------------------------------------

CGameEffect* CGameEffectDefrost::Copy()
{
    return CopyAs<CGameEffectDefrost>();
}

int32_t CGameEffectDefrost::ApplyEffect(CGameSprite* target)
{
    using namespace stateopcodes;
    if ((DerivedState(target) & kStateFrozen) != 0) {
        DerivedState(target) &= ~kStateFrozen;
        target->CopyGeneralKind();
        SetHitPointsToOne(target);
    }
    done = 1;
    return 1;
}

// ---- Opcode 20: invisibility --------------------------------------------------------

CGameEffect* CGameEffectInvisible::Copy()
{
    return CopyAs<CGameEffectInvisible>();
}

int32_t CGameEffectInvisible::ApplyEffect(CGameSprite* target)
{
    using namespace stateopcodes;
    if (target->m_invisible == 0 || target->m_visualRefresh != 0)
        QueueVisualState(target, kVisualInvisible);
    switch (param2) {
    case 0:
        if (IsPermanent(*this)) {
            SetBaseBits(target, kStateInvisible);
            done = 1;
            permanentApplied = 1;
        } else {
            DerivedState(target) |= kStateInvisible;
        }
        break;
    case 1:
        // The display alone, for as long as the effect lasts.
        break;
    default:
        done = 1;
        break;
    }
    return 1;
}

// ---- Opcode 24: panic ------------------------------------------------------------------

CGameEffect* CGameEffectPanic::Copy()
{
    return CopyAs<CGameEffectPanic>();
}

int32_t CGameEffectPanic::ApplyEffect(CGameSprite* target)
{
    using namespace stateopcodes;
    target->m_outOfControl = TRUE;
    if (IsPermanent(*this)) {
        *BaseField(target, CGameSprite::OFS_MORALE_BREAK) = kPanicMoraleBreak;
        SetBaseBits(target, kStatePanic);
        permanentApplied = 1;
        done = 1;
    } else {
        target->GetDerivedStats().m_moraleBreak = kPanicMoraleBreak;
        DerivedState(target) |= kStatePanic;
        done = 0;
    }
    return 1;
}

// ---- Opcodes 38 and 45: silence and stun ----------------------------------------------

CGameEffect* CGameEffectSilence::Copy()
{
    return CopyAs<CGameEffectSilence>();
}

int32_t CGameEffectSilence::ApplyEffect(CGameSprite* target)
{
    stateopcodes::SetStateBit(*this, target, stateopcodes::kStateSilenced);
    return 1;
}

CGameEffect* CGameEffectStun::Copy()
{
    return CopyAs<CGameEffectStun>();
}

int32_t CGameEffectStun::ApplyEffect(CGameSprite* target)
{
    stateopcodes::SetStateBit(*this, target, stateopcodes::kStateStunned);
    return 1;
}

// ---- Opcode 39: sleep ----------------------------------------------------------------

CGameEffect* CGameEffectSleep::Copy()
{
    return CopyAs<CGameEffectSleep>();
}

// A permanent sleep never ends by itself, and stays in its list like a
// timed one; only the timed sleep knows when to wake.
int32_t CGameEffectSleep::ApplyEffect(CGameSprite* target)
{
    using namespace stateopcodes;
    if ((BaseState(target) & kStateDead) != 0)
        return 1;
    if (IsPermanent(*this)) {
        SetBaseBits(target, kStateAsleep);
        DerivedState(target) |= kStateAsleep;
        target->GetDerivedStats().m_held = 1;
        return 1;
    }
    DerivedState(target) |= kStateAsleep;
    target->GetDerivedStats().m_held = 1;
    if (firstApply == 0)
        return 1;

    // duration is the end tick by now; the whole seconds still to run.
    const uint32_t seconds = (duration - GameTime()) / kTicksPerSecond;
    firstApply = 0;

    const POINT noPoint = {-1, -1};
    CGameEffectRecord record;
    InitEffectRecord(record, OPCODE_REMOVE_HOLD, 0, 0, TIMING_DELAYED_PERMANENT,
                     static_cast<int32_t>(seconds * kTicksPerSecond));
    HandOver(target, record, noPoint, -1);
    InitEffectRecord(record, OPCODE_COLORGLOW_SOLID, kSleepGlowColour,
                     static_cast<int32_t>(seconds / kSleepGlowPeriodSeconds), TIMING_DURATION,
                     static_cast<int32_t>(seconds));
    HandOver(target, record, noPoint, -1);
    // The marker comes from the creature's own point and this sleep's
    // source; made by the factory so that it is of its opcode's class.
    InitEffectRecord(record, kOpcodeSleepMarker, 0, kSleepMarkerFlags, TIMING_DURATION,
                     static_cast<int32_t>(seconds));
    CResourceName(kSleepMarker).CopyTo(record.resource);
    HandOver(target, record, target->GetPos(), sourceId);

    target->ClearQueuedActions();
    target->m_castInterrupted = 1;
    if (target->m_sequence != kSleepSequence)
        target->SetSequence(kSleepSequence);
    return 1;
}

// ---- Opcode 43: stone to flesh ----------------------------------------------------------

CGameEffect* CGameEffectStoneToFlesh::Copy()
{
    return CopyAs<CGameEffectStoneToFlesh>();
}

int32_t CGameEffectStoneToFlesh::ApplyEffect(CGameSprite* target)
{
    using namespace stateopcodes;
    if (((DerivedState(target) | BaseState(target)) & kStateStone) != 0) {
        if (IsLayerSessionOpen())
            PostGameMessage(new CMessageApplyStateEffect(0, target->GetId(), target->GetId()));
        target->m_colorEffectsChanged = TRUE;
        const uint8_t* colours = BaseField(target, CGameSprite::OFS_COLORS);
        for (int i = 0; i < kColourCount; ++i)
            target->m_animation.SetColorRange(static_cast<uint8_t>(i), colours[i]);
        DerivedState(target) &= ~kStateStone;
        ClearBaseBits(target, kStateStone);
        target->CopyGeneralKind();
        SetHitPointsToOne(target);
        if ((platform::ReadLE32(BaseField(target, CGameSprite::OFS_FLAGS)) & kFlagSharedDialogue) != 0) {
            target->m_dialog = CResourceName(kSharedDialogue);
            PostGameMessage(
                new CMessageSetDialogResource(CResourceName(kSharedDialogue), target->GetId(), target->GetId()));
        }
    }
    done = 1;
    return 1;
}

// ---- Opcode 65: blur ------------------------------------------------------------------

CGameEffect* CGameEffectBlur::Copy()
{
    return CopyAs<CGameEffectBlur>();
}

// The ghost images are asked for again at every evaluation while the
// creature's visuals are being refreshed.
int32_t CGameEffectBlur::ApplyEffect(CGameSprite* target)
{
    using namespace stateopcodes;
    SetStateBit(*this, target, kStateBlurred);
    if (target->m_blurred == 0 || target->m_visualRefresh != 0)
        QueueVisualState(target, kVisualBlur);
    return 1;
}

// ---- Opcode 186: state flags ------------------------------------------------------------

CGameEffect* CGameEffectStateFlags::Copy()
{
    return CopyAs<CGameEffectStateFlags>();
}

int32_t CGameEffectStateFlags::ApplyEffect(CGameSprite* target)
{
    using namespace stateopcodes;
    const uint32_t bits = static_cast<uint32_t>(param2);
    const bool bPermanent = IsPermanent(*this);
    switch (param1) {
    case MODE_SET:
        if (bPermanent)
            SetBaseBits(target, bits);
        DerivedState(target) |= bits;
        done = bPermanent ? 1 : 0;
        break;
    case MODE_CLEAR:
        // A permanent clear leaves the derived word to the next evaluation.
        if (bPermanent)
            ClearBaseBits(target, bits);
        else
            DerivedState(target) &= ~bits;
        done = bPermanent ? 1 : 0;
        break;
    default:
        break;
    }
    return 1;
}

// ---- Opcodes 197 to 200: placeholders --------------------------------------------------

CGameEffect* CGameEffectPlaceholder197::Copy()
{
    return CopyAs<CGameEffectPlaceholder197>();
}

int32_t CGameEffectPlaceholder197::ApplyEffect(CGameSprite* /*target*/)
{
    done = 1;
    return 1;
}

CGameEffect* CGameEffectPlaceholder198::Copy()
{
    return CopyAs<CGameEffectPlaceholder198>();
}

int32_t CGameEffectPlaceholder198::ApplyEffect(CGameSprite* /*target*/)
{
    done = 1;
    return 1;
}

CGameEffect* CGameEffectPlaceholder199::Copy()
{
    return CopyAs<CGameEffectPlaceholder199>();
}

int32_t CGameEffectPlaceholder199::ApplyEffect(CGameSprite* /*target*/)
{
    done = 1;
    return 1;
}

CGameEffect* CGameEffectPlaceholder200::Copy()
{
    return CopyAs<CGameEffectPlaceholder200>();
}

int32_t CGameEffectPlaceholder200::ApplyEffect(CGameSprite* /*target*/)
{
    done = 1;
    return 1;
}
