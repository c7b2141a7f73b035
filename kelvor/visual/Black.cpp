// The black wave: a casting cell that rides on the caster, then the wave at
// the point, the strike on the other side when the wave has played, and the
// wave's fade-out. Game tick only; drawn as any spell visual.
#include "visual/SpellVisualSequences.h"

#include "area/CGameArea.h"
#include "effect/CGameEffect.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "video/DkVidImage.h"
#include "visual/ScreenSequence.h"
#include "visual/SequenceSkeleton.h"
#include "visual/SequenceSupport.h"

namespace blackwave {

constexpr uint8_t kFadeStep = 4;
constexpr int32_t kDrawTranslucent = 2;
constexpr int32_t kBlend = 100;
constexpr int32_t kPlayOnceThenHide = 4;
constexpr int32_t kPlayOnceThenEnd = 1;
constexpr uint8_t kGoodCutoff = 30;
constexpr uint8_t kNotGood = 31;
// The blend value at which the faded wave is gone.
constexpr int32_t kFadedOut = 255;

constexpr uint8_t kBackList = 1;
constexpr int16_t kFrontList = 2;
constexpr int32_t kChannel = 3;
constexpr int32_t kSoundRange = 4096;

// The wave's damage: the caster's level, timing mode 4 with the
// dispellable flag, 1d4.
constexpr uint8_t kDamagePower = 4;
constexpr int32_t kDamageKind = 0x400000;
constexpr uint16_t kDamageTiming = 0x0104;
constexpr int32_t kDamageDuration = 15;
constexpr int32_t kDiceCount = 1;
constexpr int32_t kDiceSides = 4;

using sequencesupport::IdOf;

using sequencesupport::AtLastFrame;

} // namespace blackwave

CSpellVisualBlack::CSpellVisualBlack(CGameObject* caster, int16_t level)
    : CSpellVisualCell(CResourceName("S041WAVE"), 1, blackwave::kDrawTranslucent, 0, blackwave::kBlend,
                       blackwave::kPlayOnceThenHide),
      casterLevel(level)
{
    using namespace blackwave;
    fadeStep = kFadeStep;
    m_visible = 0;
    cutSceneAtStart = screensequence::CutSceneFlag();
    // The wave takes the caster's opponents by the 30/31 split.
    if (caster != nullptr)
        m_includeSelector.m_allegiance = caster->GetAIType().m_allegiance > kGoodCutoff ? kGoodCutoff : kNotGood;
}

CSpellVisualBlack::~CSpellVisualBlack()
{
    if (castingCellId == -1)
        delete castingCell;
}

bool CSpellVisualBlack::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t /*height*/, int16_t /*extra*/)
{
    using namespace blackwave;
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_DAMAGE);
    record.power = kDamagePower;
    record.param1 = casterLevel;
    record.param2 = kDamageKind;
    record.timing = kDamageTiming;
    record.duration = kDamageDuration;
    record.diceCount = kDiceCount;
    record.diceSides = kDiceSides;
    if (CGameEffect* pDamage = CGameEffect::CreateEffect(record, POINT{-1, -1}, -1, POINT{-1, -1}))
        AddEffect(pDamage);

    castingCell = new CSpellVisualCell(CResourceName("S041CAST"), 1, kDrawTranslucent, 0, kBlend, kPlayOnceThenEnd);
    castingCell->fadeStep = kFadeStep;
    castingCell->followTarget = 1;

    // A refusal deletes the sequence, and the casting cell with it.
    if (!PlaceInArea(area, POINT{x, y}, 0, kBackList, CResourceName(), kChannel, 0, 1))
        return false;
    m_sourceId = sourceId;
    m_targetId = targetId;
    return true;
}

void CSpellVisualBlack::Update()
{
    using namespace blackwave;
    if (screensequence::MustAbort(cutSceneAtStart)) {
        screensequence::LeaveModeIfHeld(*this);
        CProjectile::RemoveAndDelete();
        return;
    }
    if (started == 0) {
        if (screensequence::MayRun(*this))
            Start();
        return;
    }
    if (fading != 0) {
        // The blend value is a whole 32-bit one: from 100 by 4 it passes
        // 255 at 256, where a byte would have wrapped round to 0.
        m_blendValue += fadeStep;
        if (m_blendValue >= kFadedOut) {
            screensequence::LeaveModeIfHeld(*this);
            CProjectile::RemoveAndDelete();
        }
        return;
    }
    if (m_visible != 0) {
        m_pMainCell->NextFrame();
        if (AtLastFrame(*m_pMainCell)) {
            Strike();
            fading = 1;
        }
        return;
    }

    const int32_t frame = CastingFrame();
    if (frame == WAVE_FRAME || frame < 0) {
        PlaySound(CResourceName("BLACK05"), 0, 0, kChannel, 1, kSoundRange);
        SetVisible(1);
    } else if (frame == SHAKE_FRAME && casterLevel >= WIDE_LEVEL) {
        CGameScreenShake::Create(m_pArea, 0, casterLevel, m_pos.x, m_pos.y, 0, CResourceName(), 0, 100, 0);
    }
}

void CSpellVisualBlack::Start()
{
    using namespace blackwave;
    started = 1;
    if (g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->PlaySoundAt(CResourceName("BLACK03"), m_pArea, 0, 0, 0, 0, kChannel, kSoundRange);
    CSpellVisualCell* pCast = castingCell;
    if (pCast != nullptr && pCast->Fire(m_pArea, m_sourceId, m_sourceId, m_pos.x, m_pos.y, 0, kFrontList))
        castingCellId = pCast->GetId();
    else
        castingCell = nullptr;   // it has deleted itself
}

// The casting cell removes itself at its end. Without it (no caster to ride
// on, or a cell shorter than the wave's frame) the wave shows at once rather
// than holding the mode for ever.
int32_t CSpellVisualBlack::CastingFrame()
{
    if (castingCell == nullptr)
        return -1;
    sequencesupport::Held cast(castingCellId);
    if (cast.Get() != castingCell || castingCell->fading != 0)
        return -1;
    return castingCell->m_pMainCell->GetFrame();
}

void CSpellVisualBlack::Strike()
{
    using namespace blackwave;
    const int16_t reach = casterLevel >= WIDE_LEVEL ? WIDE_REACH : REACH;
    CPtrList ids;
    m_pArea->GetAllInRange(m_pos, m_includeSelector, reach, m_terrainTable, ids, TRUE, FALSE);
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const int32_t id = IdOf(ids.GetNext(pos));
        POINT at = {0, 0};
        {
            sequencesupport::Held held(id);
            if (held.Get() == nullptr || !sequencesupport::IsLivingCreature(held.Get()))
                continue;
            at = held.Get()->m_pos;
        }
        sequenceskeleton::DeliverDamage(*this, m_pArea, id, at.x, at.y);
    }
}
