// The three-sheet monster animation type (ids 0x9000 to 0x9FFF): one kind
// whose sequences are spread over sheets G1, G2 and G3, with facings up to 9
// stored.
#include "animation/ObjAnimation.h"

#include "area/Vantorix.h"

namespace threesheetanimation {

// Until the first SetSequence call the sheets show this row of G1, because LoadSheets leaves the
// first sheet selected.
constexpr int16_t kStartRow = 0;
// Facings 0 to 9 have pictures in the main sheets; 10 to 15 are mirrored from them, or come from
// the east sheets while Sprite Mirror is off.
constexpr uint8_t kLastStoredDirection = 9;

// Smaller than what SetSize would derive for a personal space of 5: there r = 2 gives 32 by 24,
// here the half-axes are 24 by 18.
constexpr RECT kEllipse = {-24, -18, 24, 18};
// Written straight to the member, past the rounding in SetSize, so the value itself must be odd.
constexpr uint8_t kPersonalSpace = 5;

// G1 holds the idle and standing rows, G3 the moving, attacking and dying
// ones and G2 the spell rows (codes 12 to 14, which answer 0). The codes
// without a row of their own play the idle row and answer 8.
constexpr CSheetFamily::CSequenceTable kSequences = {
    {2, 2, 1},  {2, 0, 2},  {0, 1, 8},  {2, 1, 4},  {0, 1, 8},  {2, 2, 6},  {0, 0, 7},  {0, 1, 8},
    {0, 1, 8},  {2, 3, 10}, {0, 2, 11}, {1, 0, 0},  {1, 1, 0},  {1, 0, 0},  {0, 1, 8},  {0, 1, 8},
};

} // namespace threesheetanimation

// The order matters: the colour-range switch comes before ApplyColors, which works only while it
// is set, and the sheets are loaded before the palette is handed to them. Finish comes last
// because it calls back into this class's SetDirection. The factory has already reduced nFacing to
// 0 to 15.
CGameAnimationTypeThreeSheetMonster::CGameAnimationTypeThreeSheetMonster(uint16_t nAnimationId,
                                                                         const uint8_t* pColors, uint16_t nFacing)
{
    m_animationId = nAnimationId;
    // The class holds one kind.
    OBJANIMATION_ASSERT((m_animationId & 0x0F00) == 0x000);
    // Both scales start equal, so a ResetMoveScale before any SetMoveScale changes nothing.
    m_baseMoveScale = m_currentMoveScale = 6.0;
    m_attributeB = 255;
    m_ellipseRect = threesheetanimation::kEllipse;
    m_personalSpace = threesheetanimation::kPersonalSpace;
    m_attributeC = 8;
    m_fallSound = "FAL_03B";
    m_sheets.m_hasColorRanges = 1;
    CSheetFamily::SetFamilyDirectionOffsets(*this);

    m_sheets.LoadSheets("MOGR");
    m_sheets.ApplyColors(pColors);
    m_sheets.Finish(threesheetanimation::kStartRow, threesheetanimation::kLastStoredDirection,
                    static_cast<int16_t>(nFacing));
}

// ---- Slots -----------------------------------------------------------------------------------

void CGameAnimationTypeThreeSheetMonster::GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t /*nHeight*/)
{
    m_sheets.GetCurrentFrameBounds(rFrame, ptCentre);
}

// The mirror state is passed along because a mirrored frame counts its hot spot from the right
// edge.
void CGameAnimationTypeThreeSheetMonster::CalculateFrameRect(RECT& rFrame, const POINT& ptPosition,
                                                             const POINT& ptCentre, int32_t nVerticalOffset,
                                                             int32_t nWidth, int32_t nHeight)
{
    m_sheets.CalculateFrameRect(rFrame, ptPosition, ptCentre, nVerticalOffset, nWidth, nHeight, IsMirrored());
}

// Finish and the sequence step reach this through the owner reference, so it must not call
// SetSequence in turn.
void CGameAnimationTypeThreeSheetMonster::SetDirection(int16_t nDirection)
{
    m_sheets.SetDirection(nDirection);
}

// The terrain does not change the monster's step.
char* CGameAnimationTypeThreeSheetMonster::GetWalkingSound(int16_t /*nTerrainKind*/)
{
    // The seventh character, the blank, is replaced: four equally placed choices, three letters
    // and the bare name. The caller frees the result.
    return CSheetFamily::MakeWalkingSound("WAL_09 ", 4);
}

BOOL CGameAnimationTypeThreeSheetMonster::IsMirrored()
{
    return m_sheets.IsMirrored();
}

BOOL CGameAnimationTypeThreeSheetMonster::IsSequenceStart()
{
    return m_sheets.IsSequenceStart();
}

BOOL CGameAnimationTypeThreeSheetMonster::IsSequenceEnd()
{
    return m_sheets.IsSequenceEnd();
}

void CGameAnimationTypeThreeSheetMonster::NextFrame()
{
    m_sheets.NextFrame();
}

// SetSequence also comes through here for code 1, to step back once from frame 0.
void CGameAnimationTypeThreeSheetMonster::PrevFrame()
{
    m_sheets.PrevFrame();
}

void CGameAnimationTypeThreeSheetMonster::Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface,
                                                 const RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                                 DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen,
                                                 uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset,
                                                 uint8_t nTranslucent)
{
    // The defaults keep the wall-polygon step and darken the tint for this draw only: an own
    // channel of 200 with a given 200 draws as 145.
    const CSheetFamily::CRenderSwitches switches;
    m_sheets.Render(pViewport, pTarget, nSurface, rFrame, ptPosition, ptCentre, dwFlags, rgbTint, rScreen, nPolygon,
                    bOutline, nVerticalOffset, nTranslucent, switches);
}

void CGameAnimationTypeThreeSheetMonster::ResetColorEffect(uint8_t nLocation)
{
    m_sheets.ResetColorEffect(nLocation);
}

void CGameAnimationTypeThreeSheetMonster::ResetColorEffects()
{
    m_sheets.ResetColorEffects();
}

void CGameAnimationTypeThreeSheetMonster::SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor,
                                                         uint8_t nPeriod)
{
    m_sheets.SetColorEffect(nKind, nLocation, dwColor, nPeriod);
}

void CGameAnimationTypeThreeSheetMonster::SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod)
{
    m_sheets.SetColorEffectAll(nKind, dwColor, nPeriod);
}

// The low nibble picks the range: 0x03 is range 3 of the body, while 0x13 names a part this
// creature lacks and changes nothing.
void CGameAnimationTypeThreeSheetMonster::SetColorRange(uint8_t nLocation, uint8_t nValue)
{
    m_sheets.SetColorRange(nLocation, nValue);
}

void CGameAnimationTypeThreeSheetMonster::SetColorRangeAll(uint8_t nValue)
{
    m_sheets.SetColorRangeAll(nValue);
}

// Entry nCode - 1 decides: code 13 shows row 1 of G2 and answers 0; code 5 has no row of its own,
// so it plays row 1 of G1 from a random frame and answers 8. Callers must go by the answer, not by
// the code they asked for.
int16_t CGameAnimationTypeThreeSheetMonster::SetSequence(int16_t nCode, int32_t /*nObjectId*/)
{
    return m_sheets.SetSequence(threesheetanimation::kSequences, nCode);
}
