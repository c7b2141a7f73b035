// The spirit: a cell that rides on its target under the spell-visual mode
// and strikes it, on one frame, once per three levels of its caster. Game
// tick only (registry thread 0); drawn as any spell visual.
#include "visual/SpellVisualSequences.h"

#include "area/CGameArea.h"
#include "effect/CGameEffect.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "video/DkVidImage.h"
#include "visual/ScreenSequence.h"
#include "visual/SequenceSkeleton.h"
#include "visual/SequenceSupport.h"

#include <algorithm>

namespace spiritsequence {

constexpr int32_t kPlayRepeated = 2;
constexpr int32_t kLevelsPerPower = 6;
constexpr int32_t kMostPower = 3;
constexpr int32_t kLevelsPerStrike = 3;

constexpr uint8_t kListFront = 2;
constexpr int32_t kChannel = 3;
constexpr int32_t kSoundRange = 4096;
constexpr int32_t kViewOffsetX = 640;
constexpr int32_t kViewOffsetY = 409;
constexpr int32_t kSlowPan = 20;
constexpr uint8_t kFlashGrey = 200;
constexpr int8_t kNoAttackValue = -127;

// Its own damage: 2d4, a save against spells, timing mode 4 with the
// dispellable flag; the first parameter grows with the power.
constexpr uint8_t kTargetCreature = 2;
constexpr uint8_t kDamagePower = 2;
constexpr int32_t kDamageBase = 2;
constexpr uint16_t kDamageTiming = 0x0104;
constexpr int32_t kDiceCount = 2;
constexpr int32_t kDiceSides = 4;
constexpr int32_t kSaveVsSpell = 1;

using sequencesupport::AtLastFrame;

} // namespace spiritsequence

CSpellVisualSpiri::CSpellVisualSpiri(int16_t level, const CResourceName& cell)
    : CSpellVisualCell(cell, 0, DRAW_LUMINANCE, 0, 0, spiritsequence::kPlayRepeated)
{
    using namespace spiritsequence;
    // Power is 1 up to level 5, 2 from level 6 to 11 and 3 from level 12 on. Fire adds it to the
    // damage parameter and Strike passes it to each roll.
    power = static_cast<uint8_t>(std::min(level / kLevelsPerPower + 1, kMostPower));
    // Adding 2 rounds the division up: levels 1 to 3 give one roll, 4 to 6 give two, and level 7
    // gives 9 / 3 = 3. Strike counts this down to zero.
    repeatCount = static_cast<uint32_t>(static_cast<int16_t>((level + 2) / kLevelsPerStrike));
    cutSceneAtStart = screensequence::CutSceneFlag();
    // Stays hidden until the first tick on which Update is allowed to start.
    m_visible = 0;
}

// The mode is claimed last, because a failed placement returns early and must leave it untouched.
// The target id is kept so that Update can follow the object itself and not the point it was fired
// at.
bool CSpellVisualSpiri::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t /*height*/, int16_t /*extra*/)
{
    using namespace spiritsequence;
    const POINT target = {x, y};
    // The target point stands in for the caster's position when the caster can't be found.
    POINT casterAt = target;
    {
        sequencesupport::Held caster(sourceId);
        if (caster.Get() != nullptr)
            casterAt = caster.Get()->m_pos;
    }
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_DAMAGE);
    record.target = kTargetCreature;
    record.power = kDamagePower;
    // Power 1 to 3 makes this 3 to 5; a level 7 caster has power 2 and gets 4.
    record.param1 = power + kDamageBase;
    record.param2 = 0;
    record.timing = kDamageTiming;
    record.duration = 0;
    record.diceCount = kDiceCount;
    record.diceSides = kDiceSides;
    record.saveType = kSaveVsSpell;
    if (CGameEffect* pDamage = CGameEffect::CreateEffect(record, casterAt, sourceId, target))
        AddEffect(pDamage);

    if (!PlaceInArea(area, target, 0, kListFront, CResourceName(), kChannel, 0, 1))
        return false;
    m_sourceId = sourceId;
    m_targetId = targetId;
    // Only a mode whose value is 0 is taken; otherwise the cell goes on without claiming it.
    if (g_pSpellVisualMode != nullptr && g_pSpellVisualMode->m_modeValue == 0)
        g_pSpellVisualMode->SetMode(m_pArea, 1, 0, GetId());
    return true;
}

void CSpellVisualSpiri::Update()
{
    using namespace spiritsequence;
    // Tested ahead of the start as well, so a cell still waiting to appear can be ended too. The
    // mode is left first, while this object still exists.
    if (screensequence::MustAbort(cutSceneAtStart)) {
        screensequence::LeaveModeIfHeld(*this);
        RemoveAndDelete();
        return;
    }
    // Every tick waits here until MayRun agrees. The starting tick doesn't advance the animation;
    // that begins on the next one.
    if (started == 0) {
        if (!screensequence::MayRun(*this))
            return;
        started = 1;
        SetVisible(1);
        PlaySound(CResourceName("SPIRI02"), 0, 0, kChannel, 1, kSoundRange);
        // The offsets turn the cell's position into the view's: a cell at 1000, 900 scrolls the
        // view to 360, 491.
        if (CZvVtxScreenWorld* pWorld = WorldScreen())
            pWorld->ScrollViewTo(m_pos.x - kViewOffsetX, m_pos.y - kViewOffsetY, kSlowPan);
        return;
    }

    {
        // Following comes before the frame step, so the strike lands where the target is now. If
        // the target is gone, the cell stays at its last position.
        sequencesupport::Held target(m_targetId);
        if (CGameObject* pTarget = target.Get()) {
            m_pos = pTarget->m_pos;
            m_height = pTarget->m_height;
            m_fixedPosition = ToFixedPoint(m_pos);
        }
    }

    m_pMainCell->NextFrame();
    if (m_pMainCell->GetFrame() == STRIKE_FRAME) {
        Strike();
        return;
    }
    if (AtLastFrame(*m_pMainCell)) {
        sequencesupport::ReverseActiveTint();
        if (g_pSpellVisualMode != nullptr)
            g_pSpellVisualMode->SetMode(m_pArea, 0, 0, GetId());
        RemoveAndDelete();
    }
}

// Each hit delivers its damage separately. With three rolls that go hit, hit, miss, damage is
// delivered twice and the fizzle still plays. With a count of zero nothing is rolled and only the
// fizzle follows.
void CSpellVisualSpiri::Strike()
{
    using namespace spiritsequence;
    CGameScreenFlash::Create(kFlashGrey, kFlashGrey, kFlashGrey, kListFront, CResourceName(), 0, 100);
    // Must run before the loop, which counts repeatCount down to zero and would leave no shake.
    CGameScreenShake::Create(m_pArea, 0, SHAKE_PER_STRIKE * static_cast<int32_t>(repeatCount), m_pos.x, m_pos.y,
                             m_height, CResourceName("SPIRI05"), 0, 100, 0);
    // Only the last roll decides the fizzle: earlier hits do not save it.
    int32_t nHit = 0;
    while (repeatCount > 0) {
        --repeatCount;
        int32_t nCritical = 0;
        nHit = RollToHitById(m_sourceId, m_targetId, &nCritical, power, kNoAttackValue);
        if (nHit != 0)
            sequenceskeleton::DeliverDamage(*this, m_pArea, m_targetId, m_pos.x, m_pos.y);
    }
    if (nHit == 0)
        sequenceskeleton::Fizzle(m_pArea, m_pos, m_height);
}
