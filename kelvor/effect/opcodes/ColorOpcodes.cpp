// Opcodes 7, 8, 9, 50, 51 and 52: colour ranges, colour effects and the
// whole-creature colour pulse.
#include "effect/EffectOpcodes.h"

#include "animation/ObjAnimation.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "creature/ccoloreffects.h"
#include "frame/DkAssert.h"

namespace colouropcodes {

// A creature without an animation type has nothing to colour: that is a
// program error, not a data one.
CGameAnimationType* AnimationTypeOf(CGameSprite* target)
{
    CGameAnimationType* pType = target->m_animation.m_animationType;
    DK_ASSERT_MSG(pType != nullptr, "a colour opcode on a creature without an animation type");
    return pType;
}

// param1 is 0xBBGGRR00; the arithmetic shift keeps a negative value's sign
// in the top byte, which is not part of the colour.
uint32_t ColourOf(const CGameEffect& effect)
{
    return static_cast<uint32_t>(effect.param1 >> 8);
}

// Lays the colour effect on the animation and records it in the computed
// statistics, so that the next evaluation's reset can lay it again.
void LayColourEffect(CGameEffect& effect, CGameSprite* target, uint8_t kind, uint8_t period)
{
    const uint8_t nRange = static_cast<uint8_t>(effect.param2 & 0xFF);
    const uint32_t dwColour = ColourOf(effect);
    target->m_colorEffectsChanged = TRUE;
    if (CGameAnimationType* pType = AnimationTypeOf(target))
        pType->SetColorEffect(kind, nRange, dwColour, period);
    auto* pEntry = new CColorEffectEntry;
    pEntry->m_kind = kind;
    pEntry->m_range = nRange;
    pEntry->m_color = dwColour;
    pEntry->m_period = period;
    target->m_derivedStats.m_colorEffects.AddTail(pEntry);
}

} // namespace colouropcodes

// ---- COLORCHANGE ----

CGameEffect* CGameEffectColorChange::Copy()
{
    return CopyAs<CGameEffectColorChange>();
}

int32_t CGameEffectColorChange::ApplyEffect(CGameSprite* target)
{
    const uint8_t nRange = static_cast<uint8_t>(param2 & 0xFF);
    const uint8_t nColourIndex = static_cast<uint8_t>(param1 & 0xFF);
    target->m_colorRangesChanged = TRUE;
    auto* pEntry = new CColorRangeEntry;
    pEntry->m_range = nRange;
    pEntry->m_colorIndex = nColourIndex;
    target->m_derivedStats.m_colorRanges.AddTail(pEntry);
    if (CGameAnimationType* pType = colouropcodes::AnimationTypeOf(target))
        pType->SetColorRange(nRange, nColourIndex);
    return 1;
}

// ---- Glow, tint and light ----

CGameEffect* CGameEffectColorGlowSolid::Copy()
{
    return CopyAs<CGameEffectColorGlowSolid>();
}

int32_t CGameEffectColorGlowSolid::ApplyEffect(CGameSprite* target)
{
    colouropcodes::LayColourEffect(*this, target, CColorEffectEntry::KIND_GLOW, 1);
    return 1;
}

CGameEffect* CGameEffectColorGlowPulse::Copy()
{
    return CopyAs<CGameEffectColorGlowPulse>();
}

int32_t CGameEffectColorGlowPulse::ApplyEffect(CGameSprite* target)
{
    colouropcodes::LayColourEffect(*this, target, CColorEffectEntry::KIND_GLOW,
                                   static_cast<uint8_t>((param2 >> 16) & 0xFF));
    return 1;
}

CGameEffect* CGameEffectColorTintSolid::Copy()
{
    return CopyAs<CGameEffectColorTintSolid>();
}

int32_t CGameEffectColorTintSolid::ApplyEffect(CGameSprite* target)
{
    colouropcodes::LayColourEffect(*this, target, CColorEffectEntry::KIND_TINT, 1);
    return 1;
}

CGameEffect* CGameEffectColorLightSolid::Copy()
{
    return CopyAs<CGameEffectColorLightSolid>();
}

int32_t CGameEffectColorLightSolid::ApplyEffect(CGameSprite* target)
{
    colouropcodes::LayColourEffect(*this, target, CColorEffectEntry::KIND_LIGHT, 1);
    return 1;
}

// ---- SINGLECOLORPULSEALL ----

CGameEffect* CGameEffectSingleColorPulseAll::Copy()
{
    return CopyAs<CGameEffectSingleColorPulseAll>();
}

// The pulse rises from black toward param1's colour (mode 1) and clears the
// creature's colour effects when it is over.
int32_t CGameEffectSingleColorPulseAll::ApplyEffect(CGameSprite* target)
{
    target->m_colorEffectsChanged = TRUE;
    auto* pStep = new CEffectStepColorPulse;
    pStep->sourceId = -1;
    pStep->red.target = static_cast<uint8_t>(param1 >> 8);
    pStep->green.target = static_cast<uint8_t>(param1 >> 16);
    pStep->blue.target = static_cast<uint8_t>(param1 >> 24);
    pStep->red.current = 0;
    pStep->green.current = 0;
    pStep->blue.current = 0;
    pStep->mode = 1;
    pStep->tick = 0;
    pStep->length = static_cast<int16_t>(param2 >> 16);
    pStep->clearAtEnd = 1;
    target->m_effectTimers.AddTail(pStep);
    done = 1;
    return 1;
}
