// The fixed-facing animation type (ids 0x4000 to 0x4FFF): figures drawn from
// one cell resource that stores sixteen facings per sequence and that keep
// the facing they were built with. The colour and frame steps are the sheet
// family's; the facing, the sequence step and the draw are its own, since
// the figure is never mirrored and never turns.
#include "animation/ObjAnimation.h"

#include "area/Vantorix.h"
#include "frame/Dravek.h"
#include "video/DkVideo.h"

#include <algorithm>

namespace fixedfacinganimation {

constexpr int16_t kStartRow = 1;
// Cycles in one stored sequence: one per facing.
constexpr int32_t kCyclesPerRow = 16;
// The viewport's cell step starts from what is on screen, never mirrored.
constexpr DWORD kPrepareFromScreen = 1;

constexpr RECT kBigEllipse = {-24, -18, 24, 18};
constexpr uint8_t kBigPersonalSpace = 5;

// Code i + 1: the stored sequence and the code in effect. The sheet column
// is unused (there is one image).
constexpr CSheetFamily::CSequenceTable kSequences = {
    {0, 3, 1}, {0, 0, 8}, {0, 0, 8}, {0, 2, 4}, {0, 0, 8}, {0, 3, 6}, {0, 1, 7},  {0, 0, 8},
    {0, 0, 8}, {0, 4, 10}, {0, 0, 8}, {0, 0, 8}, {0, 0, 8}, {0, 0, 8}, {0, 0, 8}, {0, 0, 8},
};

// One channel of the combined tint: the given tint darkens the cell's.
BYTE CombineChannel(BYTE nOwn, BYTE nGiven)
{
    return static_cast<BYTE>(std::max(0, int32_t(nOwn) + int32_t(nGiven) - 255));
}

} // namespace fixedfacinganimation

CGameAnimationTypeFixedFacing::CGameAnimationTypeFixedFacing(uint16_t nAnimationId, const uint8_t* pColors,
                                                             uint16_t nFacing)
{
    m_animationId = nAnimationId;
    m_fallSound = "";
    m_sheets.m_hasColorRanges = 1;
    if (!ApplyKind())
        OBJANIMATION_ASSERT(FALSE);
    CSheetFamily::SetFamilyDirectionOffsets(*this);

    // The stem alone names the one image; no east image, whatever Sprite
    // Mirror says.
    m_sheets.m_sheets[0].SetResource(CResourceName(m_stem));
    m_sheets.SelectSheet(0);
    m_sheets.ApplyColors(pColors);
    m_sheets.m_sheetRow = fixedfacinganimation::kStartRow;
    m_facing = static_cast<int16_t>(nFacing);
}

// The defaults are the root's (attributes A 47, B 0, the root's ellipse) with
// colour ranges on; "SNOMC" and the like are the men's, "SNOWC" the women's.
BOOL CGameAnimationTypeFixedFacing::ApplyKind()
{
    const uint16_t nKind = m_animationId & 0x0F00;
    const bool bFirstVariant = (m_animationId & 0x00F0) == 0x00;
    const uint16_t nNibble = m_animationId & 0x000F;
    switch (nKind) {
    case 0x000:
        if (nNibble == 0) {
            m_stem = bFirstVariant ? "SNOMC" : "SNOWC";
            m_attributeB = 255;
        } else if (nNibble == 2) {
            m_stem = bFirstVariant ? "SNOMM" : "SNOWM";
        } else {
            return FALSE;
        }
        break;
    case 0x100:
        if (nNibble == 0) {
            m_stem = bFirstVariant ? "SSIMC" : "SSIWC";
            m_attributeB = 255;
        } else if (nNibble == 1) {
            m_stem = "SSIMS";
            m_attributeB = 255;
        } else if (nNibble == 2) {
            m_stem = bFirstVariant ? "SSIMM" : "SSIWM";
        } else {
            return FALSE;
        }
        break;
    case 0x200:
        m_stem = "SHMCM";
        break;
    case 0x300:
        m_stem = "MSPLG1";
        m_sheets.m_hasColorRanges = 0;
        m_ellipseRect = fixedfacinganimation::kBigEllipse;
        m_personalSpace = fixedfacinganimation::kBigPersonalSpace;
        m_attributeB = 255;
        m_attributeA = 45;
        break;
    case 0x400:
        m_stem = bFirstVariant ? "LHMC" : "LHFC";
        m_backList = 1;
        break;
    case 0x500:
        m_stem = "LFAM";
        m_backList = 1;
        break;
    case 0x600:
        m_stem = "LDMF";
        m_backList = 1;
        break;
    case 0x700:
        m_stem = bFirstVariant ? "LEMF" : "LEFF";
        m_backList = 1;
        break;
    case 0x800:
        m_stem = "LIMC";
        m_backList = 1;
        break;
    default:
        return FALSE;
    }
    return TRUE;
}

// ---- Slots -----------------------------------------------------------------------------------

void CGameAnimationTypeFixedFacing::GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t /*nHeight*/)
{
    m_sheets.GetCurrentFrameBounds(rFrame, ptCentre);
}

void CGameAnimationTypeFixedFacing::CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                                       int32_t nVerticalOffset, int32_t nWidth, int32_t nHeight)
{
    m_sheets.CalculateFrameRect(rFrame, ptPosition, ptCentre, nVerticalOffset, nWidth, nHeight, FALSE);
}

BOOL CGameAnimationTypeFixedFacing::IsSequenceStart()
{
    return m_sheets.IsSequenceStart();
}

BOOL CGameAnimationTypeFixedFacing::IsSequenceEnd()
{
    return m_sheets.IsSequenceEnd();
}

void CGameAnimationTypeFixedFacing::NextFrame()
{
    m_sheets.NextFrame();
}

void CGameAnimationTypeFixedFacing::PrevFrame()
{
    m_sheets.PrevFrame();
}

// The family's draw without mirroring: the cell step always starts from the
// screen, the shadow is always drawn translucent and there is no
// wall-polygon step.
void CGameAnimationTypeFixedFacing::Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface,
                                           const RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                           DWORD dwFlags, COLORREF rgbTint, const RECT& /*rScreen*/,
                                           uint8_t /*nPolygon*/, BOOL bOutline, int32_t nVerticalOffset,
                                           uint8_t nTranslucent)
{
    CCellImage* pCell = m_sheets.m_currentCell;
    OBJANIMATION_ASSERT(pViewport != nullptr);
    OBJANIMATION_ASSERT(pTarget != nullptr);
    OBJANIMATION_ASSERT(pCell != nullptr);
    if (pViewport == nullptr || pTarget == nullptr || pCell == nullptr)
        return;

    const POINT ptDraw = {ptPosition.x, ptPosition.y + nVerticalOffset};
    pViewport->DrawCell(rFrame, fixedfacinganimation::kPrepareFromScreen, nSurface, ptDraw, ptCentre);
    if (!pViewport->LockBackBuffer(rFrame))
        return;

    const COLORREF rgbOwn = pCell->m_imageState.GetTintColor();
    pCell->m_imageState.SetTintColor(RGB(fixedfacinganimation::CombineChannel(GetRValue(rgbOwn), GetRValue(rgbTint)),
                                         fixedfacinganimation::CombineChannel(GetGValue(rgbOwn), GetGValue(rgbTint)),
                                         fixedfacinganimation::CombineChannel(GetBValue(rgbOwn), GetBValue(rgbTint))));
    DWORD dwCellFlags = dwFlags | CellFlagTranslucentShadow;
    int32_t nAlpha = 0;
    if (nTranslucent != 0) {
        dwCellFlags |= CellFlagTranslucent;
        nAlpha = nTranslucent;
    }
    pViewport->RenderIntoBackBuffer(pCell, ptCentre.x, ptCentre.y, dwCellFlags, nAlpha);
    pCell->m_imageState.SetTintColor(rgbOwn);

    if (bOutline)
        pViewport->UnlockBackBuffer(&rFrame, POINT{ptDraw.x + ptCentre.x, ptDraw.y + ptCentre.y});
    else
        pViewport->UnlockBackBuffer(nullptr, POINT{0, 0});
    pViewport->DrawSurface(nSurface, rFrame, ptDraw.x, ptDraw.y, ptCentre.x, ptCentre.y, 0);
}

void CGameAnimationTypeFixedFacing::ResetColorEffect(uint8_t nLocation)
{
    m_sheets.ResetColorEffect(nLocation);
}

void CGameAnimationTypeFixedFacing::ResetColorEffects()
{
    m_sheets.ResetColorEffects();
}

void CGameAnimationTypeFixedFacing::SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor,
                                                   uint8_t nPeriod)
{
    m_sheets.SetColorEffect(nKind, nLocation, dwColor, nPeriod);
}

void CGameAnimationTypeFixedFacing::SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod)
{
    m_sheets.SetColorEffectAll(nKind, dwColor, nPeriod);
}

void CGameAnimationTypeFixedFacing::SetColorRange(uint8_t nLocation, uint8_t nValue)
{
    m_sheets.SetColorRange(nLocation, nValue);
}

void CGameAnimationTypeFixedFacing::SetColorRangeAll(uint8_t nValue)
{
    m_sheets.SetColorRangeAll(nValue);
}

// The stored sequence's cycle for the built facing; the idle codes in effect
// (7 and 8) start on a random frame, code 1 one frame back.
int16_t CGameAnimationTypeFixedFacing::SetSequence(int16_t nCode, int32_t /*nObjectId*/)
{
    OBJANIMATION_ASSERT(nCode >= CSheetFamily::FIRST_CODE && nCode <= CSheetFamily::LAST_CODE);
    if (nCode < CSheetFamily::FIRST_CODE || nCode > CSheetFamily::LAST_CODE)
        return nCode;
    const CSheetFamily::CSequenceEntry& entry = fixedfacinganimation::kSequences[nCode - CSheetFamily::FIRST_CODE];
    CCellImage* pCell = m_sheets.m_baseCell;
    m_sheets.m_currentCell = pCell;
    OBJANIMATION_ASSERT(pCell != nullptr);
    if (pCell == nullptr)
        return entry.code;
    m_sheets.m_sheetRow = entry.row;
    pCell->SetSequence(static_cast<uint16_t>(fixedfacinganimation::kCyclesPerRow * entry.row + m_facing));
    if (entry.code == 7 || entry.code == 8)
        pCell->SetFrame(static_cast<int16_t>(GetRandomInRange(pCell->GetFrameCount(), 0)));
    else
        pCell->SetFrame(0);
    if (entry.code == 1)
        PrevFrame();
    return entry.code;
}
