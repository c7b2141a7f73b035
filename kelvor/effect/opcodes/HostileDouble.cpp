// Opcode 209 and its step: a hostile double of the target steps out of it,
// stalks it and strikes it every few seconds, then returns into it and
// vanishes. Game tick only. The double is a plain creature in the area that
// carries the character flag, so area saves never write it; the step is not
// saved either, and its destructor sends the double away.
#include "effect/EffectOpcodes.h"

#include "animation/ObjAnimation.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "util/ByteOrder.h"

namespace hostiledouble {

constexpr uint16_t kCreatureResourceType = 1009;
constexpr uint32_t kStateDead = 0x800;
constexpr int16_t kDyingHitPoints = -10;
constexpr uint16_t kPlainAnimation = 0xE041;
constexpr uint16_t kVariantOffset = 0x8000;
constexpr int32_t kCellWidth = 16;
constexpr int32_t kCellHeight = 12;
constexpr int16_t kFacings = 16;
constexpr int16_t kSpinStep = 2;
constexpr uint8_t kTimedList = 1;
constexpr uint8_t kNoSave = 1;
constexpr int16_t kActionPlaySequence = 218;
constexpr int16_t kActionApproach = 254;
constexpr int16_t kSequenceStand = 0;
constexpr int16_t kSequenceEmerge = 4;
constexpr int16_t kSequenceWander = 8;
// Stalking time bought by each level of the source: a level 10 caster gives 10 * 75 = 750 ticks,
// to which Init adds EMERGE_CALLS.
constexpr int32_t kStalkTicksPerLevel = 75;
constexpr int32_t kMoveScaleFactor = 8;
constexpr int32_t kDegrees = 360;
constexpr uint8_t kEveryone = 255;
constexpr int32_t kFizzleChannel = 3;
const char* const kBaseCreature = "CHARBASE";
const char* const kFizzleCell = "SE10FIZZ";
const char* const kFizzleSound = "MAGIC01";
const char* const kSmokeCell = "S113SMOK";
const char* const kSmokeSound = "MOP902";

// The strike: 4d6+6 of plain damage, counted in ticks.
constexpr int32_t kStrikeBonus = 6;
constexpr int32_t kStrikeDamageKind = 0x00100000;
constexpr uint8_t kStrikePower = 10;
constexpr int32_t kStrikeDice = 4;
constexpr int32_t kStrikeSides = 6;
constexpr int32_t kStrikeDuration = 1;

// The glows: a brief green on the holder, a pulse and a blur on the double.
constexpr int32_t kHolderGlowSeconds = 3;
constexpr int32_t kHolderGlowColour = 0x0AFF0A00;
constexpr int32_t kDoublePulse = 0x00300018;

uint8_t* BaseField(CGameSprite* creature, uint32_t fileOffset)
{
    // Offsets are those of the creature file, while m_baseStats starts at BASE_STATS_OFFSET within
    // it. An offset below that start would point in front of the array.
    return creature->m_baseStats + (fileOffset - CGameSprite::BASE_STATS_OFFSET);
}

bool IsDead(CGameSprite* creature)
{
    return (platform::ReadLE32(BaseField(creature, CGameSprite::OFS_STATE_FLAGS)) & kStateDead) != 0;
}

bool IsDying(CGameSprite* creature)
{
    // The field is read unsigned, so the cast must come before the comparison: a stored 0xFFF6 is
    // -10 and counts as dying, 0xFFF7 is -9 and does not.
    return static_cast<int16_t>(platform::ReadLE16(BaseField(creature, CGameSprite::OFS_HIT_POINTS))) <=
           kDyingHitPoints;
}

uint16_t AnimationId(CGameSprite* creature)
{
    CGameAnimationType* pType = creature->m_animation.GetAnimationType();
    // A creature without an animation type yields 0, which BuildDouble then passes on as the
    // wanted id.
    return pType != nullptr ? pType->m_animationId : 0;
}

POINT Cell(const POINT& point)
{
    // Whole cells of 16 by 12, the remainder dropped: the point (100, 50) lies in cell (6, 4).
    return POINT{point.x / kCellWidth, point.y / kCellHeight};
}

// Left squared, so the reach it is compared with has to be squared too. Points at (100, 50) and
// (160, 50) are in columns 6 and 10 of one row, which gives 16; two creatures in the same cell are
// at 0.
int32_t SquaredCellDistance(CGameSprite* a, CGameSprite* b)
{
    const POINT ca = Cell(a->m_pos);
    const POINT cb = Cell(b->m_pos);
    const int32_t dx = ca.x - cb.x;
    const int32_t dy = ca.y - cb.y;
    return dx * dx + dy * dy;
}

void Spin(CGameSprite* creature)
{
    // Two of sixteen facings is an eighth of a turn, so eight calls make a full circle. The
    // remainder wraps the facing: 15 goes to 1.
    creature->TurnTo(static_cast<int16_t>((creature->m_direction + kSpinStep) % kFacings));
}

// The smoke the double appears and vanishes in, following the creature.
void Smoke(CGameSprite* at)
{
    // A creature outside any area gets no smoke, since Fire needs the area to put the cell in.
    if (at->GetArea() == nullptr)
        return;
    auto* pSmoke = new CSpellVisualCell(CResourceName(kSmokeCell), 0, 0x40, 0, 0, 1);
    pSmoke->followTarget = 1;
    pSmoke->SetFireSound(CResourceName(kSmokeSound));
    const int32_t nId = at->GetId();
    pSmoke->Fire(at->GetArea(), nId, nId, at->m_pos.x, at->m_pos.y, at->GetPosZ(), CGameObject::LIST_FRONT);
}

void Fizzle(CGameSprite* target)
{
    auto* pFizzle = new CSpellVisualCell(CResourceName(kFizzleCell), 0, 0x40, 0, 0, 1);
    pFizzle->PlaceInArea(target->GetArea(), target->m_pos, target->GetPosZ(), CGameObject::LIST_FRONT,
                         CResourceName(kFizzleSound), kFizzleChannel, 0, 1);
}

// The level of the step's source, 0 when it cannot be had.
uint8_t SourceLevel(int32_t sourceId)
{
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(sourceId, &pObject) != CGameObjectRegistry::kDone)
        return 0;
    uint8_t nLevel = 0;
    // An object that is no creature leaves the level at 0, but its share was granted and must
    // still be released below.
    if (auto* pSource = dynamic_cast<CGameSprite*>(pObject))
        nLevel = pSource->GetDerivedStats().GetAverageLevel(pSource->GetAIType().GetClass());
    g_pObjectRegistry->ReleaseShareFast(sourceId);
    return nLevel;
}

// A new creature of the base resource wearing the holder's animation and
// colours; null when it cannot be built. The new type is made before the
// old one goes, so a failed make leaves the double a type to draw.
CGameSprite* BuildDouble(CGameSprite* holder)
{
    const CResourceName name(kBaseCreature);
    CCreatureResourceHolder resource(name);
    const BYTE* pData = resource.Demand();
    CGameSprite* pDouble = nullptr;
    if (pData != nullptr)
        pDouble = CGameSprite::Create(pData, resource.GetDataSize());
    // Create reads from the demanded data, so the release waits until after it, yet stands before
    // the null check so that the failing path releases too.
    resource.Release();
    if (pDouble == nullptr)
        return nullptr;
    pDouble->SetResourceName(name);

    uint16_t nId = AnimationId(holder);
    // A recolourable animation is swapped for the id 0x8000 lower, in 16 bits: 0xE210 becomes
    // 0x6210. The result is used both to make the type and for the id in the double's base record.
    if (holder->m_animation.GetAnimationType() != nullptr && holder->m_animation.CanRecolor())
        nId = static_cast<uint16_t>(nId - kVariantOffset);
    CColorSetup setup;
    holder->GetColorSetup(setup);
    if (CGameAnimationType* pType =
            CGameAnimationType::Create(nId, BaseField(holder, CGameSprite::OFS_COLORS), 0, &setup)) {
        delete pDouble->m_animation.m_animationType;
        pDouble->m_animation.m_animationType = pType;
    }
    platform::WriteLE32(BaseField(pDouble, CGameSprite::OFS_ANIMATION_ID), nId);
    return pDouble;
}

// The record only serves to build the effect, which lets GiveGlows change one record between
// calls. If no effect can be made, nothing is given.
void Give(CGameSprite* to, CGameEffectRecord& record)
{
    if (CGameEffect* pEffect = CGameEffect::CreateEffect(record, POINT{-1, -1}, -1, POINT{-1, -1}))
        to->AddEffect(pEffect, kTimedList, kNoSave);
}

void GiveGlows(CGameSprite* holder, CGameSprite* pDouble)
{
    // One record serves three effects in turn, so the order matters: whatever is not overwritten
    // carries over. The holder's glow runs out after 3 seconds, while the pulse and the blur are
    // permanent on the double. The blur also inherits the pulse's param2.
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_COLORGLOW_SOLID, kHolderGlowColour, 0, CGameEffect::TIMING_DURATION,
                     kHolderGlowSeconds);
    Give(holder, record);
    // The pulse keeps the holder's green: only its kind, timing and period
    // change.
    record.opcode = CGameEffect::OPCODE_COLORGLOW_PULSE;
    record.param2 = kDoublePulse;
    record.timing = CGameEffect::TIMING_PERMANENT;
    Give(pDouble, record);
    record.opcode = CGameEffect::OPCODE_BLUR;
    Give(pDouble, record);
}

} // namespace hostiledouble

// Shared by all steps, not kept per double: several doubles wandering at once advance the same
// angle.
int32_t CEffectStepHostileDouble::wanderAngle = 0;

CGameEffect* CGameEffectHostileDouble::Copy()
{
    return CopyAs<CGameEffectHostileDouble>();
}

// The effect itself finishes on its first call, whatever happens. The lasting work is done by the
// step it leaves in the target's m_effectTimers.
int32_t CGameEffectHostileDouble::ApplyEffect(CGameSprite* target)
{
    using namespace hostiledouble;
    if (IsDying(target) || IsDead(target)) {
        done = 1;
        return 1;
    }
    if (firstApply) {
        firstApply = 0;
        if (target->GetDerivedStats().m_perClassProgress != 0 || AnimationId(target) == kPlainAnimation) {
            Fizzle(target);
        } else {
            auto* pStep = new CEffectStepHostileDouble;
            // Has to be set before Init, which takes both the level for the lifetime and the
            // source of the damage from it.
            pStep->sourceId = sourceId;
            pStep->Init(target);
            target->m_effectTimers.AddTail(pStep);
        }
    }
    done = 1;
    return 1;
}

void CEffectStepHostileDouble::Init(CGameSprite* holder)
{
    using namespace hostiledouble;
    const uint8_t nLevel = SourceLevel(sourceId);
    countdown = EMERGE_CALLS;
    // EMERGE_CALLS is added so that a source of level 0 still gets a positive lifetime; with 0,
    // Step would take the new double for one on its way back. Emerging does not use the lifetime
    // up, so the extra ticks go to the stalking.
    lifetime = nLevel * kStalkTicksPerLevel + EMERGE_CALLS;

    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_DAMAGE, kStrikeBonus, kStrikeDamageKind,
                     CGameEffect::TIMING_DELAYED_PERMANENT, kStrikeDuration);
    record.power = kStrikePower;
    record.diceCount = kStrikeDice;
    record.diceSides = kStrikeSides;
    // The step owns this effect as a pattern for its strikes: Step hands out copies, the
    // destructor deletes it. Deleting here keeps a second Init from leaking the first one.
    delete damageEffect;
    damageEffect = CGameEffect::CreateEffect(record, holder->m_pos, sourceId, holder->m_pos);

    strikeAction = CScriptAction(kActionPlaySequence, kSequenceStand);
    approachAction = CScriptAction(kActionApproach, holder->GetAIType(), 0, 0, 0);
    // NO_REACH stands for two phases, told apart by the lifetime: above 0 the double is emerging,
    // otherwise it is returning.
    phase = NO_REACH;

    CGameSprite* pDouble = BuildDouble(holder);
    if (pDouble == nullptr) {
        done = 1;
        return;
    }
    // Stored before the hold is asked for, so the destructor can still find the double if the hold
    // is refused.
    doubleId = pDouble->GetId();
    CGameObject* pHeld = nullptr;
    if (g_pObjectRegistry->GetDenyWait(doubleId, CGameObjectRegistry::kGameThread, &pHeld, INFINITE) !=
        CGameObjectRegistry::kDone) {
        done = 1;
        return;
    }

    if (holder->GetArea() != nullptr)
        pDouble->AddToArea(holder->GetArea(), holder->m_pos, holder->GetPosZ(), CGameObject::LIST_FRONT);
    pDouble->m_motionAnchor = holder->m_pos;
    // Half of the sixteen facings turns the double the opposite way: a holder facing 3 gives 11,
    // one facing 12 gives 4.
    pDouble->TurnTo(static_cast<int16_t>((holder->m_direction + kFacings / 2) % kFacings));
    pDouble->m_isCharacter = TRUE;
    pDouble->GetDerivedStats().m_perClassProgress = 0;

    speed = static_cast<int16_t>(holder->m_animation.GetBaseMoveScale() * kMoveScaleFactor);

    Smoke(holder);

    CAIObjectType hostile;
    hostile.m_allegiance = kEveryone;
    hostile.m_instanceId = -1;
    pDouble->SetSelectors(hostile, TRUE, TRUE);

    GiveGlows(holder, pDouble);

    pDouble->m_updateMask = 0;
    // The holder's base maximum fills both fields, so the double starts unhurt even if the holder
    // is not: a holder at 12 of 80 gets a double at 80 of 80.
    const uint16_t nMaximum = platform::ReadLE16(BaseField(holder, CGameSprite::OFS_MAX_HIT_POINTS));
    platform::WriteLE16(BaseField(pDouble, CGameSprite::OFS_HIT_POINTS), nMaximum);
    platform::WriteLE16(BaseField(pDouble, CGameSprite::OFS_MAX_HIT_POINTS), nMaximum);

    pDouble->InsertAction(CScriptAction(kActionPlaySequence, kSequenceEmerge));
    holder->InsertAction(CScriptAction(kActionPlaySequence, kSequenceEmerge));

    g_pObjectRegistry->ReleaseDeny(doubleId, CGameObjectRegistry::kGameThread);
}

// Runs one of three phases per call, under a shared hold on the double that each path must give
// back. The return value is 0 throughout; the end is reported through done.
int32_t CEffectStepHostileDouble::Step(CGameSprite* target, int32_t elapsedTicks)
{
    using namespace hostiledouble;
    CGameSprite* const holder = target;
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(doubleId, &pObject) != CGameObjectRegistry::kDone)
        return 0;
    auto* pDouble = dynamic_cast<CGameSprite*>(pObject);
    if (pDouble == nullptr) {
        g_pObjectRegistry->ReleaseShareFast(doubleId);
        return 0;
    }

    if (holder->GetArea() != nullptr && holder->GetArea() != pDouble->GetArea()) {
        // The creature's own removal would unregister and delete a creature
        // outside the party: only its records and the area's lists go.
        if (pDouble->GetArea() != nullptr) {
            pDouble->LeaveAreaRecords();
            // Naming the base class bypasses the creature's own override, which an ordinary call
            // would reach.
            pDouble->CGameObject::RemoveFromArea();
        }
        pDouble->AddToArea(holder->GetArea(), holder->m_pos, holder->GetPosZ(), CGameObject::LIST_SORTED);
    }

    if (phase == NO_REACH && lifetime > 0) {
        // Out of the holder along an arc, spinning.
        pDouble->m_motionAnchor = pDouble->m_pos;
        // The offset is measured from the holder's present position, so the arc follows a moving
        // holder. It advances per call, not per elapsed tick: x is 2 at first and grows by 2,
        // while y is 4 times the step number until t falls below 22, then t * 4, from 84 at 21
        // down to 4 at 1.
        const int32_t t = countdown;
        const POINT offset = {(EMERGE_CALLS + 1 - t) * 2, t >= 22 ? (EMERGE_CALLS + 1 - t) * 4 : t * 4};
        pDouble->JumpToPoint(holder->m_pos.x - offset.x, holder->m_pos.y - offset.y, TRUE);
        Spin(pDouble);
        --countdown;
        if (countdown == 0) {
            pDouble->MoveToFrontList();
            // A whole period passes before the first strike is tried.
            countdown = period;
            const uint32_t nSpace = holder->m_animation.GetPersonalSpace();
            // From here phase is the strike reach in squared cells, cut to fit its byte. A
            // personal space of 3 gives 9, so three cells in a straight line are within reach.
            phase = static_cast<uint8_t>((nSpace * nSpace) % 256);
        }
    } else if (phase == NO_REACH) {
        // Back into the holder. A countdown already at 0 (a return that began
        // within a cell of the holder) is the last step.
        pDouble->m_motionAnchor = pDouble->m_pos;
        // The call that begins the return also takes one off the countdown, so a starting value of
        // 1 arrives here as 0. Without this branch the divisions below would divide by zero.
        if (countdown == 0) {
            pDouble->JumpToPoint(holder->m_pos.x, holder->m_pos.y, TRUE);
            Spin(pDouble);
            done = 1;
        } else {
            const POINT d = {(holder->m_pos.x - pDouble->m_pos.x) / countdown,
                             (holder->m_pos.y - pDouble->m_pos.y) / countdown};
            pDouble->JumpToPoint(holder->m_pos.x + d.x, holder->m_pos.y + d.y, TRUE);
            Spin(pDouble);
            // Here speed is the amount taken off per call, no longer the move scale. With a
            // countdown of 10 and a speed of 3 the rests are 7, 4 and 1, and the third call ends
            // the step because 1 is not above 3.
            const int32_t nRest = countdown - speed;
            countdown = static_cast<uint16_t>(nRest < 0 ? 0 : nRest);
            if (nRest <= speed)
                done = 1;
        }
    } else {
        // Stalking.
        if (pDouble->m_sequence == kSequenceWander && g_pSpellVisualMode != nullptr) {
            // The anchor drifts by up to nine units along the shared angle, which must stay within
            // 0 to 359 to index the tables. At angle 350 and lifetime 125 it moves 5 along 350,
            // and the next angle is (350 + 125) % 360 = 115.
            const int32_t r = lifetime % 10;
            int32_t g = wanderAngle;
            if (g < 0)
                g += kDegrees;
            else if (g >= kDegrees)
                g -= kDegrees;
            pDouble->m_motionAnchor.x += static_cast<int32_t>(r * g_pSpellVisualMode->m_cosineTable[g]);
            pDouble->m_motionAnchor.y += static_cast<int32_t>(r * g_pSpellVisualMode->m_scaledSineTable[g]);
            wanderAngle = (g + lifetime) % kDegrees;
        }
        lifetime -= elapsedTicks;
        if (lifetime <= 0) {
            phase = NO_REACH;
            // Masked to fit the 16-bit countdown and raised to at least 1. The farther away the
            // double is, the larger countdown and speed become, which keeps the number of return
            // calls bounded for long distances.
            const int32_t n = SquaredCellDistance(pDouble, holder) & 0xFFFF;
            countdown = static_cast<uint16_t>(n < 1 ? 1 : n);
            const int32_t nDrop = countdown / EMERGE_CALLS;
            speed = static_cast<int16_t>(nDrop < 1 ? 1 : nDrop);
            pDouble->MoveToBackList();
            Smoke(pDouble);
        } else if (IsDead(holder) || IsDead(pDouble)) {
            done = 1;
        }

        if (countdown == 0) {
            // Out of reach the countdown stays at 0, so the distance is tested again on the next
            // call instead of after another period.
            if (holder->GetArea() != nullptr && SquaredCellDistance(pDouble, holder) <= phase) {
                countdown = period;
                pDouble->SetCurrentAction(strikeAction);
                pDouble->m_actionTimer = 0;
                pDouble->TurnTowards(holder->m_pos);
                // The holder gets a copy because the pattern is needed again for later strikes.
                if (damageEffect != nullptr)
                    holder->AddEffect(damageEffect->Copy(), kTimedList, kNoSave);
            }
            pDouble->m_motionAnchor = pDouble->m_pos;
        } else {
            --countdown;
            // Testing the announced action keeps an approach already under way from being started
            // afresh on each call.
            if (pDouble->m_sequence != kSequenceStand && pDouble->m_announcedActionId != kActionApproach) {
                pDouble->SetCurrentAction(approachAction);
                pDouble->m_actionTimer = 0;
                pDouble->m_animation.SetMoveScale(speed);
            }
        }
    }

    g_pObjectRegistry->ReleaseShareFast(doubleId);
    return 0;
}

CEffectStepHostileDouble::~CEffectStepHostileDouble()
{
    CGameObject* pObject = nullptr;
    // An id of -1 means Init never built a double. Otherwise the double is marked under an
    // exclusive hold and not deleted here; the hold is released even if the object turns out to be
    // no creature.
    if (doubleId != -1 && g_pObjectRegistry != nullptr &&
        g_pObjectRegistry->GetDenyWait(doubleId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) ==
            CGameObjectRegistry::kDone) {
        if (auto* pDouble = dynamic_cast<CGameSprite*>(pObject)) {
            pDouble->m_isCharacter = FALSE;
            pDouble->m_removePending = TRUE;
        }
        g_pObjectRegistry->ReleaseDeny(doubleId, CGameObjectRegistry::kGameThread);
    }
    delete damageEffect;
}
