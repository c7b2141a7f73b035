// The fixed-facing animation type (ids 0x4000 to 0x4FFF): figures drawn from
// one cell resource that stores sixteen facings per sequence and that keep
// the facing they were built with. The colour, frame and draw steps are the
// sheet family's (drawn as never mirrored); the facing and the sequence step
// are its own, since the figure never turns.
#include "animation/ObjAnimation.h"

#include "area/Vantorix.h"
#include "frame/Dravek.h"
#include "video/DkVideo.h"


namespace fixedfacinganimation {

constexpr int16_t kStartRow = 1;
// Cycles in one stored sequence: one per facing.
constexpr int32_t kCyclesPerRow = 16;

constexpr RECT kBigEllipse = {-24, -18, 24, 18};
constexpr uint8_t kBigPersonalSpace = 5;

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

// The family's draw for images never prepared for mirroring: never
// mirrored, the cell step always starts from the screen, the shadow is
// always drawn translucent, and there is no wall-polygon step.
void CGameAnimationTypeFixedFacing::Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface,
                                           const RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                           DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen, uint8_t nPolygon,
                                           BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent)
{
    CSheetFamily::CRenderSwitches switches;
    switches.wallPolygonPass = FALSE;
    switches.mirrorPrepared = CSheetFamily::CMirrorPrepared::Never;
    m_sheets.Render(pViewport, pTarget, nSurface, rFrame, ptPosition, ptCentre, dwFlags, rgbTint, rScreen, nPolygon,
                    bOutline, nVerticalOffset, nTranslucent, switches);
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

// The standing figures' table gives the stored sequence (its row) and the
// code in effect; the cycle is the stored sequence's for the built facing,
// and the frame starts as the family's.
int16_t CGameAnimationTypeFixedFacing::SetSequence(int16_t nCode, int32_t /*nObjectId*/)
{
    OBJANIMATION_ASSERT(nCode >= CSheetFamily::FIRST_CODE && nCode <= CSheetFamily::LAST_CODE);
    if (nCode < CSheetFamily::FIRST_CODE || nCode > CSheetFamily::LAST_CODE)
        return nCode;
    const CSheetFamily::CSequenceEntry& entry = CSheetFamily::STANDING_SEQUENCES[nCode - CSheetFamily::FIRST_CODE];
    CCellImage* pCell = m_sheets.m_baseCell;
    m_sheets.m_currentCell = pCell;
    OBJANIMATION_ASSERT(pCell != nullptr);
    if (pCell == nullptr)
        return entry.code;
    m_sheets.m_sheetRow = entry.row;
    pCell->SetSequence(static_cast<uint16_t>(fixedfacinganimation::kCyclesPerRow * entry.row + m_facing));
    m_sheets.StartFrame(entry.code, TRUE);
    return entry.code;
}
