// The ambient bird animation type (ids 0xD000 to 0xD4FF): one cell resource
// of two flight sequences of nine directions each, the kinds' stems and
// flight odds, and the always half-transparent draw.
#include "animation/ObjAnimation.h"

#include "area/Vantorix.h"
#include "frame/Dravek.h"

#include <iterator>

namespace ambientbird {

struct Kind {
    const char* stem;
    // A walking start flies flight sequence 0 with chance 1 in walkOdds; 0:
    // always flight sequence 1.
    int32_t walkOdds;
};
// By sub-kind 0x000 to 0x400.
constexpr Kind kKinds[] = {{"AEAG", 3}, {"AGUL", 5}, {"AVUL", 4}, {"ABIR", 6}, {"ABIR", 0}};

// The kind's row, or null for a kind the class refuses.
const Kind* FindKind(uint16_t nAnimationId)
{
    const uint16_t nKind = (nAnimationId & 0x0F00) >> 8;
    return nKind < std::size(kKinds) ? &kKinds[nKind] : nullptr;
}

constexpr double kMoveScale = 8.0;
constexpr int16_t kFirstCode = 1;
constexpr int16_t kLastCode = 16;
constexpr int16_t kStandingCode = 8;
constexpr int16_t kWalkingCode = 11;
constexpr int32_t kDirections = 16;
// The viewport's work-surface step: 1 starts from what is on screen.
constexpr DWORD kPrepareFromScreen = 1;
constexpr DWORD kMirrorX = 4;

} // namespace ambientbird

CGameAnimationTypeAmbientBird::CGameAnimationTypeAmbientBird(uint16_t nAnimationId, const uint8_t* /*pColors*/,
                                                             uint16_t nFacing)
{
    m_animationId = nAnimationId;
    CSheetFamily::SetFamilyDirectionOffsets(*this);
    m_attributeB = 255;
    m_fallSound = "";

    const ambientbird::Kind* pKind = ambientbird::FindKind(nAnimationId);
    OBJANIMATION_ASSERT(pKind != nullptr);
    if (pKind != nullptr) {
        m_baseMoveScale = m_currentMoveScale = ambientbird::kMoveScale;
        m_bodyCell.SetResource(CResourceName(CString(pKind->stem) + "G1"));
    }
    m_currentCell = m_baseCell = &m_bodyCell;
    m_flightSequence = 1;
    // The shadow entry draws in the colour key: a bird in the air has none.
    m_bodyCell.SetDrawShadow(0);
    m_lastStoredDirection = LAST_STORED_DIRECTION;
    SetDirection(static_cast<int16_t>(nFacing));
}

// ---- Slots -----------------------------------------------------------------------------------

void CGameAnimationTypeAmbientBird::GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t /*nHeight*/)
{
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    if (m_currentCell == nullptr)
        return;
    SIZE size{};
    POINT centre{};
    m_currentCell->GetFrameCenter(centre, FALSE);
    m_currentCell->GetFrameSize(size, FALSE);
    rFrame = RECT{0, 0, size.cx, size.cy};
    ptCentre = centre;
    m_frameSize = size;
    m_frameCentre = centre;
}

void CGameAnimationTypeAmbientBird::CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                                       int32_t nVerticalOffset, int32_t nWidth, int32_t nHeight)
{
    CSheetFamily::CalculateFrameRect(rFrame, ptPosition, ptCentre, nVerticalOffset, nWidth, nHeight, IsMirrored());
}

// Directions past the last stored one show the stored direction across the
// axis between 8 and 9 (9 shows 7, 15 shows 1), drawn mirrored.
void CGameAnimationTypeAmbientBird::SetDirection(int16_t nDirection)
{
    m_direction = nDirection;
    m_currentCell = m_baseCell;
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    if (m_currentCell == nullptr)
        return;
    const int32_t nStored = nDirection > m_lastStoredDirection ? ambientbird::kDirections - nDirection : nDirection;
    m_currentCell->SetSequence(static_cast<uint16_t>(m_flightSequence * DIRECTIONS_PER_SEQUENCE + nStored));
}

BOOL CGameAnimationTypeAmbientBird::IsSequenceStart()
{
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    return m_currentCell != nullptr && m_currentCell->GetFrame() == 0;
}

BOOL CGameAnimationTypeAmbientBird::IsSequenceEnd()
{
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    return m_currentCell != nullptr && m_currentCell->IsLastFrame(FALSE);
}

void CGameAnimationTypeAmbientBird::NextFrame()
{
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    if (m_currentCell != nullptr)
        m_currentCell->NextFrame();
}

void CGameAnimationTypeAmbientBird::PrevFrame()
{
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    if (m_currentCell != nullptr)
        m_currentCell->PrevFrame();
}

// Only a walking start picks a flight sequence; every other code keeps the
// one in use and stands for 8. Either way the cycle starts again.
int16_t CGameAnimationTypeAmbientBird::SetSequence(int16_t nCode, int32_t /*nObjectId*/)
{
    OBJANIMATION_ASSERT(nCode >= ambientbird::kFirstCode && nCode <= ambientbird::kLastCode);
    if (nCode < ambientbird::kFirstCode || nCode > ambientbird::kLastCode)
        return nCode;
    int16_t nInEffect = ambientbird::kStandingCode;
    if (nCode == ambientbird::kWalkingCode) {
        const ambientbird::Kind* pKind = ambientbird::FindKind(m_animationId);
        OBJANIMATION_ASSERT(pKind != nullptr);
        if (pKind != nullptr && pKind->walkOdds != 0)
            m_flightSequence = GetRandomInRange(pKind->walkOdds, 0) == 0 ? 0 : 1;
        else
            m_flightSequence = 1;
        nInEffect = ambientbird::kWalkingCode;
    }
    SetDirection(m_direction);
    if (m_currentCell != nullptr)
        m_currentCell->SetFrame(0);
    return nInEffect;
}

// Always half transparent, whatever the caller's translucency. The shaded
// bird darkens its tint by the light for this draw only and passes the wall
// polygons in front of it.
void CGameAnimationTypeAmbientBird::Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface,
                                           const RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                           DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen, uint8_t nPolygon,
                                           BOOL bOutline, int32_t nVerticalOffset, uint8_t /*nTranslucent*/)
{
    OBJANIMATION_ASSERT(pViewport != nullptr);
    OBJANIMATION_ASSERT(pTarget != nullptr);
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    if (pViewport == nullptr || pTarget == nullptr || m_currentCell == nullptr)
        return;

    const RECT rDraw = rFrame;
    const POINT ptDraw = {ptPosition.x, ptPosition.y + nVerticalOffset};
    const DWORD dwMirror = IsMirrored() ? ambientbird::kMirrorX : 0;
    pViewport->DrawCell(rDraw, dwMirror | ambientbird::kPrepareFromScreen, nSurface, ptDraw, ptCentre);
    if (!pViewport->LockBackBuffer(rDraw))
        return;

    const bool bShaded = m_animationId == SHADED_ID;
    const COLORREF rgbOwn = m_currentCell->m_imageState.GetTintColor();
    if (bShaded)
        m_currentCell->m_imageState.SetTintColor(CSheetFamily::DarkenTint(rgbOwn, rgbTint));
    pViewport->RenderIntoBackBuffer(m_currentCell, ptCentre.x, ptCentre.y, dwFlags | CellFlagTranslucent, DRAW_LEVEL);
    if (bShaded) {
        m_currentCell->m_imageState.SetTintColor(rgbOwn);
        const RECT rRaised = {rScreen.left, rScreen.top - nVerticalOffset, rScreen.right,
                              rScreen.bottom - nVerticalOffset};
        pViewport->DrawPolygon(ptPosition.x, ptPosition.y, nVerticalOffset, ptCentre, rRaised, nPolygon, dwMirror);
    }
    if (bOutline)
        pViewport->UnlockBackBuffer(&rDraw, POINT{ptDraw.x + ptCentre.x, ptDraw.y + ptCentre.y});
    else
        pViewport->UnlockBackBuffer(nullptr, POINT{0, 0});
    pViewport->DrawSurface(nSurface, rDraw, ptDraw.x, ptDraw.y, ptCentre.x, ptCentre.y, dwMirror);
}

// ---- Colours ---------------------------------------------------------------------------------
// A bird has one body image and no colour ranges: every effect is on the
// whole image, and the other parts' locations change nothing.

void CGameAnimationTypeAmbientBird::ResetColorEffect(uint8_t nLocation)
{
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    if (CColorLocation::Layer(nLocation) == CColorLocation::Body)
        ResetColorEffects();
}

void CGameAnimationTypeAmbientBird::ResetColorEffects()
{
    CSheetFamily::ResetImageColorEffect(m_bodyCell, FALSE, 0);
}

void CGameAnimationTypeAmbientBird::SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor,
                                                   uint8_t nPeriod)
{
    if (CColorLocation::Layer(nLocation) == CColorLocation::Body)
        SetColorEffectAll(nKind, dwColor, nPeriod);
}

void CGameAnimationTypeAmbientBird::SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod)
{
    CSheetFamily::SetImageColorEffect(m_bodyCell, FALSE, 0, nKind, dwColor, nPeriod);
}
