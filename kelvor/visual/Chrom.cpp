// The coloured orb: it forms at the caster, is thrown with an upward kick
// and on arrival splashes, rolls to hit and hands over its colour's effect
// with a colouring of the view, or fizzles. Game tick only (registry thread
// 0); it draws as any spell visual cell.
#include "visual/SpellVisualSequences.h"

#include <algorithm>
#include <cstdint>

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/ZvGlobals.h"
#include "screen/CGameScreen.h"
#include "video/DkVidImage.h"
#include "visual/SequenceSupport.h"

namespace colouredorb {

constexpr int32_t kSoundChannel = 3;
constexpr int32_t kSoundRange = 4096;
constexpr int16_t kThrowSpeed = 15;
constexpr int16_t kMaxStrength = 25;
constexpr int16_t kMaxStrengthExtra = 100;
constexpr uint32_t kStateDead = 0x800;
constexpr int32_t kRollBonus = 3;
constexpr int8_t kNoAttackValue = -127;
constexpr int32_t kChannelStep = 4;
// The record's saving-throw field: a save vs spell avoids the effect.
constexpr int32_t kSaveVsSpell = 1;

constexpr COLORREF kColours[CSpellVisualChrom::COLOUR_COUNT] = {
    RGB(255, 255, 255), RGB(255, 0, 0),   RGB(255, 128, 0), RGB(255, 255, 0),
    RGB(50, 255, 0),    RGB(0, 255, 200), RGB(0, 0, 255),   RGB(0, 0, 255),
    RGB(0, 0, 255),     RGB(180, 0, 255), RGB(180, 0, 255), RGB(0, 0, 0),
};

// An undrawn cell of one frame is past its end after one step. A cell that
// cannot be read has nothing to form: it counts as formed, so that the orb
// is still thrown rather than waiting at its caster for ever.
using sequencesupport::AtLastFrame;

// 4 x the sign of (light - colour) for one channel.
int32_t ChannelStep(uint8_t light, uint8_t colour)
{
    return light > colour ? kChannelStep : light < colour ? -kChannelStep : 0;
}

} // namespace colouredorb

CSpellVisualChrom::CSpellVisualChrom(int16_t level, int16_t strength, int16_t strengthExtra)
    : CSpellVisualCell(CResourceName("S006CMBO"), 1, DRAW_LUMINANCE, 0, 0x80, 2)
{
    using namespace colouredorb;
    // Forms once and holds its last frame until thrown.
    playMode = 0;
    m_pMainCell->SetSequence(0);
    m_speed = 0;
    m_litByArea = 0;
    m_heightMapOffset = 1;
    m_groundGlow = 0;
    m_secondCellFlag = 0;
    SetFireSound(CResourceName());
    SetArrivalSound(CResourceName());
    m_parentId = -1;
    SetDirectionCount(1);
    m_launchFromHeightFlag = 0;
    followTarget = 0;

    colourIndex = static_cast<int16_t>(std::clamp<int32_t>(level - 1, 0, COLOUR_COUNT - 1));
    const int32_t nStrength = std::clamp<int32_t>(strength, 0, kMaxStrength);
    const int32_t nExtra = std::clamp<int32_t>(strengthExtra, 0, kMaxStrengthExtra);
    throwKick = (4 * nStrength + nExtra / 25) << FIXED_SHIFT;
    Tint(*m_pMainCell);
}

COLORREF CSpellVisualChrom::Colour(int16_t index)
{
    return colouredorb::kColours[index];
}

void CSpellVisualChrom::Tint(CCellImage& cell) const
{
    const COLORREF colour = Colour(colourIndex);
    cell.m_imageState.SetTintColor(colour);
    cell.SetEffect(0, colour, 1);
}

void CSpellVisualChrom::Update()
{
    using namespace colouredorb;
    if (m_speed != 0) {
        CProjectileCell::Update();
        return;
    }
    // Forming: play mode 0 never ends the visual here.
    CSpellVisualCell::Update();
    if (!AtLastFrame(*m_pMainCell))
        return;
    m_speed = kThrowSpeed;
    m_pMainCell->SetSequence(1);
    playMode = 2;
    m_updateMask = 0;
    SetDrift(POINT{0, -throwKick}, static_cast<uint16_t>(throwKick >> 4));
    PlaySound(CResourceName("CHROM04"), 0, 0, kSoundChannel, 1, kSoundRange);
}

void CSpellVisualChrom::OnArrival()
{
    using namespace colouredorb;
    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(m_sourceId, &pSource) != CGameObjectRegistry::kDone) {
        RemoveAndDelete();
        return;
    }
    CGameObject* pTarget = nullptr;
    if (g_pObjectRegistry->GetShareFast(m_targetId, &pTarget) != CGameObjectRegistry::kDone) {
        g_pObjectRegistry->ReleaseShareFast(m_sourceId);
        RemoveAndDelete();
        return;
    }
    const int32_t nSourceId = m_sourceId;
    const int32_t nTargetId = m_targetId;
    auto releaseBoth = [nSourceId, nTargetId] {
        g_pObjectRegistry->ReleaseShareFast(nTargetId);
        g_pObjectRegistry->ReleaseShareFast(nSourceId);
    };
    if (pTarget->GetObjectType() != CGameObject::TYPE_CREATURE ||
        (static_cast<CGameSprite*>(pTarget)->GetDerivedStats().m_stateFlags & kStateDead) != 0) {
        releaseBoth();
        RemoveAndDelete();
        return;
    }
    auto* pCreature = static_cast<CGameSprite*>(pTarget);
    const COLORREF colour = Colour(colourIndex);

    PlaySound(CResourceName("CHROM05"), m_arrivalSoundLooping, 0, kSoundChannel, 1, kSoundRange);

    auto* pSplash = new CSpellVisualCell(CResourceName("S006SPLS"), 0, DRAW_LUMINANCE, 0, 0, 1);
    Tint(*pSplash->m_pMainCell);
    pSplash->PlaceInArea(m_pArea, m_pos, 0, LIST_FRONT, CResourceName(), kSoundChannel, 0, 1);

    if (g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->SendSourceTriggers(m_sourceId, m_targetId, 0);

    int32_t nCritical = 0;
    if (RollToHit(pSource, pCreature, &nCritical, kRollBonus, kNoAttackValue) != 0) {
        CGameEffectRecord record;
        InitEffectRecord(record, 0);
        record.power = 1;
        record.timing = CGameEffect::TIMING_DISPELLABLE;
        record.saveType = kSaveVsSpell;
        bool bEffect = true;
        switch (colourIndex) {
        case 4:
            record.opcode = CGameEffect::OPCODE_STUN;
            record.duration = 10 + crt::rand() % 16;
            break;
        case 5:
            record.opcode = CGameEffect::OPCODE_SLEEP;
            record.duration = 10 + crt::rand() % 16;
            break;
        case 6:
        case 7:
        case 8:
            record.opcode = CGameEffect::OPCODE_HOLD_CREATURE;
            record.param2 = 2;
            record.duration = 30 + crt::rand() % 71;
            break;
        case 11:
            record.opcode = CGameEffect::OPCODE_HOLD_CREATURE;
            record.param2 = 2;
            record.duration = 10 + crt::rand() % 31;
            break;
        default:
            bEffect = false;
            break;
        }
        if (bEffect) {
            if (CGameEffect* pEffect = CGameEffect::CreateEffect(record, m_pos, m_sourceId, m_pos))
                AddEffect(pEffect);
        }
        DeliverEffects();

        // The view turns to the orb's colour and back to its light.
        const COLORREF light = m_pArea != nullptr ? m_pArea->viewport.GetGlobalLighting() : CVantorix::NoLight;
        const int32_t nStepR = ChannelStep(GetRValue(light), GetRValue(colour));
        const int32_t nStepG = ChannelStep(GetGValue(light), GetGValue(colour));
        const int32_t nStepB = ChannelStep(GetBValue(light), GetBValue(colour));
        if (colourIndex == 1) {
            CGameScreenFlash::Create(GetRValue(colour), GetGValue(colour), GetBValue(colour), LIST_FRONT,
                                     CResourceName(), 0, 100);
        } else {
            CGameScreen::PlaySound("CHROM06", kSoundChannel, m_pArea);
            CGameScreenTint::Create(m_pArea, 0, 1, colour, colour, light, nStepR, nStepG, nStepB, CResourceName(),
                                    0, 100, 0, 0, 0, 0, 0);
        }
    } else {
        auto* pFizzle = new CSpellVisualCell(CResourceName("SE10FIZZ"), 0, DRAW_LUMINANCE, 0, 0, 1);
        Tint(*pFizzle->m_pMainCell);
        pFizzle->PlaceInArea(m_pArea, m_pos, 0, LIST_FRONT, CResourceName("MAGIC01"), kSoundChannel, 0, 1);
    }
    releaseBoth();
    RemoveAndDelete();
}
