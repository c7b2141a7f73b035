// The shared steps of the sheet-based creature animations (CSheetFamily):
// construction, facing, the sequence-table step, the colour operations, the
// draw through the area viewport and the walking-sound name; and the
// footsteps by terrain that several animation types share. The member
// classes forward their slots here and add their kinds and tables.
#include "animation/ObjAnimation.h"

#include "area/Vantorix.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "video/DkVideo.h"

#include <algorithm>
#include <cstring>

namespace sheetfamily {

// Cycles in one row of a sheet: one per pair of facings.
constexpr int32_t kCyclesPerRow = 8;
// SetDirection folds the 16 facings onto 8 cycles by halving, so facings 4 and 5 both show cycle 2
// of their row.
constexpr int32_t kDirections = 16;
// Work-surface preparation of the viewport's cell step: 1 starts from what
// is on screen, 2 from a cleared surface.
constexpr DWORD kPrepareFromScreen = 1;
constexpr DWORD kPrepareCleared = 2;
// The viewport's horizontal mirror.
constexpr DWORD kMirrorX = 4;
// Half transparency of a forced-translucent draw.
constexpr int32_t kHalfAlpha = 128;
// The cap matters at the top end: full translucency in ForcedTranslucentAlpha works out at 255 *
// 128 / 255 + 128 = 256, one more than an alpha may be.
constexpr int32_t kMaxAlpha = 255;
// Walking-sound names: "WAL_nn " and the letter in the seventh place.
constexpr int32_t kWalkBaseLength = 7;
constexpr int32_t kWalkLetter = 6;
// Seven characters and the terminator.
constexpr int32_t kWalkNameBytes = 8;

bool SpriteMirrorOn()
{
    return g_bSpriteMirror.load() != 0;
}

// One channel of the combined tint: the given tint darkens the cell's.
BYTE CombineChannel(BYTE nOwn, BYTE nGiven)
{
    // White (255) leaves the other value as it is; 200 with 100 gives 45, and 100 with 100 stops
    // at 0. The clamp comes before the cast, because a negative sum cast to BYTE would turn into a
    // bright value.
    return static_cast<BYTE>(std::max(0, int32_t(nOwn) + int32_t(nGiven) - 255));
}

} // namespace sheetfamily

// Entry k answers code FIRST_CODE + k and gives the sheet, the row in it and the code in effect.
// The repeated {0, 1, 8} lets codes without a picture of their own fall back on one shared row.
// Entries with sheet 1 need an owner built with at least two sheets.
const CSheetFamily::CSequenceTable CSheetFamily::MONSTER_SEQUENCES = {
    {0, 4, 1},  {0, 1, 8},  {0, 1, 8},  {0, 3, 4},  {0, 1, 8},  {0, 4, 6},  {0, 2, 7},  {0, 1, 8},
    {1, 2, 9},  {0, 5, 10}, {0, 0, 11}, {1, 0, 0},  {1, 1, 0},  {1, 0, 0},  {0, 1, 8},  {0, 1, 8},
};

// No entry here names a sheet other than 0, so an owner with a single sheet can use this table.
const CSheetFamily::CSequenceTable CSheetFamily::STANDING_SEQUENCES = {
    {0, 3, 1}, {0, 0, 8}, {0, 0, 8}, {0, 2, 4}, {0, 0, 8}, {0, 3, 6}, {0, 1, 7},  {0, 0, 8},
    {0, 0, 8}, {0, 4, 10}, {0, 0, 8}, {0, 0, 8}, {0, 0, 8}, {0, 0, 8}, {0, 0, 8}, {0, 0, 8},
};

CSheetFamily::CSheetFamily(CGameAnimationType& owner, int32_t nSheets) : m_owner(owner), m_sheetCount(nSheets)
{
    OBJANIMATION_ASSERT(nSheets >= 1 && nSheets <= MAX_SHEETS);
    // The count bounds the loops over m_sheets and m_eastSheets, so it is forced into 1 to
    // MAX_SHEETS even where the assertion does not stop the program: 0 becomes 1.
    m_sheetCount = std::clamp(nSheets, 1, MAX_SHEETS);
}

// Visits the sheets in use, shown or not, so that a palette or effect is already there when the
// facing or sequence changes. East images are left out while Sprite Mirror is on, since LoadSheet
// gives them no resource then.
template <class TVisit>
void CSheetFamily::ForEachImage(TVisit&& visit)
{
    const bool bEast = !sheetfamily::SpriteMirrorOn();
    for (int32_t i = 0; i < m_sheetCount; ++i) {
        visit(m_sheets[i]);
        if (bEast)
            visit(m_eastSheets[i]);
    }
}

// ---- Construction ------------------------------------------------------------------------

void CSheetFamily::LoadSheet(int32_t nSheet, const CString& sName, const CString& sEastName)
{
    OBJANIMATION_ASSERT(nSheet >= 0 && nSheet < m_sheetCount);
    m_sheets[nSheet].SetResource(CResourceName(sName));
    if (!sheetfamily::SpriteMirrorOn())
        m_eastSheets[nSheet].SetResource(CResourceName(sEastName));
}

// For a stem "ABCD" and two sheets the names are ABCDG1 and ABCDG2, with ABCDG1E and ABCDG2E for
// the east images. Sheet numbers count from 0 in the code and from 1 in the names.
void CSheetFamily::LoadSheets(const CString& sStem)
{
    for (int32_t i = 0; i < m_sheetCount; ++i) {
        CString sName;
        sName.Format("%sG%d", static_cast<LPCSTR>(sStem), i + 1);
        LoadSheet(i, sName, sName + "E");
    }
    SelectSheet(0);
}

// Sets the west and east pointers as a pair, so that SetDirection can switch between them without
// knowing the sheet number. The current cell is the west one until SetDirection runs again, even
// for an east facing.
void CSheetFamily::SelectSheet(int32_t nSheet)
{
    OBJANIMATION_ASSERT(nSheet >= 0 && nSheet < m_sheetCount);
    m_baseCell = &m_sheets[nSheet];
    m_eastCell = &m_eastSheets[nSheet];
    m_currentCell = m_baseCell;
}

// Expects COLOR_RANGES values in pColors, one gradient number per range; they are not read when
// the creature has no colour ranges. The ranges are filled before the palette is handed to the
// images.
void CSheetFamily::ApplyColors(const uint8_t* pColors)
{
    if (m_hasColorRanges != 1)
        return;
    if (CBitmapImage* pGradient = GradientImage())
        for (int32_t r = 0; r < COLOR_RANGES; ++r)
            m_palette.SetRangeFromBitmap(r, pColors[r], *pGradient);
    ForEachImage([this](CCellImage& image) { image.SetPalette(m_palette); });
}

// With colour ranges the shadow entry draws as the colour key, so that the
// mirrored copy to the screen leaves it out; without them the sheets draw no
// shadow at all.
void CSheetFamily::PrepareMirror()
{
    if (sheetfamily::SpriteMirrorOn())
        DropShadowEntry();
}

void CSheetFamily::DropShadowEntry()
{
    if (m_hasColorRanges == 1) {
        CDisplayMode* pMode = CColorPalette::GetCurrentDisplayMode();
        // Without a display mode the fixed key colour of the images stands in.
        const COLORREF rgbKey = pMode != nullptr ? pMode->GetColorKeyRGB() : ImageColorKeyRGB;
        m_palette.SetEntry(ImageShadowIndex, rgbKey);
        return;
    }
    ForEachImage([](CCellImage& image) { image.SetDrawShadow(0); });
}

// The last step of construction, to be called once a sheet is selected. Row and last stored
// direction must be set before the facing, because SetDirection computes the cycle from both.
void CSheetFamily::Finish(int16_t nRow, uint8_t nLastStoredDirection, int16_t nFacing)
{
    m_sheetRow = nRow;
    PrepareMirror();
    m_lastStoredDirection = nLastStoredDirection;
    m_owner.SetDirection(nFacing);
}

void CSheetFamily::SetFamilyDirectionOffsets(CGameAnimationType& type)
{
    // Read as eight x, y pairs, these run clockwise from facing down: (0, 10), then down left
    // (-10, 10), left (-10, 0), and so on round to (10, 10).
    type.SetDirectionOffsets(0, 10, -10, 10, -10, 0, -10, -10, 0, -10, 10, -10, 10, 0, 10, 10);
}

// ---- Frames and facing ---------------------------------------------------------------------

void CSheetFamily::GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre)
{
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    SIZE size{};
    POINT centre{};
    m_currentCell->GetFrameSize(size, FALSE);
    m_currentCell->GetFrameCenter(centre, FALSE);
    // The rectangle starts at the origin and carries just the size; CalculateFrameRect places it.
    rFrame = RECT{0, 0, size.cx, size.cy};
    ptCentre = centre;
    m_owner.m_frameSize = size;
    m_owner.m_frameCentre = centre;
}

void CSheetFamily::CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                      int32_t nVerticalOffset, int32_t nWidth, int32_t nHeight, BOOL bMirrored)
{
    // Flipping swaps the distances from the centre to the two sides. With width 40, centre 10 and
    // position 100, the plain frame spans 90 to 130 and the mirrored one 70 to 110.
    rFrame.left = bMirrored ? ptPosition.x - (nWidth - ptCentre.x) : ptPosition.x - ptCentre.x;
    rFrame.top = ptPosition.y - ptCentre.y + nVerticalOffset;
    rFrame.right = rFrame.left + nWidth;
    rFrame.bottom = rFrame.top + nHeight;
}

// East facings come from the east image while Sprite Mirror is off; with it
// on they show the west cycle across the mirror axis, which lies between
// directions 7 and 8 (M = 15) or 8 and 9 (M = 17).
void CSheetFamily::SetDirection(int16_t nDirection)
{
    // Stored before the cell is looked at, because SetSequence passes m_direction back in to keep
    // the facing on a new sheet.
    m_direction = nDirection;
    const bool bMirror = sheetfamily::SpriteMirrorOn();
    const bool bEast = nDirection > m_lastStoredDirection;
    m_currentCell = !bMirror && bEast ? m_eastCell : m_baseCell;
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    if (m_currentCell == nullptr)
        return;
    // Rows follow each other in the cycle numbering: row 2 starts at cycle 16, and direction 5 in
    // it shows cycle 18.
    int32_t nCycle = sheetfamily::kCyclesPerRow * m_sheetRow;
    // The east image numbers its cycles like the west one, so direction 12 is column 6 there, with
    // no offset taken off.
    if (!bMirror || !bEast) {
        nCycle += nDirection / 2;
    } else {
        const int32_t nAxis = m_lastStoredDirection == 7 ? 15 : 17;
        // With axis 15, direction 12 shows direction 3, column 1; with axis 17 it shows direction
        // 5, column 2. The double remainder keeps the result in 0 to 15 even if the difference is
        // negative, as -1 becomes 15.
        const int32_t nMirrored =
            ((nAxis - nDirection) % sheetfamily::kDirections + sheetfamily::kDirections) % sheetfamily::kDirections;
        nCycle += nMirrored / 2;
    }
    m_currentCell->SetSequence(static_cast<uint16_t>(nCycle));
}

BOOL CSheetFamily::IsMirrored() const
{
    // Must stay the same test as the mirrored branch of SetDirection; otherwise a west cycle
    // chosen for flipping would be drawn unflipped, or the reverse.
    return sheetfamily::SpriteMirrorOn() && m_direction > m_lastStoredDirection;
}

BOOL CSheetFamily::IsSequenceStart()
{
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    return m_currentCell->GetFrame() == 0;
}

BOOL CSheetFamily::IsSequenceEnd()
{
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    return m_currentCell->IsLastFrame(FALSE);
}

void CSheetFamily::NextFrame()
{
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    m_currentCell->NextFrame();
}

void CSheetFamily::PrevFrame()
{
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    m_currentCell->PrevFrame();
}

// The idle codes in effect start on a random frame so that a group of
// creatures does not idle in step; code 1 starts one frame back.
int16_t CSheetFamily::SetSequence(const CSequenceTable& table, int16_t nCode, BOOL bEightStartsRandom)
{
    OBJANIMATION_ASSERT(nCode >= FIRST_CODE && nCode <= LAST_CODE);
    // A code outside the table changes nothing and is handed back as it came.
    if (nCode < FIRST_CODE || nCode > LAST_CODE)
        return nCode;
    const CSequenceEntry& entry = table[nCode - FIRST_CODE];
    OBJANIMATION_ASSERT(entry.sheet < m_sheetCount);
    m_baseCell = &m_sheets[entry.sheet];
    m_eastCell = &m_eastSheets[entry.sheet];
    m_sheetRow = entry.row;
    // Sheet and row are in place by now, so setting the unchanged direction again moves
    // m_currentCell to the new sheet and cycle. StartFrame has to follow, since it works on that
    // cell.
    m_owner.SetDirection(m_direction);
    StartFrame(entry.code, bEightStartsRandom);
    // The caller gets the code really shown, which may differ from the one asked for: the second
    // entry of MONSTER_SEQUENCES answers with 8.
    return entry.code;
}

void CSheetFamily::StartFrame(int16_t nCodeInEffect, BOOL bEightStartsRandom)
{
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    if (m_currentCell == nullptr)
        return;
    if (nCodeInEffect == 7 || (bEightStartsRandom && nCodeInEffect == 8))
        m_currentCell->SetFrame(static_cast<int16_t>(GetRandomInRange(m_currentCell->GetFrameCount(), 0)));
    else
        m_currentCell->SetFrame(0);
    // Comes after SetFrame(0), which would undo the step back.
    if (nCodeInEffect == 1)
        m_owner.PrevFrame();
}

// ---- Drawing ---------------------------------------------------------------------------------

int32_t CSheetFamily::ForcedTranslucentAlpha(uint8_t nTranslucent)
{
    if (nTranslucent == 0)
        return sheetfamily::kHalfAlpha;
    // Maps 1 to 255 onto the upper half of the alpha range: 64 gives 32 + 128 = 160.
    return std::min(sheetfamily::kMaxAlpha, nTranslucent * sheetfamily::kHalfAlpha / 255 + sheetfamily::kHalfAlpha);
}

COLORREF CSheetFamily::DarkenTint(COLORREF rgbOwn, COLORREF rgbGiven)
{
    return RGB(sheetfamily::CombineChannel(GetRValue(rgbOwn), GetRValue(rgbGiven)),
               sheetfamily::CombineChannel(GetGValue(rgbOwn), GetGValue(rgbGiven)),
               sheetfamily::CombineChannel(GetBValue(rgbOwn), GetBValue(rgbGiven)));
}

void CSheetFamily::Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                          const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint,
                          const RECT& rScreen, uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset,
                          uint8_t nTranslucent, const CRenderSwitches& switches)
{
    OBJANIMATION_ASSERT(pViewport != nullptr);
    OBJANIMATION_ASSERT(pTarget != nullptr);
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    if (pViewport == nullptr || pTarget == nullptr || m_currentCell == nullptr)
        return;

    bool bPrepared = sheetfamily::SpriteMirrorOn();
    // Always and Never override the setting; Never also suppresses the flip below, even for an
    // east facing.
    if (switches.mirrorPrepared != CMirrorPrepared::BySetting)
        bPrepared = switches.mirrorPrepared == CMirrorPrepared::Always;
    const POINT ptDraw = {ptPosition.x, ptPosition.y + nVerticalOffset};
    const bool bMirrored = switches.mirrorPrepared != CMirrorPrepared::Never && IsMirrored();
    const DWORD dwMirror = bMirrored ? sheetfamily::kMirrorX : 0;
    // Sheets not prepared for mirroring still hold their shadow entry, so the shadow is blended by
    // flag.
    if (!bPrepared)
        dwFlags |= CellFlagTranslucentShadow;
    // A translucent draw blends with what lies behind it and so needs the screen's pixels; a
    // cleared surface serves opaque prepared draws alone.
    const bool bCleared = bPrepared && !switches.forcedTranslucent && nTranslucent == 0;
    const DWORD dwPrepare = bCleared ? sheetfamily::kPrepareCleared : sheetfamily::kPrepareFromScreen;

    pViewport->DrawCell(rFrame, dwPrepare | dwMirror, nSurface, ptDraw, ptCentre);
    // Leaving here is harmless to the images: no tint or palette has been touched yet.
    if (!pViewport->LockBackBuffer(rFrame))
        return;

    // The tint is applied to the cell and to the optional layer alike; a null layer is skipped
    // throughout.
    CCellImage* const images[2] = {m_currentCell, switches.pLayer};
    COLORREF rgbOwn[2] = {};
    for (int32_t i = 0; i < 2; ++i) {
        if (images[i] == nullptr)
            continue;
        rgbOwn[i] = images[i]->m_imageState.GetTintColor();
        if (switches.tint == CTintUse::Darken)
            images[i]->m_imageState.SetTintColor(DarkenTint(rgbOwn[i], rgbTint));
        else if (switches.tint == CTintUse::Replace)
            images[i]->m_imageState.SetTintColor(rgbTint);
    }

    // The cell keeps the variant's palette until the next draw sets it again.
    CBmpResource* pVariant = switches.pVariant != nullptr ? switches.pVariant->GetResource() : nullptr;
    if (pVariant != nullptr && pVariant->Demand() != nullptr)
        m_currentCell->SetPaletteEntries(pVariant->GetPalette(), pVariant->GetColorCount(), 0);

    DWORD dwCellFlags = dwFlags;
    int32_t nAlpha = 0;
    // Forced translucency wins over the plain kind: a value of 64 draws with alpha 160 when forced
    // and with 64 otherwise.
    if (switches.forcedTranslucent) {
        dwCellFlags |= CellFlagTranslucent;
        nAlpha = ForcedTranslucentAlpha(nTranslucent);
    } else if (nTranslucent != 0) {
        dwCellFlags |= CellFlagTranslucent;
        nAlpha = nTranslucent;
    }
    // Both images share centre, flags and alpha, which keeps the layer aligned with the body. No
    // mirror flag is passed: they go in as stored, and the flip belongs to the viewport calls that
    // take dwMirror.
    auto draw = [&](CCellImage* pImage) {
        if (pImage != nullptr)
            pViewport->RenderIntoBackBuffer(pImage, ptCentre.x, ptCentre.y, dwCellFlags, nAlpha);
    };
    if (switches.layerBehind)
        draw(switches.pLayer);
    draw(m_currentCell);
    if (!switches.layerBehind)
        draw(switches.pLayer);

    if (pVariant != nullptr)
        pVariant->Release();
    // Darkening starts from the image's own tint, so it must be put back: a channel of 200
    // darkened by 235 gives 180, and would sink to 160 on the next draw. Replace does not depend
    // on the old value.
    if (switches.tint == CTintUse::Darken)
        for (int32_t i = 0; i < 2; ++i)
            if (images[i] != nullptr)
                images[i]->m_imageState.SetTintColor(rgbOwn[i]);

    if (switches.wallPolygonPass) {
        // The polygon step takes the vertical offset as a separate argument, so it is taken out of
        // the position and the screen rectangle. With position 300 and offset -20 the draw is at
        // 280, but the polygon gets 300.
        const RECT rRaised = {rScreen.left, rScreen.top - nVerticalOffset, rScreen.right,
                              rScreen.bottom - nVerticalOffset};
        pViewport->DrawPolygon(ptDraw.x, ptDraw.y - nVerticalOffset, nVerticalOffset, ptCentre, rRaised, nPolygon,
                               dwMirror);
    }
    if (bOutline)
        pViewport->UnlockBackBuffer(&rFrame, POINT{ptDraw.x + ptCentre.x, ptDraw.y + ptCentre.y});
    else
        pViewport->UnlockBackBuffer(nullptr, POINT{0, 0});
    // Comes last, after the buffer is unlocked, and brings the finished surface to the screen
    // position.
    pViewport->DrawSurface(nSurface, rFrame, ptDraw.x, ptDraw.y, ptCentre.x, ptCentre.y, dwMirror);
}

// ---- Colours ---------------------------------------------------------------------------------

BOOL CSheetFamily::IsBodyLocation(uint8_t nLocation)
{
    // The high four bits name the part and the low four the colour range. Other parts up to
    // PART_LAST_ABSENT are legal requests that simply have no effect on a one-piece creature.
    const uint8_t nPart = nLocation & 0xF0;
    if (nPart == PART_BODY) {
        // Past the seventh range the image's effect tables end.
        OBJANIMATION_ASSERT((nLocation & 0x0F) < COLOR_RANGES);
        return (nLocation & 0x0F) < COLOR_RANGES;
    }
    OBJANIMATION_ASSERT(nPart <= PART_LAST_ABSENT);
    return FALSE;
}

CBitmapImage* CSheetFamily::GradientImage()
{
    if (Game() == nullptr)
        return nullptr;
    return &Game()->m_masterPalette;
}

void CSheetFamily::ResetImageColorEffect(CCellImage& image, BOOL bRanges, int32_t nRange)
{
    // With ranges, just the named range is cleared and the tint stays; without them the whole
    // image goes back to a white tint and no effects.
    if (bRanges) {
        image.ClearRangeEffect(nRange);
        image.ClearFadeBit(nRange);
        return;
    }
    image.m_imageState.SetTintColor(0xFFFFFF);
    image.ClearEffects();
    image.ClearFadeMask();
}

void CSheetFamily::SetImageColorEffect(CCellImage& image, BOOL bRanges, int32_t nRange, uint8_t nKind,
                                       uint32_t dwColor, uint8_t nPeriod)
{
    if (bRanges) {
        image.SetRangeEffect(nKind, nRange, dwColor, nPeriod);
        if (nKind != 0)
            image.SetFadeBit(nRange);
        return;
    }
    // Kind 0 is a steady colour, so it becomes the tint and sets no fade bit; other kinds run as
    // an effect with the period, under bit 0 for the whole image.
    if (nKind == 0) {
        image.m_imageState.SetTintColor(dwColor);
    } else {
        image.SetEffect(nKind, dwColor, nPeriod);
        image.SetFadeBit(0);
    }
}

void CSheetFamily::ResetColorEffect(uint8_t nLocation)
{
    if (!IsBodyLocation(nLocation))
        return;
    const BOOL bRanges = m_hasColorRanges == 1;
    const int32_t nRange = nLocation & 0x0F;
    ForEachImage([&](CCellImage& image) { ResetImageColorEffect(image, bRanges, nRange); });
}

void CSheetFamily::ResetColorEffects()
{
    if (m_hasColorRanges == 1) {
        for (uint8_t r = 0; r < COLOR_RANGES; ++r)
            ResetColorEffect(r);
        return;
    }
    // Without ranges one call already covers the whole image, so there is nothing to loop over.
    ResetColorEffect(PART_BODY);
}

void CSheetFamily::SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod)
{
    if (!IsBodyLocation(nLocation))
        return;
    const BOOL bRanges = m_hasColorRanges == 1;
    const int32_t nRange = nLocation & 0x0F;
    ForEachImage(
        [&](CCellImage& image) { SetImageColorEffect(image, bRanges, nRange, nKind, dwColor, nPeriod); });
}

void CSheetFamily::SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod)
{
    if (m_hasColorRanges == 1) {
        for (uint8_t r = 0; r < COLOR_RANGES; ++r)
            SetColorEffect(nKind, r, dwColor, nPeriod);
        return;
    }
    SetColorEffect(nKind, PART_BODY, dwColor, nPeriod);
}

void CSheetFamily::SetColorRange(uint8_t nLocation, uint8_t nValue)
{
    // The range test comes first, so a creature without colour ranges never reaches the assertions
    // of IsBodyLocation.
    if (m_hasColorRanges != 1 || !IsBodyLocation(nLocation))
        return;
    if (CBitmapImage* pGradient = GradientImage())
        m_palette.SetRangeFromBitmap(nLocation & 0x0F, nValue, *pGradient);
}

void CSheetFamily::SetColorRangeAll(uint8_t nValue)
{
    if (m_hasColorRanges != 1)
        return;
    for (uint8_t r = 0; r < COLOR_RANGES; ++r)
        SetColorRange(r, nValue);
}

CColorPalette* CSheetFamily::GetColorRangePalette(uint8_t nLocation)
{
    if ((nLocation & 0xF0) != PART_BODY) {
        OBJANIMATION_ASSERT((nLocation & 0xF0) <= PART_LAST_ABSENT);
        return nullptr;
    }
    // One palette holds the ranges together, so the range number in the location makes no
    // difference. The pointer is to a member and stays owned by this object.
    return m_hasColorRanges == 1 ? &m_palette : nullptr;
}

// ---- Walking sounds ------------------------------------------------------------------------

char* CSheetFamily::MakeWalkingSound(const char* szBase, int32_t nLetters)
{
    // The caller owns the name and must free it with delete[].
    char* pName = new char[sheetfamily::kWalkNameBytes];
    std::memset(pName, 0, sheetfamily::kWalkNameBytes);
    std::memcpy(pName, szBase, std::min<size_t>(std::strlen(szBase), sheetfamily::kWalkBaseLength));
    const int32_t nLetter = GetRandomInRange(nLetters, 0);
    // The last pick stands for the plain name. With four choices, 0 to 2 give "WAL_04a" to
    // "WAL_04c" and 3 gives "WAL_04", the terminator replacing the trailing space of the base.
    pName[sheetfamily::kWalkLetter] = nLetter == nLetters - 1 || nLetters < 2 ? '\0' : static_cast<char>('a' + nLetter);
    return pName;
}

// ---- Footsteps by terrain ------------------------------------------------------------------

const char* TerrainWalkingSoundBase(int16_t nTerrainKind)
{
    // The names end in a space to fill the place of the letter. Kinds not listed have no footstep
    // sound and give null.
    switch (nTerrainKind) {
    case 1:
    case 15:
        return "WAL_04 ";
    case 2:
    case 6:
        return "WAL_01 ";
    case 4:
        return "WAL_05 ";
    case 5:
        return "WAL_06 ";
    case 7:
        return "WAL_03 ";
    case 9:
        return "WAL_02 ";
    default:
        return nullptr;
    }
}

char* MakeTerrainWalkingSound(int16_t nTerrainKind)
{
    const char* szBase = TerrainWalkingSoundBase(nTerrainKind);
    // Four choices: the plain name and the letters a to c. Null is passed on for silent terrain;
    // otherwise the caller frees the name.
    return szBase != nullptr ? CSheetFamily::MakeWalkingSound(szBase, 4) : nullptr;
}
