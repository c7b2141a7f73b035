// The spell visuals a creature carries: the per-tick step its creature gives
// each (fading, start delay, the state it shows, the orbit, the two auras,
// the frame stepping and the end time) and the draw in the creature's two
// passes. The step runs on the game tick inside the creature's update; the
// draw on the main thread inside the creature's draw.
#include "projectile/NewSpellEffects.h"

#include <cmath>

#include "animation/ObjAnimation.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "effect/CGameEffect.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "projectile/CellPlayback.h"
#include "projectile/ZvGlobals.h"
#include "script/CAIObjectType.h"
#include "ui/Tvideo.h"
#include "video/DkVidImage.h"
#include "visual/SpellVisualSequences.h"

namespace attachedvisuals {

constexpr uint32_t kStateDead = 0x800;
constexpr int32_t kSoundChannel = 3;
constexpr int32_t kSoundRange = 4096;
constexpr int32_t kOrbitStep = 15;
constexpr double kOrbitLift = 22.0;
// The effect aura's carried effects: power, duration and the flag its
// immunities and state carry.
constexpr uint8_t kAuraPower = 10;
constexpr int32_t kAuraDuration = 4;
constexpr int32_t kAuraFlag = 0x10000000;
constexpr int32_t kHighestSpellLevel = 9;
// The damage aura: 2d6 a pulse to its creature and to every living
// creature within reach, which a save against spells avoids.
constexpr int16_t kDamageReach = 120;
constexpr uint8_t kDamagePower = 9;
constexpr uint16_t kDamageTiming = 0x101;
constexpr uint8_t kDamageTarget = 2;
constexpr int32_t kDamageParam2 = 0x2000000;
constexpr int32_t kDamageDice = 2;
constexpr int32_t kDamageSides = 6;
constexpr int32_t kSaveVsSpell = 1;
constexpr uint16_t kUntouchedAnimation = 0xE041;
// Shrouded: the sound of its end phase, and the figures that spread out
// from the creature once that phase has played.
const char* const kShroudEndSound = "SHROU05";
const char* const kShroudFigureCell = "S048CRTR";

using cellplayback::AtLastFrame;

// A creature without an animation type gives 0, which differs from kUntouchedAnimation, so the
// damage aura still hurts it.
uint16_t AnimationIdOf(CGameSprite& creature)
{
    CGameAnimationType* pType = creature.m_animation.GetAnimationType();
    return pType != nullptr ? pType->m_animationId : 0;
}

void SelectSequence(CCellImage& cell, uint16_t sequence)
{
    cell.SetSequence(sequence);
    cell.SetFrame(0);
}

} // namespace attachedvisuals

// One angle serves every orbiting visual, whichever creature carries it. ORBIT_NOT_STARTED marks
// that no orbit has run yet; the first Orbit call replaces it with a random angle.
int32_t CSpellVisualCellOffset::orbitAngle = CSpellVisualCellOffset::ORBIT_NOT_STARTED;

CSpellVisualCellOffset::CSpellVisualCellOffset(const CResourceName& cell, uint32_t drawFlags, int32_t blendValue,
                                               int32_t nPlayMode, uint8_t nKind, int32_t nTwoLayers)
    : CSpellVisualCell(cell, 1, static_cast<int32_t>(drawFlags), 0, blendValue, nPlayMode), kind(nKind),
      twoLayers(nTwoLayers)
{
}

// Ending takes effect through UpdateAttached. With a fade step the visual lives on while it fades;
// without one it is finished at once. Either flag makes later updates return before any pulse,
// orbit or frame step.
void CSpellVisualCellOffset::End()
{
    if (fadeStep != 0)
        fading = 1;
    else
        finished = 1;
}

// The order of the steps matters: a fading visual does nothing else, a delayed one neither pulses
// nor animates, and a lost state ends the visual before its aura can pulse again. The end time
// comes last and can be skipped by Animate.
void CSpellVisualCellOffset::UpdateAttached(CGameSprite* pCreature)
{
    DK_ASSERT(pCreature != nullptr);
    if (pCreature == nullptr)
        return;
    CGameSprite& creature = *pCreature;
    // The area is fetched again on each update because the pulses use m_area without testing it.
    // While the creature has no area, the delay, fade and countdowns all stand still.
    m_area = creature.GetArea();
    if (m_area == nullptr)
        return;
    // The auras reach out from where the creature stands; the creature's
    // draw moves the visual to its offset point when it draws it.
    m_pos = creature.m_pos;
    m_height = creature.m_height;

    // The fade adds fadeStep on each update until the blend value passes 254. From 0 with a step
    // of 51 it goes 51, 102, 153, 204, 255, so the fifth update finishes the visual.
    if (fading != 0 || finished != 0) {
        if (fadeStep != 0) {
            m_blendValue += fadeStep;
            if (m_blendValue > 254)
                finished = 1;
        }
        return;
    }

    // The update that brings the delay to 0 only shows the visual and adds it to the creature's
    // count, which Animate compares with MAX_VISIBLE. Pulses and frame steps begin on the update
    // after.
    if (startDelay != 0) {
        if (--startDelay == 0) {
            SetVisible(1);
            ++creature.m_attachedEffectsMarked;
        }
        return;
    }

    if (StateEnded(creature)) {
        End();
        return;
    }

    // A pulse sets the countdown to PULSE_INTERVAL and the next pulse waits for an update that
    // finds it at 0, so pulses lie PULSE_INTERVAL + 1 updates apart.
    switch (kind) {
    case KIND_ORBIT:
        Orbit();
        break;
    case KIND_EFFECT_AURA:
        if (pulseCountdown == 0)
            PulseEffectAura(creature);
        else
            --pulseCountdown;
        break;
    case KIND_DAMAGE_AURA:
        if (pulseCountdown == 0)
            PulseDamageAura(creature);
        else
            --pulseCountdown;
        break;
    default:
        break;
    }

    // A true result means that Animate has ended the visual or that play mode 3 governs its life,
    // so the end time below is passed over. When animating is 0 the end time is still checked.
    if (animating != 0 && Animate(creature))
        return;

    // An end time of 0 sets no limit.
    if (endTime != 0 && GameTime() >= endTime)
        End();
}

// Ties a visual to the ward it shows; two kinds can follow the same ward, as 0 and 14 do. Kinds
// without a case never end this way and rely on their play mode, the end time or an outside call
// to End.
bool CSpellVisualCellOffset::StateEnded(const CGameSprite& creature) const
{
    switch (kind) {
    case 0:
    case 14:
        return creature.m_wardGroup0 < 1;
    case 1:
    case 15:
        return creature.m_wardGroup1 == 0;
    case 2:
        return creature.m_wardGroup2 == 0;
    case 3:
    case 16:
        return creature.m_wardGroup3 == 0;
    case 4:
        return creature.m_wardGroup4 == 0;
    case 7:
        return creature.m_wardGroup7 < 1;
    default:
        return false;
    }
}

// The offsets are taken at the shared angle, which then moves on.
void CSpellVisualCellOffset::Orbit()
{
    using namespace attachedvisuals;
    if (orbitAngle == ORBIT_NOT_STARTED)
        orbitAngle = crt::rand() % 360;
    if (g_pSpellVisualMode != nullptr) {
        // Despite its name, m_sparkleColour is the orbit's radius here and the reach of the effect
        // aura in PulseEffectAura. With radius 40 and both table entries at 0.5, the offsets are
        // 20 and 20 - 22 = -2.
        const double r = m_sparkleColour;
        offsetX = static_cast<int32_t>(r * g_pSpellVisualMode->m_cosineTable[orbitAngle]);
        offsetY = static_cast<int32_t>(r * g_pSpellVisualMode->m_scaledSineTable[orbitAngle] - kOrbitLift);
    }
    // The remainder keeps the angle a valid table index: 350 + 15 gives 5. As the angle is shared,
    // two orbiting visuals updated in turn sit 15 degrees apart and each moves 30 degrees a round.
    orbitAngle = (orbitAngle + kOrbitStep) % 360;
}

// The first call only builds what the aura carries, so the first pulse
// comes on the next update.
void CSpellVisualCellOffset::PulseEffectAura(CGameSprite& creature)
{
    using namespace attachedvisuals;
    if (effectsLoaded == 0) {
        // The effects built here are patterns that every later pulse copies. An effect that cannot
        // be created is left out and the rest are still carried.
        auto carry = [this](uint16_t opcode, int32_t param1, int32_t param2) {
            CGameEffectRecord record;
            InitEffectRecord(record, opcode, param1, param2, 0, kAuraDuration);
            record.power = kAuraPower;
            if (CGameEffect* pEffect = CGameEffect::CreateEffect(record, m_pos, m_sourceId, m_pos))
                AddEffect(pEffect);
        };
        carry(CGameEffect::OPCODE_DISPELEFFECTS, 0, 0);
        carry(CGameEffect::OPCODE_CASTINGFAILURE, 100, 0);
        carry(CGameEffect::OPCODE_CASTINGFAILURE, 100, 1);
        carry(CGameEffect::OPCODE_STATE_FLAGS, 1, kAuraFlag);
        for (int32_t level = 1; level <= kHighestSpellLevel; ++level)
            carry(CGameEffect::OPCODE_IMMUNITYTOSPELLLEVEL, level, kAuraFlag);
        carry(CGameEffect::OPCODE_RESISTMAGIC, 100, 1);
        effectsLoaded = 1;
        return;
    }

    CPtrList ids(10);
    m_area->GetAllInRange(m_pos, CAIObjectType::EMPTY, m_sparkleColour, creature.GetVisibleTerrainTable(), ids,
                          TRUE, FALSE);
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        // The list's pointer slots hold object ids, not addresses, so the value is cast back and
        // must not be dereferenced.
        const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        // The source sets off no triggers against itself, but if it is in the list it still
        // receives the effects below.
        if (nId != m_sourceId && g_pSpellVisualMode != nullptr)
            g_pSpellVisualMode->SendSourceTriggers(m_sourceId, nId, 0);
        for (POSITION effectPos = m_effectList.GetHeadPosition(); effectPos != nullptr;) {
            // Each recipient gets its own copy with its own target id, and the carried originals
            // stay in the list for the next pulse.
            CGameEffect* pCopy = m_effectList.GetNext(effectPos)->Copy();
            if (pCopy == nullptr)
                continue;
            pCopy->sourceId = m_sourceId;
            pCopy->targetId = nId;
            PostGameMessage(new CMessageAddEffect(pCopy, m_sourceId, nId));
        }
    }
    pulseCountdown = PULSE_INTERVAL;
}

void CSpellVisualCellOffset::PulseDamageAura(CGameSprite& creature)
{
    using namespace attachedvisuals;
    pulseCountdown = PULSE_INTERVAL;
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_DAMAGE, 0, kDamageParam2, kDamageTiming, 0);
    record.power = kDamagePower;
    record.target = kDamageTarget;
    record.diceCount = kDamageDice;
    record.diceSides = kDamageSides;
    // The creature's own damage is created before saveType is set below, so the save against
    // spells is asked only of the others. It goes out as a message to m_targetId, even when there
    // is no registry to look up the others.
    if (CGameEffect* pOwn = CGameEffect::CreateEffect(record, m_pos, m_sourceId, m_pos)) {
        pOwn->resource = CResourceName("SPWI902");
        PostGameMessage(new CMessageAddEffect(pOwn, m_sourceId, m_targetId));
    }

    record.saveType = kSaveVsSpell;
    CPtrList ids(10);
    m_area->GetAllInRangeFromNode(creature.GetListPosition(), m_pos, CAIObjectType::EMPTY, kDamageReach,
                                  creature.GetVisibleTerrainTable(), ids, TRUE, FALSE);
    if (g_pObjectRegistry == nullptr)
        return;
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        CGameObject* pObject = nullptr;
        // An id that no longer yields an object is skipped without a release, since no share was
        // obtained.
        if (g_pObjectRegistry->GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE) {
            auto& victim = static_cast<CGameSprite&>(*pObject);
            if ((victim.GetDerivedStats().m_stateFlags & kStateDead) == 0 &&
                AnimationIdOf(victim) != kUntouchedAnimation) {
                if (nId != m_sourceId && g_pSpellVisualMode != nullptr)
                    g_pSpellVisualMode->SendSourceTriggers(m_sourceId, nId, 0);
                if (CGameEffect* pEffect = CGameEffect::CreateEffect(record, m_pos, m_sourceId, m_pos))
                    victim.AddEffect(pEffect, 1, 0);
            }
        }
        // Every share obtained above is given back here, also for objects that took no damage. A
        // new early exit inside the loop body must release it too.
        g_pObjectRegistry->ReleaseShareFast(nId);
    }
}

bool CSpellVisualCellOffset::Animate(CGameSprite& creature)
{
    using namespace attachedvisuals;
    // Over the limit the visual stays hidden but its frames still advance, and it appears on a
    // later update once the creature's count has dropped.
    if (m_visible == 0 && creature.m_attachedEffectsMarked < MAX_VISIBLE) {
        SetVisible(1);
        ++creature.m_attachedEffectsMarked;
    }
    CCellImage& cell = *m_pMainCell;

    if (playMode != 3) {
        cell.NextFrame();
        if (!AtLastFrame(cell))
            return false;
        // Mode 0 stops on its last frame and stays shown, mode 4 stops and hides, mode 1 ends the
        // visual, and mode 2 starts over.
        switch (playMode) {
        case 0:
            animating = 0;
            break;
        case 4:
            // The creature's count of shown visuals keeps this one.
            SetVisible(0);
            // Animation must stop along with the hiding; otherwise the next call could show the
            // visual again and count it twice.
            animating = 0;
            break;
        case 1:
            End();
            return true;
        case 2:
            // A count of 3 plays the sequence three times: 3 to 2 and 2 to 1 restart it, 1 to 0
            // ends it. A count that starts at 0 repeats without limit.
            if (repeatCount != 0 && --repeatCount == 0) {
                End();
                return true;
            }
            cell.SetFrame(0);
            break;
        default:
            break;
        }
        return false;
    }

    // Start, loop and end phases; the end time does not apply.
    const auto loopSequence = static_cast<uint16_t>(phaseLength);
    // The phases lie phaseLength sequences apart: with 2, the loop starts at sequence 2 and the
    // end phase at 4.
    const auto endSequence = static_cast<uint16_t>(2 * phaseLength);
    // loopTicks counts updates, not loops. From 5, four updates bring it to 1 and the fifth turns
    // to the end phase, even in the middle of a loop.
    if (loopTicks > 1) {
        --loopTicks;
        if (AtLastFrame(cell)) {
            phaseBase = static_cast<uint8_t>(loopSequence);
            SelectSequence(cell, loopSequence);
        } else {
            cell.NextFrame();
        }
    } else if (loopTicks == 1 || repeatCount == 0) {
        // loopTicks stays at 1 through the end phase, so this branch is taken again on each
        // update. A shroud that ends by its repeat count gets neither the sound nor the figures.
        const bool bShroud = loopTicks == 1 && kind == KIND_SHROUD;
        if (cell.GetSequence() != endSequence) {
            phaseBase = static_cast<uint8_t>(endSequence);
            SelectSequence(cell, endSequence);
            if (bShroud)
                PlaySound(CResourceName(kShroudEndSound), 0, 0, kSoundChannel, 1, kSoundRange);
        } else if (AtLastFrame(cell)) {
            // End sets fading or finished, so UpdateAttached returns early from now on and the
            // figures are launched only once.
            End();
            if (bShroud && m_area != nullptr) {
                // The figures spread out from the creature; one that cannot
                // launch is gone already.
                auto* pShroud = new CSpellVisualShrou(CResourceName(kShroudFigureCell));
                pShroud->Fire(m_area, m_targetId, m_targetId, m_pos.x, m_pos.y, 0,
                              CSpellVisualShrou::EXTRA_SPREADING);
            }
        } else {
            cell.NextFrame();
        }
    } else if (AtLastFrame(cell)) {
        // Only finished loops count, not the start phase. With a count of 2, the loop plays twice,
        // the count reaches 0, and the next update turns to the end phase.
        if (cell.GetSequence() == loopSequence)
            --repeatCount;
        phaseBase = static_cast<uint8_t>(loopSequence);
        SelectSequence(cell, loopSequence);
    } else {
        cell.NextFrame();
    }
    return true;
}

void CSpellVisualCellOffset::RenderAttached(CGameArea* pArea, CDisplayMode* pMode, int32_t nSurface, int32_t nLayer)
{
    if (pArea == nullptr || m_pMainCell == nullptr)
        return;
    viewport = &pArea->viewport;
    // Each pass picks its own sequence within the current phase: with phaseBase 2, layer 0 draws
    // sequence 2 and layer 1 draws 3.
    if (twoLayers != 0)
        m_pMainCell->SetSequence(static_cast<uint16_t>(phaseBase + nLayer));
    CSpellVisualCell::Render(pArea, pMode, nSurface);
}

// NO_KIND is the answer both for a null pointer and for a visual of another class.
uint8_t GetAttachedKind(CSpellVisualCell* pVisual)
{
    auto* pOffset = dynamic_cast<CSpellVisualCellOffset*>(pVisual);
    return pOffset != nullptr ? pOffset->kind : CSpellVisualCellOffset::NO_KIND;
}

// The visual must not be null. One of another class and without a fade step is only hidden here,
// not marked finished.
void EndAttachedVisual(CSpellVisualCell* pVisual)
{
    if (auto* pOffset = dynamic_cast<CSpellVisualCellOffset*>(pVisual)) {
        pOffset->End();
        return;
    }
    if (pVisual->fadeStep != 0)
        pVisual->fading = 1;
    else
        pVisual->SetVisible(0);
}
