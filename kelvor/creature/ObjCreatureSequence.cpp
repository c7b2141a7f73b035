// The step of the creature's current animation sequence, while the game runs
// and while it is paused: what each sequence does per tick and at its end,
// the frame sound, the idle fidgets of the character animation, conjuring,
// dying and lying.
#include "creature/ObjCreature.h"

#include "animation/ObjAnimation.h"
#include "animation/zvanimation.h"
#include "app/CKelvorDravek.h"
#include "ai/ObjCreatureAI.h"
#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "projectile/NewSpellEffects.h"
#include "screen/CGameScreen.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <new>

namespace {

// Sequences with a rule of their own.
constexpr int16_t kSeqBackwards = 1;
constexpr int16_t kSeqCast = 2;
constexpr int16_t kSeqConjure = 3;
constexpr int16_t kSeqHit = 4;
constexpr int16_t kSeqLoop = 5;
constexpr int16_t kSeqDie = 6;
constexpr int16_t kSeqStand = 7;
constexpr int16_t kSeqReady = 8;
constexpr int16_t kSeqLie = 10;
constexpr int16_t kSeqWalk = 11;
constexpr int16_t kSeqRelaxedFidget = 23;
constexpr int16_t kSeqReadyFidget = 25;
constexpr int16_t kSeqHeld = 36;
constexpr int16_t kSeqLieDown = 66;
constexpr int16_t kSeqLastOnce = 77;

// The character animation class (top four bits of the animation id) and the
// one animation whose sequence 36 waits for the wake-up of a new game.
constexpr uint16_t kAnimationClassMask = 0xF000;
constexpr uint16_t kCharacterClass = 0xE000;
constexpr uint16_t kHeldAnimation = 0x6032;
// A body of the 0x6000 class shows its id as 0xE000 | the low twelve bits.
constexpr uint16_t kClownClassBit = 0x8000;

// Stance of the character animation.
constexpr uint8_t kStanceRelaxed = 0;
constexpr uint8_t kStanceReady = 1;
// A fidget starts about once in this many sequence ends.
constexpr int32_t kFidgetChance = 50;

// Conjuring.
constexpr int16_t kConjureHoldFrame = 12;
constexpr int16_t kConjureFirstLevel = 4;
constexpr int16_t kConjureHighLevel = 8;
constexpr int16_t kConjureLowFrame = 11;
constexpr int16_t kConjureHighFrame = 0;

// Dying.
constexpr uint32_t kStateDead = 0x800;
constexpr int32_t kFadeDelayTicks = 45;
constexpr int32_t kFadeStep = 20;
constexpr int32_t kFadeFull = 255;
constexpr uint16_t kOpcodeTranslucency = CGameEffect::OPCODE_TRANSLUCENT;
constexpr int16_t kHitFlashTicks = 128;

// A creature of this allegiance or above never waits for a talker.
constexpr uint8_t kTalkerWaitAllegianceLimit = 200;

int16_t SequencePartyIndex(CGameSprite& creature)
{
    CVtxGame* pGame = Game();
    return pGame != nullptr ? pGame->GetCharacterIndex(creature.GetId()) : -1;
}

bool IsDead(CGameSprite& creature)
{
    return (creature.GetDerivedStats().m_stateFlags & kStateDead) != 0;
}

uint16_t AnimationId(CGameSprite& creature)
{
    return creature.m_animation.GetAnimationType()->m_animationId;
}

// The frame sound: when the animation has a sound still to play and shows
// its sound frame, a sound message is queued to play at the start of the
// next tick.
void TestFrameSound(CGameSprite& creature)
{
    CGameAnimation& animation = creature.m_animation;
    CGameAnimationType* pType = animation.GetAnimationType();
    if (pType->GetSoundPending() == 0 || animation.GetCurrentFrame() != pType->GetSoundFrame())
        return;
    if (g_pKelvorDravek == nullptr)
        return;
    const int32_t nId = creature.GetId();
    CMessagePlaySound* pMessage = new (std::nothrow) CMessagePlaySound(pType->PickSequenceSound(), nId, nId);
    if (pMessage == nullptr)
        return;
    pMessage->m_channel = 15;
    pMessage->m_positional = 1;
    g_pKelvorDravek->m_cMessageQueue.AddMessage(pMessage, TRUE);
}

// Whether the creature holds still for a talker instead of walking.
bool WaitsForTalker(CGameSprite& creature)
{
    return creature.m_talkerWaitTicks > 0 && creature.GetAIType().m_allegiance < kTalkerWaitAllegianceLimit &&
           creature.m_speechEnabled != 0;
}

// A once-played sequence: the next frame (with the frame sound) until its
// last frame, then the sequence that follows.
void PlayOnce(CGameSprite& creature, int16_t nNext, bool bFrameSound)
{
    if (creature.m_animation.IsSequenceEnd()) {
        creature.SetSequence(nNext);
        return;
    }
    creature.m_animation.NextFrame();
    if (bFrameSound)
        TestFrameSound(creature);
}

// The number of enemies the creature sees.
int32_t CountEnemiesInSight(CGameSprite& creature)
{
    CGameArea* pArea = creature.GetArea();
    if (pArea == nullptr)
        return 0;
    CPtrList ids;
    pArea->GetAllInRange(creature.m_pos, CAIObjectType::ALLEGIANCE255, creature.GetSightRange(),
                         creature.GetVisibleTerrainTable(), ids, TRUE, FALSE);
    return static_cast<int32_t>(ids.GetCount());
}

bool InCutScene()
{
    CVtxGame* pGame = Game();
    return pGame != nullptr && pGame->cutSceneMode != 0;
}

// The end of a standing sequence: a character animation changes its stance
// when enemies appear or vanish and otherwise fidgets now and then; any
// other animation plays its standing sequence again.
void EndStanding(CGameSprite& creature)
{
    auto* pCharacter =
        (AnimationId(creature) & kAnimationClassMask) == kCharacterClass
            ? dynamic_cast<CGameAnimationTypeZorvanthelCharacter*>(creature.m_animation.GetAnimationType())
            : nullptr;
    if (pCharacter == nullptr) {
        creature.m_animation.NextFrame();
        return;
    }
    const bool bEnemies = CountEnemiesInSight(creature) > 0;
    const uint8_t nWanted = bEnemies ? kStanceReady : kStanceRelaxed;
    if (pCharacter->IsInCombatStance() != nWanted) {
        pCharacter->SetCombatStance(nWanted);
        creature.SetSequence(kSeqReady);
        return;
    }
    if (GetRandomInRange(kFidgetChance, 0) == 0 && !InCutScene()) {
        const int16_t nFirst = bEnemies ? kSeqReadyFidget : kSeqRelaxedFidget;
        creature.SetSequence(static_cast<int16_t>(nFirst + GetRandomInRange(2, 0)));
        return;
    }
    creature.m_animation.NextFrame();
}

void StepStanding(CGameSprite& creature)
{
    if (creature.m_animation.IsSequenceEnd())
        EndStanding(creature);
    else
        creature.m_animation.NextFrame();
}

// Places a conjuring visual at the creature; a visual the area does not take
// has deleted itself (null).
CSpellVisualCell* PlaceConjuringVisual(CGameSprite& creature, const char* szCell, int32_t nPlayMode,
                                       const char* szSound)
{
    CSpellVisualCell* pVisual =
        new (std::nothrow) CSpellVisualCell(CResourceName(szCell), 1, 0x40, 0, 0, nPlayMode);
    if (pVisual == nullptr)
        return nullptr;
    pVisual->m_height = creature.m_height;
    if (!pVisual->PlaceInArea(creature.GetArea(), creature.m_pos, creature.m_height, CGameObject::LIST_FRONT,
                              CResourceName(szSound), 3, 0, 1))
        return nullptr;
    return pVisual;
}

// The frame count of one sequence of a visual's cell, 0 without a cell.
int32_t CellSequenceLength(CSpellVisualCell* pVisual, int16_t nSequence)
{
    CCellImage* pCell = pVisual->m_pMainCell;
    return pCell != nullptr ? pCell->GetSequenceLength(static_cast<uint16_t>(nSequence)) : 0;
}

// Conjuring holds at frame 12 until the sequence is changed from outside; a
// spell of level 4 and above places its visual on the way there.
void StepConjuring(CGameSprite& creature)
{
    CGameAnimation& animation = creature.m_animation;
    if (animation.IsSequenceEnd()) {
        creature.SetSequence(kSeqCast);
        return;
    }
    const int16_t nFrame = animation.GetCurrentFrame();
    if (creature.m_castLevel < kConjureFirstLevel) {
        animation.NextFrame();
        return;
    }
    if (nFrame == kConjureHoldFrame)
        return;
    animation.NextFrame();
    if (creature.m_castLevel < kConjureHighLevel) {
        if (nFrame == kConjureLowFrame)
            PlaceConjuringVisual(creature, "E001PAUS", 1, "");
    } else if (nFrame == kConjureHighFrame) {
        if (CSpellVisualCell* pVisual = PlaceConjuringVisual(creature, "A010SPIN", 3, "AURA_11A")) {
            const int32_t nHold = ((creature.m_castLevel * 51) >> 3) - CellSequenceLength(pVisual, 0) -
                                  CellSequenceLength(pVisual, 2);
            pVisual->loopTicks = static_cast<uint32_t>(nHold);
            pVisual->SetSparkleColour(0x7FFF);
        }
    }
}

// One step of the death fade: translucency 20 more (at most 255) on each
// tick after the first 46 at the end of the dying sequence.
void StepDeathFade(CGameSprite& creature)
{
    if (creature.m_deathFadeDone)
        return;
    if (creature.m_deathFadeDelay++ <= kFadeDelayTicks)
        return;
    creature.m_deathFadeLevel += kFadeStep;
    if (creature.m_deathFadeLevel > kFadeFull)
        creature.m_deathFadeLevel = kFadeFull;
    CGameEffectRecord record;
    record.opcode = kOpcodeTranslucency;
    record.param1 = creature.m_deathFadeLevel;
    record.timing = CGameEffect::TIMING_PERMANENT;
    record.duration = 1;
    record.probability = 0xFFFF;
    record.saveType = 0;
    if (CGameEffect* pEffect = CGameEffect::CreateEffect(record, POINT{-1, -1}, -1, POINT{-1, -1}))
        creature.AddEffect(pEffect, 1, 1);
    if (creature.m_deathFadeLevel > kFadeFull - 1)
        creature.m_deathFadeDone = TRUE;
}

// The end of the dying sequence, on every tick the creature stays there.
void EndDying(CGameSprite& creature)
{
    CVtxGame* pGame = Game();
    const int16_t nIndex = SequencePartyIndex(creature);
    if (creature.m_hitFlagged) {
        creature.m_hitFlagged = FALSE;
        creature.m_portraitFlash = kHitFlashTicks;
        creature.m_hitPulseTicks = kHitFlashTicks;
        if (pGame != nullptr)
            pGame->InvalidatePortrait(nIndex, 1);
    }
    // A dead companion leaves the map; the protagonist stays.
    if (nIndex > 0 && IsDead(creature)) {
        if (creature.m_scheduleActive) {
            creature.m_scheduleActive = FALSE;
            creature.RemoveFromArea();
        }
        creature.m_renderActive = FALSE;
    }
    StepDeathFade(creature);
}

// A dead companion lying in an area leaves it; when it was the last party
// member there the protagonist is selected, on the screen shown as well.
void StepLying(CGameSprite& creature)
{
    const int16_t nIndex = SequencePartyIndex(creature);
    if (nIndex <= 0 || !IsDead(creature))
        return;
    CGameArea* pArea = creature.GetArea();
    creature.RemoveFromArea();
    CVtxGame* pGame = Game();
    if (pGame == nullptr || pArea == nullptr || pArea->partyCount != 0)
        return;
    pGame->SelectCharacter(pGame->GetCharacterId(0), 0);
    pGame->UpdateActionBarForSelection();
    CEngineScreen* pScreen = g_pKelvorDravek->GetCurrentScreen();
    if (pScreen == nullptr || pScreen == WorldScreen())
        return;
    if (auto* pGameScreen = dynamic_cast<CGameScreen*>(pScreen))
        if (pGameScreen->GetSelectedMember() == nIndex)
            pGameScreen->SelectPartyMember(0);
}

void StepWalking(CGameSprite& creature)
{
    creature.StepOrbitMove();
    if (!WaitsForTalker(creature)) {
        creature.FollowPath();
    } else if (creature.m_sequence != kSeqReady && g_pKelvorDravek != nullptr) {
        const int32_t nId = creature.GetId();
        if (auto* pMessage = new (std::nothrow) CMessageSetSequence(kSeqReady, nId, nId))
            g_pKelvorDravek->m_cMessageQueue.AddMessage(pMessage, FALSE);
    }
    if (creature.m_walkBackwards || creature.m_turningInPlace)
        creature.m_animation.PrevFrame();
    else
        creature.m_animation.NextFrame();
}

// The once-played sequences 20..22 and 36..77 (with the held sequence 36 of
// one animation); also the paused step of sequences 10 and 23..26. Sequence
// 66 (lying down) and 10 play without frame sound; 66 ends lying, the others
// ready.
void StepOnceOrHeld(CGameSprite& creature)
{
    const int16_t nSequence = creature.m_sequence;
    const bool bHeld =
        nSequence == kSeqHeld && (AnimationId(creature) & static_cast<uint16_t>(~kClownClassBit)) == kHeldAnimation;
    CVtxGame* pGame = Game();
    if (creature.m_animation.IsSequenceEnd()) {
        if (bHeld && pGame != nullptr) {
            pGame->m_startFlag = 0;
            pGame->SelectCharacterByPortrait(SequencePartyIndex(creature), 1);
        }
        creature.SetSequence(nSequence == kSeqLieDown ? kSeqLie : kSeqReady);
        return;
    }
    // The new game's wake-up: the first tick holds the frame.
    if (bHeld && pGame != nullptr && pGame->m_startFlag == 1)
        pGame->m_startFlag = 2;
    else
        creature.m_animation.NextFrame();
    if (nSequence != kSeqLieDown && nSequence != kSeqLie)
        TestFrameSound(creature);
}

bool IsOnceOrHeld(int16_t nSequence)
{
    return (nSequence >= 20 && nSequence <= 22) || (nSequence >= kSeqHeld && nSequence <= kSeqLastOnce);
}

} // namespace

void CGameSprite::StepSequence()
{
    DK_ASSERT(m_animation.m_animationType != nullptr);
    if (m_animation.m_animationType == nullptr)
        return;
    switch (m_sequence) {
    case 0:
    case 29:
    case 30:
    case 31:
    case 9:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
        PlayOnce(*this, kSeqReady, true);
        return;
    case 28:
        PlayOnce(*this, kSeqStand, true);
        return;
    case kSeqBackwards:
        if (m_animation.IsSequenceStart()) {
            SetSequence(kSeqReady);
        } else {
            m_animation.PrevFrame();
            TestFrameSound(*this);
        }
        return;
    case kSeqCast:
    case 15:
    case 35:
        PlayOnce(*this, kSeqReady, false);
        break;
    case 16:
        PlayOnce(*this, kSeqStand, false);
        break;
    case kSeqConjure:
        StepConjuring(*this);
        break;
    case kSeqHit:
        if (m_animation.IsSequenceEnd()) {
            m_damageSequenceDone = TRUE;
            // The action that plays this sequence once waits for its end.
            if (m_curAction.m_id == creatureai::kActionSequence4Once)
                m_sequenceEnded = 1;
            SetSequence(m_path != nullptr ? kSeqWalk : kSeqReady);
        } else {
            m_animation.NextFrame();
            TestFrameSound(*this);
        }
        return;
    case kSeqLoop:
        m_animation.NextFrame();
        break;
    case kSeqDie:
        if (m_animation.IsSequenceEnd()) {
            EndDying(*this);
        } else {
            m_animation.NextFrame();
            TestFrameSound(*this);
        }
        return;
    case kSeqReady:
        if (!WaitsForTalker(*this))
            FollowPath();
        StepStanding(*this);
        break;
    case kSeqStand:
        StepStanding(*this);
        break;
    case kSeqLie:
        StepLying(*this);
        return;
    case kSeqWalk:
        StepWalking(*this);
        break;
    default:
        if (IsOnceOrHeld(m_sequence)) {
            StepOnceOrHeld(*this);
            return;
        }
        // 12..14, 17..19 and 32..34 are never current sequences.
        DK_ASSERT(!"a sequence that is never current");
        return;
    }
    // Sequences 2, 3, 5, 7, 8, 11, 15, 16 and 35 test the frame sound on
    // every tick.
    TestFrameSound(*this);
}

// While paused only the gestures, lying and the once-played sequences play
// on; 20..22 keep turning.
void CGameSprite::StepSequencePaused()
{
    DK_ASSERT(m_animation.m_animationType != nullptr);
    if (m_animation.m_animationType == nullptr)
        return;
    const int16_t nSequence = m_sequence;
    if (nSequence >= 20 && nSequence <= 22)
        UpdateTurn();
    if (nSequence == kSeqLie || (nSequence >= 20 && nSequence <= 26) ||
        (nSequence >= kSeqHeld && nSequence <= kSeqLastOnce))
        StepOnceOrHeld(*this);
}
