// The companion burst: the view goes to the point, the screen darkens while
// the companion's burst cell plays there, every enemy of the caster in sight
// within reach is damaged, and the light comes back. Game tick only.
#include "visual/SpellVisualSequences.h"

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "visual/ScreenSequence.h"
#include "visual/SequenceData.h"
#include "visual/SequenceSkeleton.h"
#include "visual/SequenceSupport.h"

namespace companionburst {

constexpr uint8_t kSortedList = 0;
constexpr int32_t kChannel = 3;
constexpr int32_t kSoundRange = 4096;
constexpr int32_t kPlayOnceAndRemove = 1;
constexpr POINT kViewOffset = {640, 409};
constexpr int32_t kDarkenStep = -4;

// The burst's damage: the caster's level, timing mode 4 with the
// dispellable flag, 10d10 with a save against spells.
constexpr uint8_t kTargetCreature = 2;
constexpr uint8_t kDamagePower = 8;
constexpr int32_t kDamageKind = 0x80000;
constexpr uint16_t kDamageTiming = 0x0104;
constexpr int32_t kDamageDuration = 15;
constexpr int32_t kDiceCount = 10;
constexpr int32_t kDiceSides = 10;
constexpr int32_t kSaveVsSpell = 1;

using sequencesupport::IdOf;

} // namespace companionburst

CSpellVisualCompanionBurst::CSpellVisualCompanionBurst(const CAIObjectType& caster, int16_t level)
    : casterLevel(level)
{
    m_includeSelector = sequencetargets::FromCaster(caster);
    cutSceneAtStart = screensequence::CutSceneFlag();
}

bool CSpellVisualCompanionBurst::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                                      int32_t /*height*/, int16_t /*extra*/)
{
    using namespace companionburst;
    if (area == nullptr || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    const POINT point = {x, y};
    AddToArea(area, point, 0, kSortedList);
    m_targetId = targetId;
    m_sourceId = sourceId;
    m_area = area;
    viewport = &area->viewport;
    m_fixedPosition = ToFixedPoint(point);
    m_destination = {x - kViewOffset.x, y - kViewOffset.y};
    started = 0;
    // The names come from the caster as it is now; one that is gone by the
    // time the burst plays still has its own burst.
    const char* scriptName = nullptr;
    sequencesupport::Held caster(sourceId);
    if (caster.Creature() != nullptr)
        scriptName = caster.Creature()->GetScriptName();
    burstCell = sequencedata::CompanionBurstCell(scriptName);
    burstSound = sequencedata::CompanionBurstSound(scriptName);
    return true;
}

void CSpellVisualCompanionBurst::Update()
{
    using namespace companionburst;
    if (screensequence::MustAbort(cutSceneAtStart)) {
        Abort();
        return;
    }
    switch (state) {
    case 0:
        if (screensequence::MayRun(*this))
            state = 1;
        break;
    case 1:
        if (started == 0) {
            if (!sequenceskeleton::TintWait())
                Begin();
            break;
        }
        ++phaseTicks;
        if (sequencesupport::ActiveTint() != nullptr && viewport->lightingOverride != 0 &&
            phaseTicks <= MOST_TINT_UPDATES)
            break;
        state = 3;
        phaseTicks = 0;
        break;
    case 3:
        Strike();
        break;
    case 4:
        Finish();
        break;
    default:
        break;
    }
}

void CSpellVisualCompanionBurst::Begin()
{
    using namespace companionburst;
    started = 1;
    if (g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->PlaySoundAt(burstSound, m_pArea, 0, 0, 0, 0, kChannel, kSoundRange);
    sequenceskeleton::HideInterface(m_pArea);
    sequenceskeleton::BorrowView(m_destination, POINT{0, 0});
    sequenceskeleton::PlaceChild(burstCell, kPlayOnceAndRemove, m_pArea, m_pos);
    const COLORREF light = viewport->GetGlobalLighting();
    CGameScreenTint::Create(m_pArea, 0, 1, light, 0, light, kDarkenStep, kDarkenStep, kDarkenStep, CResourceName(), 0,
                            100, 0, -1, -1, 0, 1);
}

void CSpellVisualCompanionBurst::Strike()
{
    using namespace companionburst;
    state = 4;
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_DAMAGE);
    record.target = kTargetCreature;
    record.power = kDamagePower;
    record.param1 = casterLevel;
    record.param2 = kDamageKind;
    record.timing = kDamageTiming;
    record.duration = kDamageDuration;
    record.diceCount = kDiceCount;
    record.diceSides = kDiceSides;
    record.saveType = kSaveVsSpell;

    CPtrList ids;
    m_pArea->GetAllInRange(m_pos, m_includeSelector, STRIKE_RANGE, m_terrainTable, ids, TRUE, FALSE);
    // Every delivery copies the carried effects: the damage rides at their
    // tail just while they go out.
    CGameEffect* pDamage = ids.IsEmpty() ? nullptr : CGameEffect::CreateEffect(record, m_pos, m_sourceId, m_pos);
    if (pDamage != nullptr)
        m_effectList.AddTail(pDamage);
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const int32_t id = IdOf(ids.GetNext(pos));
        POINT at = {0, 0};
        {
            sequencesupport::Held held(id);
            if (held.Get() == nullptr)
                continue;
            at = held.Get()->m_pos;
        }
        m_targetId = id;
        sequenceskeleton::DeliverDamage(*this, m_pArea, id, at.x, at.y);
    }
    if (pDamage != nullptr) {
        m_effectList.RemoveTail();
        delete pDamage;
    }
    sequencesupport::ReverseActiveTint();
}

void CSpellVisualCompanionBurst::Finish()
{
    ++phaseTicks;
    const CGameScreenTint* pTint = sequencesupport::ActiveTint();
    if (pTint != nullptr &&
        sequencesupport::Luminance(viewport->lightingOverride) < sequencesupport::Luminance(pTint->initialLight) &&
        phaseTicks <= MOST_TINT_UPDATES)
        return;
    sequenceskeleton::ReturnView();
    sequenceskeleton::ShowInterface(m_pArea);
    screensequence::LeaveModeIfHeld(*this);
    RemoveAndDelete();
}

// The display corrections were never touched. The view follows again only
// when the burst had taken it: before that the follow belongs to whoever
// else suspended it.
void CSpellVisualCompanionBurst::Abort()
{
    screensequence::LeaveModeIfHeld(*this);
    sequenceskeleton::ShowInterface(m_pArea);
    if (started != 0)
        sequenceskeleton::ReturnView();
    RemoveAndDelete();
}
