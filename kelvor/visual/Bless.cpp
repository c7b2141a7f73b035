// The raising visual: applies what it carries to a dead party member (any
// dead creature during a cut scene) as it is fired, then plays over the body
// in two layers while the view rests on it; fired at anything else it
// fizzles. Game tick only (registry thread 0); drawn as any spell visual.
#include "visual/SpellVisualSequences.h"

#include "area/CGameArea.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/ZvGlobals.h"
#include "video/DkVidImage.h"
#include "visual/ScreenSequence.h"
#include "visual/SequenceSkeleton.h"
#include "visual/SequenceSupport.h"

namespace raisingvisual {

constexpr int32_t kPlayOnceThenRemove = 1;
constexpr uint16_t kFrontSequence = 0;
constexpr uint16_t kBehindSequence = 1;
constexpr uint8_t kListBehind = 1;
constexpr uint8_t kListFront = 2;
constexpr int32_t kChannel = 3;
constexpr int32_t kSoundRange = 4096;
constexpr int32_t kViewOffsetX = 640;
constexpr int32_t kViewOffsetY = 409;
constexpr int32_t kViewSpeed = 8;

using sequencesupport::AtLastFrame;

} // namespace raisingvisual

CSpellVisualBless::CSpellVisualBless(const CResourceName& cell)
    : CSpellVisualCell(cell, 0, DRAW_LUMINANCE, 0, 0, raisingvisual::kPlayOnceThenRemove)
{
    m_pMainCell->SetSequence(raisingvisual::kFrontSequence);
}

// The visual stands on its target: the given point, height and extra are not used.
bool CSpellVisualBless::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t /*x*/, int32_t /*y*/,
                             int32_t /*height*/, int16_t /*extra*/)
{
    using namespace raisingvisual;
    CGameObject* pTarget = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(targetId, &pTarget) != CGameObjectRegistry::kDone) {
        sequencesupport::ReverseActiveTint();
        delete this;
        return false;
    }
    const POINT at = pTarget->m_pos;
    const int32_t nHeight = pTarget->m_height;
    bool bRaise = false;
    if (pTarget->GetObjectType() == CGameObject::TYPE_CREATURE) {
        auto& creature = static_cast<CGameSprite&>(*pTarget);
        bRaise = (sequencesupport::IsPartyMember(targetId) || sequencesupport::CutSceneRuns()) &&
                 (creature.GetDerivedStats().m_stateFlags & CComputedStats::STATE_DEAD) != 0;
        // Applied before anything is seen, so the body is raised even if
        // the visual cannot be shown.
        if (bRaise) {
            for (POSITION pos = m_effectList.GetHeadPosition(); pos != nullptr;)
                m_effectList.GetNext(pos)->ApplyEffect(&creature);
            m_effectList.Clear();
        }
    }
    g_pObjectRegistry->ReleaseShareFast(targetId);

    if (!bRaise) {
        sequenceskeleton::Fizzle(area, at, nHeight);
        sequencesupport::ReverseActiveTint();
        delete this;
        return false;
    }

    auto* pBehind = new CSpellVisualCell(m_cell, wallOcclusion, static_cast<int32_t>(m_drawFlags), blitFlags,
                                         m_blendValue, kPlayOnceThenRemove);
    pBehind->m_pMainCell->SetSequence(kBehindSequence);
    if (!PlaceInArea(area, at, nHeight, kListFront, CResourceName("STORI05"), kChannel, 0, 1)) {
        delete pBehind;
        return false;
    }
    pBehind->PlaceInArea(m_pArea, at, nHeight, kListBehind, CResourceName(), kChannel, 0, 1);
    m_targetId = targetId;
    m_sourceId = sourceId;
    if (!sequencesupport::CutSceneRuns()) {
        if (g_pSpellVisualMode != nullptr && g_pSpellVisualMode->m_modeValue == 0)
            g_pSpellVisualMode->SetMode(m_pArea, 1, 0, GetId());
        sequenceskeleton::BorrowView(at, POINT{kViewOffsetX, kViewOffsetY}, kViewSpeed);
    }
    return true;
}

void CSpellVisualBless::Update()
{
    using namespace raisingvisual;
    m_pMainCell->NextFrame();
    if (m_pMainCell->GetFrame() == RISE_FRAME) {
        if (g_pSpellVisualMode != nullptr)
            g_pSpellVisualMode->PlaySoundAt(CResourceName("BLESS03"), m_pArea, 0, 0, 0, 0, kChannel, kSoundRange);
        if (m_targetId >= 0) {
            sequencesupport::Held target(m_targetId);
            if (CGameSprite* pCreature = target.Creature())
                pCreature->SetSequence(RISE_SEQUENCE);
        }
        return;
    }
    if (AtLastFrame(*m_pMainCell)) {
        sequencesupport::ReverseActiveTint();
        if (!sequencesupport::CutSceneRuns()) {
            sequenceskeleton::ReturnView();
            screensequence::LeaveModeIfHeld(*this);
        }
        RemoveAndDelete();
    }
}
