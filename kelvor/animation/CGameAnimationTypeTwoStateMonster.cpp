// The two-state monster animation type (id 0x3000, stem "MAKH"): a body and
// an under-layer of three groups each that move together, the roaming and
// fixed states with their sequence tables, and the draw of each layer in a
// pass of its own.
#include "animation/ObjAnimation.h"

#include "area/Vantorix.h"
#include "frame/Dravek.h"

namespace twostatemonster {

constexpr uint8_t kLastStoredDirection = 9;
constexpr double kMoveScale = 6.0;
constexpr RECT kEllipse = {-24, -18, 24, 18};
constexpr uint8_t kPersonalSpace = 5;
constexpr int16_t kFixCode = 15;      // roaming: enters the fixed state
constexpr int16_t kReleaseCode = 16;  // fixed: roams again

// Group (0 for G1), row and code in effect of each code 1 to 16, in each
// state.
constexpr CSheetFamily::CSequenceTable kRoaming = {
    {1, 0, 8},  {1, 0, 8},  {1, 0, 8},  {1, 0, 8},  {1, 0, 8},  {0, 0, 6},  {1, 0, 7},  {1, 0, 8},
    {1, 0, 8},  {0, 0, 10}, {0, 0, 11}, {1, 0, 8},  {1, 0, 8},  {1, 0, 8},  {1, 1, 15}, {1, 0, 8},
};
constexpr CSheetFamily::CSequenceTable kFixed = {
    {0, 1, 1},  {0, 3, 8},  {0, 3, 8},  {0, 3, 8},  {0, 3, 8},  {0, 1, 6},  {0, 3, 8},  {0, 3, 8},
    {0, 3, 8},  {0, 0, 10}, {0, 3, 8},  {2, 0, 0},  {2, 1, 0},  {2, 0, 0},  {0, 3, 8},  {1, 2, 16},
};

} // namespace twostatemonster

CGameAnimationTypeTwoStateMonster::CGameAnimationTypeTwoStateMonster(uint16_t nAnimationId,
                                                                     const uint8_t* /*pColors*/, uint16_t nFacing)
{
    m_animationId = nAnimationId;
    m_fixed = 0;
    m_sheets.m_hasColorRanges = 0;
    m_underLayer.m_hasColorRanges = 0;
    OBJANIMATION_ASSERT((nAnimationId & 0x0F00) == 0x000);
    m_attributeB = 255;
    m_baseMoveScale = m_currentMoveScale = twostatemonster::kMoveScale;
    m_ellipseRect = twostatemonster::kEllipse;
    m_personalSpace = twostatemonster::kPersonalSpace;
    CSheetFamily::SetFamilyDirectionOffsets(*this);
    m_fallSound = "FAL_03B";

    m_sheets.LoadSheets(STEM);
    m_underLayer.LoadSheets(UNDER_LAYER_STEM);
    m_underLayer.m_sheetRow = 0;
    m_underLayer.m_lastStoredDirection = twostatemonster::kLastStoredDirection;
    m_underLayer.PrepareMirror();
    m_sheets.Finish(0, twostatemonster::kLastStoredDirection, static_cast<int16_t>(nFacing));
}

// ---- Slots -----------------------------------------------------------------------------------

void CGameAnimationTypeTwoStateMonster::GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t /*nHeight*/)
{
    OBJANIMATION_ASSERT(m_sheets.m_currentCell != nullptr);
    OBJANIMATION_ASSERT(m_underLayer.m_currentCell != nullptr);
    if (m_sheets.m_currentCell == nullptr || m_underLayer.m_currentCell == nullptr)
        return;
    CGameAnimationTypeLayeredMonster::UnionFrameBounds(*m_sheets.m_currentCell, *m_underLayer.m_currentCell, rFrame,
                                                       ptCentre);
    m_frameSize = SIZE{rFrame.right, rFrame.bottom};
    m_frameCentre = ptCentre;
}

void CGameAnimationTypeTwoStateMonster::CalculateFrameRect(RECT& rFrame, const POINT& ptPosition,
                                                           const POINT& ptCentre, int32_t nVerticalOffset,
                                                           int32_t nWidth, int32_t nHeight)
{
    m_sheets.CalculateFrameRect(rFrame, ptPosition, ptCentre, nVerticalOffset, nWidth, nHeight, IsMirrored());
}

void CGameAnimationTypeTwoStateMonster::SetDirection(int16_t nDirection)
{
    OBJANIMATION_ASSERT(m_sheets.m_currentCell != nullptr);
    OBJANIMATION_ASSERT(m_underLayer.m_currentCell != nullptr);
    m_sheets.SetDirection(nDirection);
    m_underLayer.SetDirection(nDirection);
}

BOOL CGameAnimationTypeTwoStateMonster::IsMirrored()
{
    return m_sheets.IsMirrored();
}

BOOL CGameAnimationTypeTwoStateMonster::IsSequenceStart()
{
    return m_sheets.IsSequenceStart();
}

BOOL CGameAnimationTypeTwoStateMonster::IsSequenceEnd()
{
    return m_sheets.IsSequenceEnd();
}

void CGameAnimationTypeTwoStateMonster::NextFrame()
{
    m_sheets.NextFrame();
    m_underLayer.NextFrame();
}

void CGameAnimationTypeTwoStateMonster::PrevFrame()
{
    m_sheets.PrevFrame();
    m_underLayer.PrevFrame();
}

// Both layers take the group and row of the state's table; code 15 fixes a
// roaming monster and 16 releases a fixed one. Codes 7 and 8 in effect start
// on a random frame, code 1 one frame before the first.
int16_t CGameAnimationTypeTwoStateMonster::SetSequence(int16_t nCode, int32_t /*nObjectId*/)
{
    OBJANIMATION_ASSERT(nCode >= CSheetFamily::FIRST_CODE && nCode <= CSheetFamily::LAST_CODE);
    if (nCode < CSheetFamily::FIRST_CODE || nCode > CSheetFamily::LAST_CODE)
        return nCode;
    const CSheetFamily::CSequenceEntry& entry =
        (m_fixed != 0 ? twostatemonster::kFixed : twostatemonster::kRoaming)[nCode - CSheetFamily::FIRST_CODE];
    if (m_fixed == 0 && nCode == twostatemonster::kFixCode)
        m_fixed = 1;
    else if (m_fixed != 0 && nCode == twostatemonster::kReleaseCode)
        m_fixed = 0;
    for (CSheetFamily* pLayer : {&m_sheets, &m_underLayer}) {
        pLayer->SelectSheet(entry.sheet);
        pLayer->m_sheetRow = entry.row;
    }
    SetDirection(m_sheets.m_direction);

    CCellImage* pBody = m_sheets.m_currentCell;
    CCellImage* pUnder = m_underLayer.m_currentCell;
    if (pBody == nullptr || pUnder == nullptr)
        return entry.code;
    const bool bRandom = entry.code == 7 || entry.code == 8;
    const int16_t nFrame = bRandom ? static_cast<int16_t>(GetRandomInRange(pBody->GetFrameCount(), 0)) : 0;
    pBody->SetFrame(nFrame);
    pUnder->SetFrame(nFrame);
    if (entry.code == 1)
        PrevFrame();
    return entry.code;
}

// Each layer, the under-layer first, is placed by its own frame and drawn
// through the viewport in a pass of its own; the light colour becomes its
// tint and stays after the draw.
void CGameAnimationTypeTwoStateMonster::Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface,
                                               const RECT& /*rFrame*/, const POINT& ptPosition,
                                               const POINT& /*ptCentre*/, DWORD dwFlags, COLORREF rgbTint,
                                               const RECT& /*rScreen*/, uint8_t nPolygon, BOOL bOutline,
                                               int32_t nVerticalOffset, uint8_t nTranslucent)
{
    OBJANIMATION_ASSERT(pViewport != nullptr);
    OBJANIMATION_ASSERT(pTarget != nullptr);
    OBJANIMATION_ASSERT(m_sheets.m_currentCell != nullptr);
    OBJANIMATION_ASSERT(m_underLayer.m_currentCell != nullptr);
    if (pViewport == nullptr || pTarget == nullptr || m_sheets.m_currentCell == nullptr ||
        m_underLayer.m_currentCell == nullptr)
        return;

    CSheetFamily::CRenderSwitches switches;
    switches.tint = CSheetFamily::CTintUse::Replace;
    for (CSheetFamily* pLayer : {&m_underLayer, &m_sheets}) {
        SIZE size{};
        POINT centre{};
        pLayer->m_currentCell->GetFrameSize(size, FALSE);
        pLayer->m_currentCell->GetFrameCenter(centre, FALSE);
        const RECT rLayer = {0, 0, size.cx, size.cy};
        RECT rScreen{};
        CalculateFrameRect(rScreen, ptPosition, centre, nVerticalOffset, size.cx, size.cy);
        pLayer->Render(pViewport, pTarget, nSurface, rLayer, ptPosition, centre, dwFlags, rgbTint, rScreen, nPolygon,
                       bOutline, nVerticalOffset, nTranslucent, switches);
    }
}

// ---- Colours ---------------------------------------------------------------------------------
// The body alone takes colour effects, on the whole image whatever the
// range; the under-layer keeps its colours.

void CGameAnimationTypeTwoStateMonster::ResetColorEffect(uint8_t nLocation)
{
    if (CColorLocation::Layer(nLocation) == CColorLocation::Body)
        m_sheets.ResetColorEffect(CSheetFamily::PART_BODY);
}

void CGameAnimationTypeTwoStateMonster::ResetColorEffects()
{
    m_sheets.ResetColorEffects();
}

void CGameAnimationTypeTwoStateMonster::SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor,
                                                       uint8_t nPeriod)
{
    if (CColorLocation::Layer(nLocation) == CColorLocation::Body)
        m_sheets.SetColorEffect(nKind, CSheetFamily::PART_BODY, dwColor, nPeriod);
}

void CGameAnimationTypeTwoStateMonster::SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod)
{
    m_sheets.SetColorEffectAll(nKind, dwColor, nPeriod);
}
