// The hold burst and the spread burst: area bursts that choose their own
// targets when they burst, once, and then leave through the area burst's
// update. Game tick only (registry thread 0).
#include "visual/SpellVisualSequences.h"

#include <cstdint>

#include "area/CGameArea.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "effect/CGameEffect.h"
#include "game/CGameObjectRegistry.h"
#include "visual/SequenceSupport.h"

namespace holdtravel {

constexpr int16_t kHoldRadius = 2160;
constexpr int16_t kSpreadRadius = 600;
constexpr uint8_t kGeneralHeld = 4;
constexpr uint8_t kGenderSought = 1;
constexpr int16_t kHoldBurstDelay = 15;
constexpr uint8_t kHoldListType = 2;
constexpr int32_t kChildHeight = 45;
constexpr uint8_t kTargetCreature = 2;
constexpr uint16_t kTimingDelayedDispellable = 0x103;
constexpr int32_t kHoldDelay = 15;
constexpr uint8_t kSavingLevel = 3;          // from this level on a creature may save
constexpr int32_t kSavesAvoid = 1;
constexpr int8_t kDullIntelligence = 4;      // at or below, the spread stops
constexpr uint8_t kOtherSideHigh = 30;
constexpr uint8_t kOtherSideLow = 31;
constexpr int16_t kAtOnce = 32767;

using sequencesupport::IdOf;

} // namespace holdtravel

CSpellVisualHoldu::CSpellVisualHoldu(int16_t budget, const CResourceName& secondCell, uint8_t cellFlags)
    : CSpellVisualDualCell(secondCell, cellFlags, 0, holdtravel::kHoldListType)
{
    levelBudget = budget;
    m_burstsLeft = 0;
    m_burstRadius = holdtravel::kHoldRadius;
    m_burstDelay = 0;
    m_matchUntypedFlag = 0;
    m_childLimit = static_cast<uint16_t>(crt::rand() % 3 + 1);
    m_includeSelector = CAIObjectType(0, holdtravel::kGeneralHeld);
    m_burstDelay = holdtravel::kHoldBurstDelay;
    SetFireSound(CResourceName("HOLDU03"));
    SetArrivalSound(CResourceName("HOLDU05"));
}

// The creatures in the list are treated in order while the sum of their
// levels stays within the budget and the child limit is not reached; the
// first one past either ends the burst.
bool CSpellVisualHoldu::Burst(bool /*newcomersOnly*/)
{
    using namespace holdtravel;
    CPtrList ids;
    if (m_pArea != nullptr)
        m_pArea->GetAllInRangeFromNode(GetListPosition(), m_pos, m_includeSelector, m_burstRadius, m_terrainTable,
                                       ids, TRUE, 0);
    if (ids.IsEmpty())
        return true;
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_HOLD_CREATURE, 4, 3, kTimingDelayedDispellable,
                     crt::rand() % 16 + levelBudget * 5 + 5);
    record.target = kTargetCreature;
    record.special = kHoldDelay;
    uint16_t nLevelSum = 0;
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const int32_t nId = IdOf(ids.GetNext(pos));
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        // Only creatures carry levels; anything else counts as level 0.
        const uint8_t nLevel = pObject->GetObjectType() == CGameObject::TYPE_CREATURE
                                   ? static_cast<CGameSprite*>(pObject)->GetDerivedStats().m_level1
                                   : 0;
        nLevelSum = static_cast<uint16_t>(nLevelSum + nLevel);
        if (nLevelSum > levelBudget) {
            g_pObjectRegistry->ReleaseShareFast(nId);
            return true;
        }
        CProjectile* pChild = CProjectile::CreateProjectile(static_cast<uint16_t>(m_childType + 1), nullptr, 1,
                                                            nullptr);
        record.saveType = nLevel >= kSavingLevel ? kSavesAvoid : 0;
        if (pChild != nullptr) {
            if (CGameEffect* pEffect = CGameEffect::CreateEffect(record, m_pos, m_sourceId, m_pos))
                pChild->AddEffect(pEffect);
            pChild->m_sendHitTriggersFlag = m_sendHitTriggersFlag;
            pChild->Fire(m_pArea, m_sourceId, nId, pObject->m_pos.x, pObject->m_pos.y, kChildHeight, 0);
        }
        if (m_childLimit < NO_CHILD_LIMIT) {
            ++m_objectsHandled;
            if (m_objectsHandled >= m_childLimit) {
                g_pObjectRegistry->ReleaseShareFast(nId);
                return true;
            }
        }
        g_pObjectRegistry->ReleaseShareFast(nId);
    }
    return true;
}

CSpellVisualTravelGroup::CSpellVisualTravelGroup(uint8_t casterAllegiance)
    : CProjectileCellGroup(CResourceName("TRAVEL"))
{
    using namespace holdtravel;
    SetVisible(0);
    m_burstsLeft = 0;
    m_burstDelay = 0;
    m_burstRadius = kSpreadRadius;
    m_triggerOnly = 0;
    m_matchUntypedFlag = 0;
    m_includeSelector = CAIObjectType(0, 0, 0, 0, 0, kGenderSought);
    m_excludeSelector = CAIObjectType(0, kGeneralHeld);
    m_speed = kAtOnce;
    m_includeSelector.m_allegiance = casterAllegiance > kOtherSideHigh ? kOtherSideHigh : kOtherSideLow;
}

// Every creature in the list gets a travelling child until the first of
// low intelligence, which ends the spread for it and the rest.
bool CSpellVisualTravelGroup::Burst(bool /*newcomersOnly*/)
{
    using namespace holdtravel;
    CPtrList ids;
    if (m_pArea != nullptr)
        m_pArea->GetAllInRangeFromNode(GetListPosition(), m_pos, m_includeSelector, m_burstRadius, m_terrainTable,
                                       ids, TRUE, 0);
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const int32_t nId = IdOf(ids.GetNext(pos));
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE &&
            static_cast<CGameSprite*>(pObject)->GetDerivedStats().m_intelligence <= kDullIntelligence) {
            g_pObjectRegistry->ReleaseShareFast(nId);
            return true;
        }
        CProjectile* pChild = CProjectile::CreateProjectile(static_cast<uint16_t>(m_childType + 1), nullptr, 1,
                                                            nullptr);
        if (pChild != nullptr) {
            pChild->SetIncludeSelector(m_includeSelector);
            pChild->SetExcludeSelector(m_excludeSelector);
            pChild->AddEffectsByTargetMask(m_effectList, 4);
            pChild->m_sendHitTriggersFlag = m_sendHitTriggersFlag;
            pChild->Fire(m_pArea, m_sourceId, nId, pObject->m_pos.x, pObject->m_pos.y, kChildHeight, 0);
        }
        g_pObjectRegistry->ReleaseShareFast(nId);
    }
    return true;
}
