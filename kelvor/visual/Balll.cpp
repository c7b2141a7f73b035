// The ball ring: an unseen launcher that sets its balls out around the
// caster, and the balls, which hover on their ring points tied to the ring's
// centre by a bolt until the caster lets them go. Game tick only; the balls'
// Render runs inside the area's draw.
#include "visual/SpellVisualSequences.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/ZvGlobals.h"
#include "video/DkVidImage.h"

namespace ballring {

constexpr int16_t kBallType = 225;
constexpr int16_t kColourOption = 1;
constexpr int32_t kRingHalfWidth = 100;        // the ring is 200 wide and, squashed by 3/4, 150 high
constexpr int16_t kBallListType = 2;
constexpr int32_t kBobLimit = 5;
constexpr int32_t kLeastSpeed = 30;
constexpr int32_t kSpeedRange = 61;
constexpr int32_t kGlowHalfWidth = 20;
constexpr int32_t kGlowHalfHeight = 15;
constexpr uint8_t kGlowLevel = 255;
constexpr int32_t kBlendValue = 128;
constexpr int32_t kPlayRepeated = 2;
constexpr COLORREF kBoltCore = 0xFFF5FF;
constexpr COLORREF kBoltMiddle = 0xFF64FF;
constexpr COLORREF kBoltOuter = 0x643264;

// trunc(100 cos a) and trunc(100 x 3/4 sin a) of a whole degree 0..359.
POINT RingOffset(int32_t angle)
{
    double c = 0.0;
    double s34 = 0.0;
    if (g_pSpellVisualMode != nullptr) {
        c = g_pSpellVisualMode->m_cosineTable[angle];
        s34 = g_pSpellVisualMode->m_scaledSineTable[angle];
    } else {
        const double radians = angle * 3.14159265358979323846 / 180.0;
        c = std::cos(radians);
        s34 = std::sin(radians) * 3.0 / 4.0;
    }
    return POINT{static_cast<LONG>(kRingHalfWidth * c), static_cast<LONG>(kRingHalfWidth * s34)};
}

// Into the area's pixels; an area without a size only loses negative values.
LONG ClampInto(LONG value, int32_t size)
{
    return size > 0 ? std::clamp<LONG>(value, 0, size - 1) : std::max<LONG>(value, 0);
}

} // namespace ballring

// ---- Ring

CSpellVisualBalllRing::CSpellVisualBalllRing(int16_t count)
    : CProjectileFan(ballring::kBallType - 1, CResourceName("S034BALL"), count, ballring::kColourOption)
{
}

bool CSpellVisualBalllRing::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                                 int32_t /*height*/, int16_t /*extra*/)
{
    using namespace ballring;
    int32_t angle = crt::rand() % 360;
    // Tested before the step is worked out: a ring of no balls has nothing
    // to divide the circle by.
    if (m_children.IsEmpty() || m_count <= 0) {
        delete this;
        return false;
    }
    const int32_t step = 360 / m_count;

    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(sourceId, &pSource) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    // The centre is raised to where the caster's hands are.
    m_pos = pSource->m_pos;
    m_pos.y -= pSource->m_height;
    if (pSource->GetObjectType() == CGameObject::TYPE_CREATURE)
        m_pos.y -= static_cast<CGameSprite*>(pSource)->GetAnimation().GetValueB();
    g_pObjectRegistry->ReleaseShareFast(sourceId);

    const int32_t nWidth = area != nullptr ? area->viewport.worldWidth : 0;
    const int32_t nHeight = area != nullptr ? area->viewport.worldHeight : 0;
    bool bFirst = true;
    while (!m_children.IsEmpty()) {
        auto* pChild = static_cast<CProjectile*>(m_children.RemoveHead());
        // One fire sound serves the whole ring.
        if (bFirst)
            pChild->SetFireSound(CResourceName("BALLL02"));
        bFirst = false;
        for (POSITION pos = m_effectList.GetHeadPosition(); pos != nullptr;) {
            if (CGameEffect* pCopy = m_effectList.GetNext(pos)->Copy())
                pChild->AddEffect(pCopy);
        }
        const POINT offset = RingOffset(angle);
        const POINT point = {ClampInto(m_pos.x + offset.x, nWidth), ClampInto(m_pos.y + offset.y, nHeight)};
        angle = (angle + step) % 360;

        pChild->m_sendHitTriggersFlag = m_sendHitTriggersFlag;
        auto* pBall = dynamic_cast<CSpellVisualBalll*>(pChild);
        if (pBall != nullptr) {
            pBall->SetVisible(0);
            pBall->ringCentre = m_pos;
        }
        pChild->SetLaunchFromHeight(m_launchFromHeightFlag);
        pChild->SetSparkleTrail(m_sparkleTrailFlag);
        pChild->SetSparkleColour(m_sparkleColour);
        pChild->SetParentId(m_parentId);
        if (!pChild->Fire(area, sourceId, targetId, x, y, 0, kBallListType) || pBall == nullptr)
            continue;
        pBall->SetDrift(POINT{0, 0}, 0);
        pBall->m_pos = point;
        pBall->m_fixedPosition = ToFixedPoint(point);
        pBall->SetVisible(1);
    }
    delete this;
    return false;
}

// ---- Ball

CSpellVisualBalll::CSpellVisualBalll()
    : CSpellVisualCell(CResourceName("S034BALL"), 0, DRAW_LUMINANCE, 0, ballring::kBlendValue,
                       ballring::kPlayRepeated)
{
    using namespace ballring;
    m_pMainCell->SetSequence(0);
    m_pMainCell->SetFrame(0);
    SetLitByArea(0);
    SetLaunchFromHeight(1);
    m_heightMapOffset = 1;
    m_groundGlow = 1;
    m_glowHalfWidth = kGlowHalfWidth;
    m_glowHalfHeight = kGlowHalfHeight;
    m_glowLevel = kGlowLevel;
    m_secondCellFlag = 0;
    SetDirectionCount(1);
    // It hovers until its caster lets it go.
    m_speed = 0;
    bobStep = (crt::rand() & 1) != 0 ? 1 : -1;
    bobOffset = static_cast<int8_t>(crt::rand() % 5);
    m_updateMask = 1;
    SetArrivalSound(CResourceName("BALLL05"));
}

void CSpellVisualBalll::Update()
{
    using namespace ballring;
    m_height += bobStep;
    bobOffset = static_cast<int8_t>(bobOffset + bobStep);
    if (std::abs(bobOffset) > kBobLimit)
        bobStep = static_cast<int8_t>(-bobStep);

    bool bForming = false;
    int16_t nFrameBefore = 0;
    // Only a hovering ball that the cell update goes on to animate (and
    // cannot end) is looked at again afterwards.
    const bool bAnimates = fading == 0 && endTime == 0 && startDelay == 0 && followTarget == 0 && animating != 0;
    if (m_speed == 0) {
        if (IsSourceReleased() != 0) {
            m_speed = static_cast<int16_t>(kLeastSpeed + crt::rand() % kSpeedRange);
        } else if (m_pMainCell->GetSequence() == 0) {
            if (m_pMainCell->IsLastFrame(FALSE)) {
                m_pMainCell->SetSequence(1);
                m_pMainCell->SetFrame(0);
            } else {
                bForming = bAnimates;
                nFrameBefore = m_pMainCell->GetFrame();
            }
        }
    }

    CSpellVisualCell::Update();

    // The repeated play starts a sequence over on reaching its last frame,
    // so a forming sequence of several frames is never found standing on
    // it: its return to the first frame ends it as well.
    if (bForming && nFrameBefore > 0 && m_pMainCell->GetSequence() == 0 && m_pMainCell->GetFrame() == 0) {
        m_pMainCell->SetSequence(1);
        m_pMainCell->SetFrame(0);
    }
}

void CSpellVisualBalll::Render(CGameArea* area, CDisplayMode* mode, int32_t surface)
{
    if (m_speed == 0 && viewport != nullptr) {
        CVantorix& view = *viewport;
        int32_t nViewX = 0;
        int32_t nViewY = 0;
        view.GetViewPosition(nViewX, nViewY);
        const int32_t dx = view.viewRect.left - nViewX;
        const int32_t dy = view.viewRect.top - nViewY;
        view.DrawLightningBolt(surface, view.viewRect, ringCentre.x + dx, ringCentre.y + dy, m_pos.x + dx,
                               m_pos.y - m_height + dy, ballring::kBoltCore, ballring::kBoltMiddle,
                               ballring::kBoltOuter);
    }
    CSpellVisualCell::Render(area, mode, surface);
}
