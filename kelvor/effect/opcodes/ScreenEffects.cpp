// The screen opcodes: each starts one viewport effect in the visible area
// (whatever area the target stands in) and ends at once. The shake, flash
// and tint live on by their own rules; the effect keeps no reference.
#include "effect/EffectOpcodes.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"

namespace screenopcodes {

// The values every viewport effect made here is given.
constexpr int32_t kViewValueLow = 0;
constexpr int32_t kViewValueHigh = 100;

// The tint options (param2).
constexpr int32_t kFadeToColour = 100;
constexpr int32_t kReverseRunning = 200;
constexpr int32_t kNegativeSteps = 0x1;
constexpr int32_t kSudden = 0x8;
constexpr int32_t kTintKinds[4] = {0, 1, 2, 4};

constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;

bool IsPermanent(const CGameEffect& effect)
{
    return (effect.timing & ~CGameEffect::TIMING_DISPELLABLE) == CGameEffect::TIMING_PERMANENT;
}

// A permanent effect's viewport effect has no end time; any other stops at
// the effect's own expiry.
uint32_t EndTime(const CGameEffect& effect)
{
    return IsPermanent(effect) ? 0 : effect.duration;
}

int32_t Channel(COLORREF colour, int nChannel)
{
    return static_cast<int32_t>((colour >> (8 * nChannel)) & 0xFF);
}

int32_t Luminance(COLORREF colour)
{
    return Channel(colour, 0) * 77 + Channel(colour, 1) * 154 + Channel(colour, 2) * 25;
}

// The steps of a gradual tint from the current colour to the target. A
// step count of 0 is taken as a single step rather than a division by 0.
void GradualSteps(COLORREF from, COLORREF to, int32_t nStepCount, int32_t steps[3])
{
    const int32_t nDivisor = nStepCount != 0 ? nStepCount : 1;
    for (int c = 0; c < 3; ++c)
        steps[c] = (Channel(to, c) - Channel(from, c)) / nDivisor;
}

bool TintRunning()
{
    return g_pSpellVisualMode != nullptr && g_pSpellVisualMode->activeTint != nullptr;
}

} // namespace screenopcodes

CGameEffect* CGameEffectScreenShake::Copy()
{
    return CopyAs<CGameEffectScreenShake>();
}

int32_t CGameEffectScreenShake::ApplyEffect(CGameSprite* target)
{
    using namespace screenopcodes;
    if (firstApply != 0 && target != nullptr) {
        firstApply = 0;
        const POINT ptAt = target->GetPos();
        CGameScreenShake::Create(VisibleArea(), kViewValueLow, param1, ptAt.x, ptAt.y, target->GetPosZ(), resource,
                                 kViewValueLow, kViewValueHigh, EndTime(*this));
    }
    done = 1;
    return 1;
}

CGameEffect* CGameEffectScreenFlash::Copy()
{
    return CopyAs<CGameEffectScreenFlash>();
}

int32_t CGameEffectScreenFlash::ApplyEffect(CGameSprite* /*target*/)
{
    using namespace screenopcodes;
    if (firstApply != 0) {
        firstApply = 0;
        const COLORREF colour = static_cast<COLORREF>(param1);
        CGameScreenFlash::Create(static_cast<uint8_t>(Channel(colour, 0)), static_cast<uint8_t>(Channel(colour, 1)),
                                 static_cast<uint8_t>(Channel(colour, 2)), CGameObject::LIST_FRONT, CResourceName(),
                                 kViewValueLow, kViewValueHigh);
    }
    done = 1;
    return 1;
}

CGameEffect* CGameEffectScreenTint::Copy()
{
    return CopyAs<CGameEffectScreenTint>();
}

int32_t CGameEffectScreenTint::ApplyEffect(CGameSprite* /*target*/)
{
    using namespace screenopcodes;
    done = 1;
    if (firstApply == 0)
        return 1;
    firstApply = 0;

    if (param2 == kReverseRunning) {
        if (TintRunning())
            g_pSpellVisualMode->activeTint->Reverse();
        return 1;
    }
    if (TintRunning())
        return 1;
    CGameArea* pArea = VisibleArea();
    if (pArea == nullptr || g_pSpellVisualMode == nullptr)
        return 1;

    const COLORREF colourTo = static_cast<COLORREF>(param1) & kWhite;
    const COLORREF colourNow = pArea->GetViewport()->GetGlobalLighting() & kWhite;
    int32_t nKind = 0;
    int32_t nMode = 1;
    COLORREF current = colourNow;
    COLORREF darker = colourNow;
    COLORREF lighter = colourNow;
    int32_t steps[3] = {};

    if (param2 == kFadeToColour) {
        current = darker = lighter = colourTo;
        GradualSteps(colourNow, colourTo, diceCount, steps);
    } else {
        nKind = kTintKinds[(param2 >> 1) & 3];
        nMode = nKind == 1 || (nKind == 2 && IsPermanent(*this)) ? 2 : 1;
        if ((param2 & kSudden) == 0) {
            if (Luminance(colourTo) < Luminance(colourNow)) {
                darker = colourTo;
                lighter = colourNow;
            } else {
                darker = colourNow;
                lighter = colourTo;
            }
            GradualSteps(colourNow, colourTo, diceCount, steps);
        } else {
            darker = kBlack;
            lighter = kWhite;
            const int32_t nSign = (param2 & kNegativeSteps) != 0 ? -1 : 1;
            for (int c = 0; c < 3; ++c)
                steps[c] = nSign * Channel(colourTo, c);
        }
    }

    CGameScreenTint::Create(pArea, static_cast<uint8_t>(nKind), nMode, current, darker, lighter, steps[0], steps[1],
                            steps[2], resource, kViewValueLow, kViewValueHigh, EndTime(*this), sourceId, targetId,
                            target, 0);
    return 1;
}
