// The large monster (ids 0xA000 to 0xAFFF) and the split monster (ids 0x1000
// to 0x1FFF): sheet-based creatures whose three sheets hold rows of 16
// cycles, one per facing, the split monster's sheets cut into pieces.
#include "animation/ObjAnimation.h"

#include "app/CKelvorDravek.h"
#include "area/Vantorix.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "video/DkVideo.h"

#include <algorithm>
#include <new>

namespace largemonster {

// A cycle number is the row times 16 plus the facing, so row 2, facing 5 is cycle 37. SetDirection
// and CycleFor both count on this layout.
constexpr int32_t kCyclesPerRow = 16;
constexpr int32_t kSheets = 3;
// Both constructors begin on row 0 of the first sheet, the row that code 11 selects.
constexpr int16_t kStartRow = 0;
// Facings 0 to 9 are drawn straight from the base sheets. Anything above 9 needs either separate
// east images or a mirrored drawing of a lower facing.
constexpr uint8_t kLastStoredDirection = 9;
// This is also the size of the local arrays in GetCurrentFrameBounds, so a kind with more pieces
// needs a larger value here.
constexpr uint8_t kPieces = 4;
// The viewport's horizontal mirror and its work-surface preparations (1
// starts from what is on screen, 2 from a cleared surface).
constexpr DWORD kMirrorX = 4;
constexpr DWORD kPrepareFromScreen = 1;
constexpr DWORD kPrepareCleared = 2;

// Sheet (0 for G1), row and code in effect for codes 1 to 16. Only the code
// in effect 7 starts on a random frame.
constexpr CSheetFamily::CSequenceTable kSequences = {
    {1, 3, 1}, {1, 1, 8}, {1, 1, 8}, {1, 2, 4},  {1, 1, 8}, {1, 3, 6}, {1, 0, 7}, {1, 1, 8},
    {1, 1, 8}, {1, 4, 10}, {0, 0, 11}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}, {1, 1, 8}, {1, 1, 8},
};
constexpr int16_t kRandomFrameCode = 7;

// The cycle of facing d in a row of 16 cycles. The facings 10 to 15 drawn
// mirrored show stored facings 6 to 1, except in row 0 of the first sheet,
// whose mirrored facings sit one further along (7 to 2).
int32_t MirroredCycle(int16_t nRow, int16_t nDirection, bool bFirstRowOfG1)
{
    // In row 0 of the first sheet facing 10 gives 16 - 10 = 6 and facing 15 gives 1. In row 2
    // facing 10 gives 32 + 17 - 10 = 39, which is place 7 of that row. The caller must pass a
    // facing above 9, since lower ones have a cycle of their own.
    return kCyclesPerRow * nRow + (bFirstRowOfG1 ? 16 - nDirection : 17 - nDirection);
}

} // namespace largemonster

// ---- Large monster ----------------------------------------------------------------------------

CGameAnimationTypeLargeMonster::CGameAnimationTypeLargeMonster(uint16_t nAnimationId, const uint8_t* pColors,
                                                               uint16_t nFacing)
{
    m_animationId = nAnimationId;
    m_sheets.m_hasColorRanges = 0;
    // ApplyKind reads m_animationId and fills m_stem, so it has to run after the id is stored and
    // before LoadSheets takes the stem.
    if (!ApplyKind())
        OBJANIMATION_ASSERT(FALSE);
    CSheetFamily::SetFamilyDirectionOffsets(*this);
    m_sheets.LoadSheets(m_stem);
    m_sheets.ApplyColors(pColors);
    m_sheets.Finish(largemonster::kStartRow, largemonster::kLastStoredDirection, static_cast<int16_t>(nFacing));
}

// The kind is the second hex digit of the id: 0xA000 gives 0x000 and 0xA100 gives 0x100. The
// values ahead of the switch are shared by both kinds and are written even when the digit is
// unknown and the result is FALSE. In that case the stem, the move scale and m_attributeC are left
// as they were.
BOOL CGameAnimationTypeLargeMonster::ApplyKind()
{
    m_attributeB = 255;
    m_ellipseRect = RECT{-24, -18, 24, 18};
    m_personalSpace = 5;
    m_fallSound = "FAL_03B";
    switch (m_animationId & 0x0F00) {
    case 0x000:
        m_stem = "MWYV";
        m_baseMoveScale = m_currentMoveScale = 8.0;
        m_attributeC = 8;
        return TRUE;
    case 0x100:
        m_stem = "MCAR";
        m_baseMoveScale = m_currentMoveScale = 6.0;
        // Only this kind sets m_attributeA; the kind 0x000 keeps the value that was there before.
        m_attributeA = 56;
        m_attributeC = 16;
        return TRUE;
    default:
        return FALSE;
    }
}

void CGameAnimationTypeLargeMonster::GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t /*nHeight*/)
{
    m_sheets.GetCurrentFrameBounds(rFrame, ptCentre);
}

void CGameAnimationTypeLargeMonster::CalculateFrameRect(RECT& rFrame, const POINT& ptPosition,
                                                        const POINT& ptCentre, int32_t nVerticalOffset,
                                                        int32_t nWidth, int32_t nHeight)
{
    m_sheets.CalculateFrameRect(rFrame, ptPosition, ptCentre, nVerticalOffset, nWidth, nHeight, IsMirrored());
}

// There are two ways to show a facing above 9. With Sprite Mirror off, the east image is used with
// the plain cycle: row 1, facing 12 is 16 + 12 = 28. With it on, the base image is used with a
// mirrored cycle: 16 + 17 - 12 = 21. Facings up to 9 take the base image and the plain cycle under
// either setting.
void CGameAnimationTypeLargeMonster::SetDirection(int16_t nDirection)
{
    CSheetFamily& s = m_sheets;
    // The facing is stored before the cell is checked, so it is kept even when there is no image
    // to turn.
    s.m_direction = nDirection;
    const bool bMirror = g_bSpriteMirror.load() != 0;
    const bool bEast = nDirection > s.m_lastStoredDirection;
    s.m_currentCell = !bMirror && bEast ? s.m_eastCell : s.m_baseCell;
    OBJANIMATION_ASSERT(s.m_currentCell != nullptr);
    if (s.m_currentCell == nullptr)
        return;
    const int32_t nCycle =
        !bMirror || !bEast
            ? largemonster::kCyclesPerRow * s.m_sheetRow + nDirection
            : largemonster::MirroredCycle(s.m_sheetRow, nDirection, s.m_baseCell == &s.m_sheets[0] && s.m_sheetRow == 0);
    s.m_currentCell->SetSequence(static_cast<uint16_t>(nCycle));
}

// The kind 0x100 has no second sound: the shared empty name, not to be freed.
char* CGameAnimationTypeLargeMonster::GetSoundB()
{
    if ((m_animationId & 0x0F00) == 0x100)
        return s_emptySoundName;
    return CSheetFamily::MakeWalkingSound("WAL_77 ", 2);
}

// The terrain is ignored. The kind decides both the sound name and the number passed with it, 4
// for the kind 0x100 and 2 otherwise.
char* CGameAnimationTypeLargeMonster::GetWalkingSound(int16_t /*nTerrainKind*/)
{
    if ((m_animationId & 0x0F00) == 0x100)
        return CSheetFamily::MakeWalkingSound("WAL_13 ", 4);
    return CSheetFamily::MakeWalkingSound("WAL_17 ", 2);
}

BOOL CGameAnimationTypeLargeMonster::IsMirrored()
{
    return m_sheets.IsMirrored();
}

BOOL CGameAnimationTypeLargeMonster::IsSequenceStart()
{
    return m_sheets.IsSequenceStart();
}

BOOL CGameAnimationTypeLargeMonster::IsSequenceEnd()
{
    return m_sheets.IsSequenceEnd();
}

void CGameAnimationTypeLargeMonster::NextFrame()
{
    m_sheets.NextFrame();
}

void CGameAnimationTypeLargeMonster::PrevFrame()
{
    m_sheets.PrevFrame();
}

void CGameAnimationTypeLargeMonster::Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface,
                                            const RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                            DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen, uint8_t nPolygon,
                                            BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent)
{
    // The value-initialised CRenderSwitches leaves each switch at its default, so this creature
    // asks for no special drawing from the shared renderer.
    m_sheets.Render(pViewport, pTarget, nSurface, rFrame, ptPosition, ptCentre, dwFlags, rgbTint, rScreen, nPolygon,
                    bOutline, nVerticalOffset, nTranslucent, CSheetFamily::CRenderSwitches{});
}

void CGameAnimationTypeLargeMonster::ResetColorEffect(uint8_t nLocation)
{
    m_sheets.ResetColorEffect(nLocation);
}

void CGameAnimationTypeLargeMonster::ResetColorEffects()
{
    m_sheets.ResetColorEffects();
}

void CGameAnimationTypeLargeMonster::SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor,
                                                    uint8_t nPeriod)
{
    m_sheets.SetColorEffect(nKind, nLocation, dwColor, nPeriod);
}

void CGameAnimationTypeLargeMonster::SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod)
{
    m_sheets.SetColorEffectAll(nKind, dwColor, nPeriod);
}

void CGameAnimationTypeLargeMonster::SetColorRange(uint8_t nLocation, uint8_t nValue)
{
    m_sheets.SetColorRange(nLocation, nValue);
}

void CGameAnimationTypeLargeMonster::SetColorRangeAll(uint8_t nValue)
{
    m_sheets.SetColorRangeAll(nValue);
}

// The family's sequence step, except that the walking code 8 starts on
// frame 0 here: only the idle code 7 starts on a random frame.
int16_t CGameAnimationTypeLargeMonster::SetSequence(int16_t nCode, int32_t /*nObjectId*/)
{
    return m_sheets.SetSequence(largemonster::kSequences, nCode, FALSE);
}

// ---- Split monster ----------------------------------------------------------------------------

CGameAnimationTypeSplitMonster::CGameAnimationTypeSplitMonster(uint16_t nAnimationId, const uint8_t* pColors,
                                                               uint16_t nFacing)
{
    m_animationId = nAnimationId;
    // ApplyKind also sets m_pieceCount, which sizes the allocation below and bounds the loops over
    // pieces, so it must come first.
    if (!ApplyKind())
        OBJANIMATION_ASSERT(FALSE);
    CSheetFamily::SetFamilyDirectionOffsets(*this);

    // One array holds the pieces of all three sheets, sheet after sheet. With 4 pieces that is 12
    // images: 0 to 3 for G1, 4 to 7 for G2 and 8 to 11 for G3. ForEachPiece and SetSequence rely
    // on this unbroken order.
    m_groupG1 = new (std::nothrow) CCellImage[largemonster::kSheets * m_pieceCount];
    OBJANIMATION_ASSERT(m_groupG1 != nullptr);
    // When the allocation fails the object still exists, but without images. ForEachPiece and
    // SetSequence test m_groupG1 for this case, and the drawing and frame methods test
    // m_currentCell.
    if (m_groupG1 == nullptr)
        return;
    // G2 and G3 are pointers into the G1 array and own nothing themselves.
    m_groupG2 = m_groupG1 + m_pieceCount;
    m_groupG3 = m_groupG1 + 2 * m_pieceCount;
    CCellImage* groups[largemonster::kSheets] = {m_groupG1, m_groupG2, m_groupG3};
    for (int32_t i = 0; i < m_pieceCount; ++i)
        for (int32_t g = 0; g < largemonster::kSheets; ++g) {
            CString sName;
            sName.Format("%sG%d%c", static_cast<LPCSTR>(m_stem), g + 1, char('1' + i));
            // Sheet and piece are both counted from 1 in the name: the first piece of G1 is
            // "MWYVG11" and the last piece of G3 is "MWYVG34". The piece is a single character, so
            // this scheme holds for up to nine pieces.
            groups[g][i].SetResource(CResourceName(sName));
        }
    // Both pointers address piece 0 of a sheet, and the other pieces are reached by index from
    // there. SetDirection copies m_baseCell to m_currentCell, so the base must be set before it is
    // called.
    m_baseCell = m_currentCell = m_groupG1;

    if (m_hasColorRanges == 1) {
        if (CBitmapImage* pGradient = CSheetFamily::GradientImage())
            for (int32_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
                m_palette.SetRangeFromBitmap(r, pColors[r], *pGradient);
        ForEachPiece([this](CCellImage& image) { image.SetPalette(m_palette); });
    }
    m_sheetRow = 0;
    // The pieces are always drawn through the work surface, mirrored or not.
    if (m_hasColorRanges == 0) {
        ForEachPiece([](CCellImage& image) { image.SetDrawShadow(0); });
    } else {
        CDisplayMode* pMode = CColorPalette::GetCurrentDisplayMode();
        m_palette.SetEntry(ImageShadowIndex, pMode != nullptr ? pMode->GetColorKeyRGB() : ImageColorKeyRGB);
    }
    m_lastStoredDirection = largemonster::kLastStoredDirection;
    // This comes last because it needs the base cell, the row and the piece count to give each
    // piece of G1 its first cycle.
    SetDirection(static_cast<int16_t>(nFacing));
}

CGameAnimationTypeSplitMonster::~CGameAnimationTypeSplitMonster()
{
    // Freeing the G1 pointer releases the pieces of all three sheets. G2 and G3 must not be
    // deleted as well, and a null pointer from a failed allocation does no harm here.
    delete[] m_groupG1;
}

BOOL CGameAnimationTypeSplitMonster::ApplyKind()
{
    // Only the kind digit 0 is accepted: 0x1000 passes, while 0x1100 returns FALSE before any
    // field is written.
    if ((m_animationId & 0x0F00) != 0x000)
        return FALSE;
    m_stem = "MWYV";
    m_baseMoveScale = m_currentMoveScale = 8.0;
    m_attributeB = 255;
    m_attributeC = 8;
    m_ellipseRect = RECT{-56, -42, 56, 42};
    m_personalSpace = 9;
    m_fallSound = "FAL_03B";
    m_hasColorRanges = 0;
    m_pieceCount = largemonster::kPieces;
    return TRUE;
}

// The visit covers the pieces of all three sheets and not just the sheet on show, so a colour
// effect set now still holds after SetSequence changes to another sheet.
template <class TVisit>
void CGameAnimationTypeSplitMonster::ForEachPiece(TVisit&& visit)
{
    if (m_groupG1 == nullptr)
        return;
    for (int32_t i = 0; i < largemonster::kSheets * m_pieceCount; ++i)
        visit(m_groupG1[i]);
}

// The union of the pieces: the centre is the furthest right and down of
// their centres, and the rectangle reaches every piece's far edge from it.
void CGameAnimationTypeSplitMonster::GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t /*nHeight*/)
{
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    if (m_currentCell == nullptr)
        return;
    POINT centres[largemonster::kPieces]{};
    SIZE sizes[largemonster::kPieces]{};
    // The limit keeps the loops inside the local arrays, whatever m_pieceCount says.
    const int32_t nPieces = std::min<int32_t>(m_pieceCount, largemonster::kPieces);
    for (int32_t i = 0; i < nPieces; ++i) {
        m_currentCell[i].GetFrameCenter(centres[i], FALSE);
        m_currentCell[i].GetFrameSize(sizes[i], FALSE);
    }
    // Taking the largest centre means that no piece begins left of or above the origin of the
    // union, so its left and top can stay 0.
    POINT centre = centres[0];
    for (int32_t i = 1; i < nPieces; ++i) {
        centre.x = std::max(centre.x, centres[i].x);
        centre.y = std::max(centre.y, centres[i].y);
    }
    RECT r{0, 0, 0, 0};
    for (int32_t i = 0; i < nPieces; ++i) {
        // With centres at 60 and 40 and widths of 100 and 90, the shared centre is 60. The first
        // piece reaches 100 and the second 90 + 60 - 40 = 110, so the union is 110 wide.
        r.right = std::max<LONG>(r.right, sizes[i].cx + centre.x - centres[i].x);
        r.bottom = std::max<LONG>(r.bottom, sizes[i].cy + centre.y - centres[i].y);
    }
    rFrame = r;
    ptCentre = centre;
    m_frameSize = SIZE{r.right, r.bottom};
    m_frameCentre = centre;
}

void CGameAnimationTypeSplitMonster::CalculateFrameRect(RECT& rFrame, const POINT& ptPosition,
                                                        const POINT& ptCentre, int32_t nVerticalOffset,
                                                        int32_t nWidth, int32_t nHeight)
{
    // Mirroring swaps the two sides of the centre. With position 200, width 100 and centre 30, the
    // left edge is 170 when drawn plainly and 200 - (100 - 30) = 130 when mirrored; the width
    // stays 100. The test matches the one in Render, so the rectangle and the drawing agree.
    const bool bMirrored = m_direction > largemonster::kLastStoredDirection;
    rFrame.left = bMirrored ? ptPosition.x - (nWidth - ptCentre.x) : ptPosition.x - ptCentre.x;
    rFrame.top = ptPosition.y - ptCentre.y + nVerticalOffset;
    rFrame.right = rFrame.left + nWidth;
    rFrame.bottom = rFrame.top + nHeight;
}

int32_t CGameAnimationTypeSplitMonster::CycleFor(int16_t nDirection) const
{
    if (nDirection <= largemonster::kLastStoredDirection)
        return largemonster::kCyclesPerRow * m_sheetRow + nDirection;
    // Comparing the base cell with m_groupG1 tells whether the first sheet is selected. Facing 12
    // in row 0 gives 16 - 12 = 4 on that sheet, but 17 - 12 = 5 on the other two.
    return largemonster::MirroredCycle(m_sheetRow, nDirection, m_baseCell == m_groupG1 && m_sheetRow == 0);
}

// Without east sheets the facings above 9 are mirrored whatever Sprite
// Mirror says.
void CGameAnimationTypeSplitMonster::SetDirection(int16_t nDirection)
{
    m_direction = nDirection;
    // The sheet is taken from m_baseCell each time, so this call is also what makes a sheet chosen
    // by SetSequence the current one.
    m_currentCell = m_baseCell;
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    if (m_currentCell == nullptr)
        return;
    const uint16_t nCycle = static_cast<uint16_t>(CycleFor(nDirection));
    // Only the pieces of the selected sheet are turned. The other sheets keep an old cycle until
    // SetSequence selects them and calls SetDirection again.
    for (int32_t i = 0; i < m_pieceCount; ++i)
        m_currentCell[i].SetSequence(nCycle);
}

char* CGameAnimationTypeSplitMonster::GetSoundB()
{
    return CSheetFamily::MakeWalkingSound("WAL_77 ", 2);
}

char* CGameAnimationTypeSplitMonster::GetWalkingSound(int16_t /*nTerrainKind*/)
{
    return CSheetFamily::MakeWalkingSound("WAL_17 ", 2);
}

BOOL CGameAnimationTypeSplitMonster::IsSequenceStart()
{
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    // Piece 0 speaks for the whole creature, because the pieces are set and stepped together.
    // IsSequenceEnd relies on the same rule.
    return m_currentCell != nullptr && m_currentCell->GetFrame() == 0;
}

BOOL CGameAnimationTypeSplitMonster::IsSequenceEnd()
{
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    return m_currentCell != nullptr && m_currentCell->IsLastFrame(FALSE);
}

void CGameAnimationTypeSplitMonster::NextFrame()
{
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    if (m_currentCell != nullptr)
        for (int32_t i = 0; i < m_pieceCount; ++i)
            m_currentCell[i].NextFrame();
}

void CGameAnimationTypeSplitMonster::PrevFrame()
{
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    if (m_currentCell != nullptr)
        for (int32_t i = 0; i < m_pieceCount; ++i)
            m_currentCell[i].PrevFrame();
}

// Each piece is drawn on its own with its own frame rectangle and centre;
// a piece whose buffer cannot be locked is skipped.
void CGameAnimationTypeSplitMonster::Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface,
                                            const RECT& /*rFrame*/, const POINT& ptPosition,
                                            const POINT& /*ptCentre*/, DWORD dwFlags, COLORREF rgbTint,
                                            const RECT& /*rScreen*/, uint8_t nPolygon, BOOL bOutline,
                                            int32_t nVerticalOffset, uint8_t nTranslucent)
{
    OBJANIMATION_ASSERT(pViewport != nullptr);
    OBJANIMATION_ASSERT(pTarget != nullptr);
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    if (pViewport == nullptr || pTarget == nullptr || m_currentCell == nullptr)
        return;

    // The vertical offset is folded into the drawing position here. The polygon step below takes
    // it out again, since it is handed the offset as a separate value.
    const POINT ptDraw = {ptPosition.x, ptPosition.y + nVerticalOffset};
    const DWORD dwMirror = m_direction > largemonster::kLastStoredDirection ? largemonster::kMirrorX : 0;
    // Translucent pieces have to blend with what is already on screen, so the work surface starts
    // from the screen for them and from a cleared surface otherwise.
    const DWORD dwPrepare = nTranslucent == 0 ? largemonster::kPrepareCleared : largemonster::kPrepareFromScreen;
    DWORD dwCellFlags = dwFlags;
    if (nTranslucent != 0)
        dwCellFlags |= CellFlagTranslucent;

    for (int32_t i = 0; i < m_pieceCount; ++i) {
        CCellImage& piece = m_currentCell[i];
        SIZE size{};
        POINT centre{};
        piece.GetFrameSize(size, FALSE);
        piece.GetFrameCenter(centre, FALSE);
        // The rectangle starts at 0, 0 because it describes the piece inside the work surface, not
        // its place on screen.
        const RECT rPiece = {0, 0, size.cx, size.cy};

        // The work surface must be prepared for this piece before it is locked, and it is used
        // afresh for every piece.
        pViewport->DrawCell(rPiece, dwPrepare | dwMirror, nSurface, ptDraw, centre);
        if (!pViewport->LockBackBuffer(rPiece))
            continue;
        // The tint is kept in the image's own state, so it is saved, darkened for this one draw
        // and put back. Without the last step each frame would darken the result of the frame
        // before.
        const COLORREF rgbOwn = piece.m_imageState.GetTintColor();
        piece.m_imageState.SetTintColor(CSheetFamily::DarkenTint(rgbOwn, rgbTint));
        pViewport->RenderIntoBackBuffer(&piece, centre.x, centre.y, dwCellFlags, nTranslucent);
        piece.m_imageState.SetTintColor(rgbOwn);

        RECT rScreen{};
        CalculateFrameRect(rScreen, ptPosition, centre, nVerticalOffset, size.cx, size.cy);
        // CalculateFrameRect has added the vertical offset, and this takes it off again. With
        // position 300, centre 50 and offset -20 the top is 230, and 230 + 20 = 250 is the top
        // without the offset. The y passed to DrawPolygon is likewise ptPosition.y.
        const RECT rRaised = {rScreen.left, rScreen.top - nVerticalOffset, rScreen.right,
                              rScreen.bottom - nVerticalOffset};
        pViewport->DrawPolygon(ptDraw.x, ptDraw.y - nVerticalOffset, nVerticalOffset, centre, rRaised, nPolygon,
                               dwMirror);
        // Either branch ends the lock taken above, which must happen before DrawSurface shows the
        // piece. The outline call is given the piece's rectangle and a reference point, the other
        // a null rectangle.
        if (bOutline)
            pViewport->UnlockBackBuffer(&rPiece, POINT{ptDraw.x + centre.x, ptDraw.y + centre.y});
        else
            pViewport->UnlockBackBuffer(nullptr, POINT{0, 0});
        pViewport->DrawSurface(nSurface, rPiece, ptDraw.x, ptDraw.y, centre.x, centre.y, dwMirror);
    }
}

void CGameAnimationTypeSplitMonster::ResetColorEffect(uint8_t nLocation)
{
    if (!CSheetFamily::IsBodyLocation(nLocation))
        return;
    const BOOL bRanges = m_hasColorRanges == 1;
    // The low four bits of the location are the range number, so location 0x05 means range 5.
    const int32_t nRange = nLocation & 0x0F;
    ForEachPiece([&](CCellImage& image) { CSheetFamily::ResetImageColorEffect(image, bRanges, nRange); });
}

void CGameAnimationTypeSplitMonster::ResetColorEffects()
{
    if (m_hasColorRanges == 1) {
        for (uint8_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
            ResetColorEffect(r);
        return;
    }
    // Without colour ranges a single call for the body is enough, since ResetColorEffect already
    // goes through every piece of every sheet.
    ResetColorEffect(CSheetFamily::PART_BODY);
}

void CGameAnimationTypeSplitMonster::SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor,
                                                    uint8_t nPeriod)
{
    if (!CSheetFamily::IsBodyLocation(nLocation))
        return;
    const BOOL bRanges = m_hasColorRanges == 1;
    const int32_t nRange = nLocation & 0x0F;
    ForEachPiece([&](CCellImage& image) {
        CSheetFamily::SetImageColorEffect(image, bRanges, nRange, nKind, dwColor, nPeriod);
    });
}

void CGameAnimationTypeSplitMonster::SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod)
{
    if (m_hasColorRanges == 1) {
        for (uint8_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
            SetColorEffect(nKind, r, dwColor, nPeriod);
        return;
    }
    // The body stands for the whole creature when there are no ranges. With ranges the same effect
    // is set once for each of them.
    SetColorEffect(nKind, CSheetFamily::PART_BODY, dwColor, nPeriod);
}

void CGameAnimationTypeSplitMonster::SetColorRange(uint8_t nLocation, uint8_t nValue)
{
    if (m_hasColorRanges != 1 || !CSheetFamily::IsBodyLocation(nLocation))
        return;
    if (CBitmapImage* pGradient = CSheetFamily::GradientImage())
        m_palette.SetRangeFromBitmap(nLocation & 0x0F, nValue, *pGradient);
}

void CGameAnimationTypeSplitMonster::SetColorRangeAll(uint8_t nValue)
{
    if (m_hasColorRanges != 1)
        return;
    for (uint8_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
        SetColorRange(r, nValue);
}

// Only the selected sheet changes here; SetDirection hands every piece its
// cycle. The idle code's random frame is drawn once, from piece 0, so that
// the pieces stay in step.
int16_t CGameAnimationTypeSplitMonster::SetSequence(int16_t nCode, int32_t /*nObjectId*/)
{
    OBJANIMATION_ASSERT(nCode >= CSheetFamily::FIRST_CODE && nCode <= CSheetFamily::LAST_CODE);
    // A code outside the range comes back unchanged and leaves the sheet, row and frame alone. The
    // same happens when the images were never allocated.
    if (nCode < CSheetFamily::FIRST_CODE || nCode > CSheetFamily::LAST_CODE || m_groupG1 == nullptr)
        return nCode;
    const CSheetFamily::CSequenceEntry& entry = largemonster::kSequences[nCode - CSheetFamily::FIRST_CODE];
    // Sheet 2 with 4 pieces is 8 images on from G1, which is piece 0 of G3. Code 12, for example,
    // selects that sheet with row 0.
    m_baseCell = m_groupG1 + entry.sheet * m_pieceCount;
    m_sheetRow = entry.row;
    // The base cell and row must be set before this call, which reads both. It must also come
    // before the frame count is asked for, so that the new sheet and cycle are in place by then.
    SetDirection(m_direction);
    int16_t nFrame = 0;
    if (entry.code == largemonster::kRandomFrameCode)
        nFrame = static_cast<int16_t>(GetRandomInRange(m_currentCell[0].GetFrameCount(), 0));
    for (int32_t i = 0; i < m_pieceCount; ++i)
        m_currentCell[i].SetFrame(nFrame);
    // Codes 1 and 6 share the same sheet and row. Code 1 differs by taking one step back from
    // frame 0, on all pieces together.
    if (entry.code == 1)
        PrevFrame();
    // The code in effect may differ from the one asked for: code 2 returns 8, and codes 12 to 14
    // return 0.
    return entry.code;
}
