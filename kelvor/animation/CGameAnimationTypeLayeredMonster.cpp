// The layered monster animation type (ids 0x2000, 0x2100, 0x2200): a
// sheet-based body with groups G1 and G2 and a weapon layer of two more
// groups, its kinds, sequence table, weapon loading, walking sounds and the
// two-layer draw.
#include "animation/ObjAnimation.h"

#include "area/Vantorix.h"
#include "frame/Dravek.h"

#include <algorithm>
#include <iterator>

namespace layeredmonster {

// Draws and animates a creature built of a body sheet set and an optional weapon layer that
// follows the body's group, facing, sequence and frame. The constructor applies the kind's row
// first, because the stem and colour-range flag it sets steer the loading and colouring after it.
// EquipWeapon fills the weapon images. From then on SetSequence, SetDirection, NextFrame and
// PrevFrame move the body first and bring the weapon after it. A null m_weaponCell means no weapon
// is on, while the base and east cells hold the pair that FaceWeapon chooses from. Render hands
// both layers to the sheet family's draw in one call.
constexpr int16_t kStartRow = 1;
// Facings 10 to 15 lie past this bound. With Sprite Mirror off the weapon takes them from its east
// images, and with it on Render folds them back onto 6 to 1.
constexpr uint8_t kLastStoredDirection = 9;
constexpr int32_t kWeaponSheets = 2;
constexpr int32_t kDirections = 16;
constexpr double kMoveScale = 6.0;
constexpr RECT kLargeEllipse = {-24, -18, 24, 18};

// One row of constants per sub-kind. ApplyKind copies most of it into the object, but walkingBase
// stays here and is looked up again for each walking sound.
struct Kind {
    const char* stem;
    // An item code has to equal one of these entries in full. The empty entry can't be matched,
    // because EquipWeapon turns away an empty code before comparing.
    const char* weaponCodes[2];   // "" accepts no code
    // With 1, colours and effects work range by range. With 0, the constructor applies no colours
    // and an effect covers the whole image.
    int32_t colorRanges;
    uint8_t facingFixed;
    int32_t attributeC;
    const RECT* ellipse;          // null: the root's
    uint8_t personalSpace;
    const char* fallSound;        // null: the root's
    const char* walkingBase;      // null: by terrain
};
// By sub-kind 0x000 to 0x200.
constexpr Kind kKinds[] = {
    {"MSIR", {"", "BW"}, 1, 0, 5, nullptr, 3, nullptr, "WAL_24 "},
    {CGameAnimationTypeLayeredMonster::UNIQUE_STEM, {"MS", ""}, 0, 1, 5, nullptr, 3, nullptr, nullptr},
    {"MOGM", {"S1", ""}, 1, 0, 7, &kLargeEllipse, 5, "FAL_03B", "WAL_30 "},
};

// The kind's row, or null for a kind the class refuses.
const Kind* FindKind(uint16_t nAnimationId)
{
    // Bits 8 to 11 of the id are the row index: 0x2200 gives 2, the third row, while 0x2300 gives
    // 3, which is past the end, and so null. The top digit of the id is not checked here.
    const uint16_t nKind = (nAnimationId & 0x0F00) >> 8;
    return nKind < std::size(kKinds) ? &kKinds[nKind] : nullptr;
}

// Group (0 for G1), row and code in effect of each code 1 to 16. Codes 12 to
// 14 play G2's row 0 and answer 0.
constexpr CSheetFamily::CSequenceTable kSequences = {
    {0, 4, 1},  {1, 1, 2},  {0, 2, 8},  {0, 3, 4},  {0, 2, 8},  {0, 4, 6},  {0, 1, 7},  {0, 2, 8},
    {1, 2, 9},  {0, 5, 10}, {0, 0, 11}, {1, 0, 0},  {1, 0, 0},  {1, 0, 0},  {0, 2, 8},  {0, 2, 8},
};

// Codes 1, 6 and 10 are drawn without the weapon.
bool HidesWeapon(int16_t nCode)
{
    return nCode == 1 || nCode == 6 || nCode == 10;
}

// While this is on, the east weapon images are neither loaded nor visited, so the loops that reach
// them test it first.
bool SpriteMirrorOn()
{
    return g_bSpriteMirror.load() != 0;
}

} // namespace layeredmonster

CGameAnimationTypeLayeredMonster::CGameAnimationTypeLayeredMonster(uint16_t nAnimationId, const uint8_t* pColors,
                                                                   uint16_t nFacing)
{
    m_animationId = nAnimationId;
    // A default for the moment: ApplyKind replaces it with the row's value for each kind it
    // accepts.
    m_sheets.m_hasColorRanges = 1;
    CSheetFamily::SetFamilyDirectionOffsets(*this);
    if (!ApplyKind())
        OBJANIMATION_ASSERT(FALSE);

    // Needs the stem from ApplyKind, so it can't move above that call.
    m_sheets.LoadSheets(m_stem);
    if (m_sheets.m_hasColorRanges == 1) {
        m_sheets.ApplyColors(pColors);
        // The palette is set on the images here, before any weapon is loaded. EquipWeapon and
        // SetColorRange later change ranges of m_weaponPalette and do not set it on the images
        // again.
        ForEachWeaponImage([this](CCellImage& image) { image.SetPalette(m_weaponPalette); });
    }
    // Only the body prepares its shadow entry for Sprite Mirror: the weapon
    // images keep theirs.
    m_sheets.Finish(layeredmonster::kStartRow, layeredmonster::kLastStoredDirection, static_cast<int16_t>(nFacing));
}

BOOL CGameAnimationTypeLayeredMonster::ApplyKind()
{
    // A refused kind returns before any field is written, so the object keeps its earlier values.
    const layeredmonster::Kind* pKind = layeredmonster::FindKind(m_animationId);
    if (pKind == nullptr)
        return FALSE;
    m_stem = pKind->stem;
    m_weaponCodes[0] = pKind->weaponCodes[0];
    m_weaponCodes[1] = pKind->weaponCodes[1];
    m_sheets.m_hasColorRanges = pKind->colorRanges;
    m_facingFixed = pKind->facingFixed;
    m_attributeC = pKind->attributeC;
    // A null pointer in the row means keep what the root set, for the ellipse here and for the
    // fall sound below.
    if (pKind->ellipse != nullptr)
        m_ellipseRect = *pKind->ellipse;
    m_personalSpace = pKind->personalSpace;
    if (pKind->fallSound != nullptr)
        m_fallSound = pKind->fallSound;
    // Both scales start equal, so the current one begins at the kind's base speed.
    m_baseMoveScale = m_currentMoveScale = layeredmonster::kMoveScale;
    return TRUE;
}

template <class TVisit>
void CGameAnimationTypeLayeredMonster::ForEachWeaponImage(TVisit&& visit)
{
    // Sprite Mirror is read once per walk. With it off the visitor sees four images (two sheets,
    // each with its east image), with it on just the two base images.
    const bool bEast = !layeredmonster::SpriteMirrorOn();
    for (int32_t i = 0; i < layeredmonster::kWeaponSheets; ++i) {
        visit(m_weaponSheets[i]);
        if (bEast)
            visit(m_weaponEastSheets[i]);
    }
}

// Lays two frames over each other at a common centre and gives the box that holds both. The box
// starts at 0, 0, so its right and bottom are also its width and height.
void CGameAnimationTypeLayeredMonster::UnionFrameBounds(CCellImage& first, CCellImage& second, RECT& rFrame,
                                                        POINT& ptCentre)
{
    SIZE s1{};
    SIZE s2{};
    POINT c1{};
    POINT c2{};
    first.GetFrameSize(s1, FALSE);
    first.GetFrameCenter(c1, FALSE);
    second.GetFrameSize(s2, FALSE);
    second.GetFrameCenter(c2, FALSE);
    // The larger centre on each axis becomes the common one, and each frame is shifted by its
    // difference from it. A 40 by 60 frame centred at (20, 50) and a 70 by 50 frame centred at
    // (45, 20) share the centre (45, 50). The width is the larger of 65 and 70, the height the
    // larger of 60 and 80, so the box is 70 by 80.
    ptCentre = POINT{std::max(c1.x, c2.x), std::max(c1.y, c2.y)};
    rFrame = RECT{0, 0, std::max(s1.cx + ptCentre.x - c1.x, s2.cx + ptCentre.x - c2.x),
                  std::max(s1.cy + ptCentre.y - c1.y, s2.cy + ptCentre.y - c2.y)};
}

// ---- Weapon layer ----------------------------------------------------------------------------

void CGameAnimationTypeLayeredMonster::SelectWeaponSheet(int32_t nSheet)
{
    // Changes just the pair to choose from. m_weaponCell still points at the former image until
    // FaceWeapon or EquipWeapon assigns it.
    m_weaponBaseCell = &m_weaponSheets[nSheet];
    m_weaponEastCell = &m_weaponEastSheets[nSheet];
}

void CGameAnimationTypeLayeredMonster::FaceWeapon()
{
    // Null has to stay null here, or turning the creature would put a weapon in its hand.
    if (m_weaponCell == nullptr)
        return;
    // Facing 9 still uses the base image and facing 10 is the first to use the east one. This
    // reads the body's direction, so the body must have been turned already.
    const bool bEast =
        !layeredmonster::SpriteMirrorOn() && m_sheets.m_direction > layeredmonster::kLastStoredDirection;
    m_weaponCell = bEast ? m_weaponEastCell : m_weaponBaseCell;
    // The newly chosen image may hold another sequence, so it takes the body's. The frame is not
    // copied here: EquipWeapon and SetSequence do that themselves afterwards.
    if (m_weaponCell != nullptr && m_sheets.m_currentCell != nullptr)
        m_weaponCell->SetSequence(m_sheets.m_currentCell->GetSequence());
}

void CGameAnimationTypeLayeredMonster::RemoveWeapon()
{
    // The pointers are cleared before the resources go, so no cell is left naming an image that
    // has been released.
    m_weaponCell = nullptr;
    m_weaponBaseCell = nullptr;
    m_weaponEastCell = nullptr;
    ForEachWeaponImage([](CCellImage& image) { image.m_resource.Release(); });
}

// The weapon's group follows the body's at the time it is put on; the codes
// compare as they are written.
void CGameAnimationTypeLayeredMonster::EquipWeapon(const CString& sCode, const uint8_t* pColors,
                                                   uint32_t dwItemFlags, const uint8_t* pAnimationValues)
{
    OBJANIMATION_ASSERT(pAnimationValues != nullptr);
    // The side belongs to the item, so the former weapon's side is dropped even when the new code
    // is refused.
    m_weaponOtherSide = 0;
    // Clears effects on ranges 5, 4 and 0 of the weapon layer before the code is looked at, so it
    // also happens when the weapon is taken off.
    ResetColorEffect(PART_WEAPON | 5);
    ResetColorEffect(PART_WEAPON | 4);
    ResetColorEffect(PART_WEAPON | 0);

    // The empty test matters: the kinds' rows hold "" where there is no code, and an empty sCode
    // would otherwise equal it.
    const bool bMatch = !sCode.IsEmpty() && (sCode == m_weaponCodes[0] || sCode == m_weaponCodes[1]);
    // An unknown or empty code does not leave the old weapon in place but takes it off.
    if (!bMatch) {
        RemoveWeapon();
        return;
    }

    OBJANIMATION_ASSERT(pColors != nullptr);
    // Reads the group from the body's base cell: the first sheet is G1, anything else counts as
    // G2.
    SelectWeaponSheet(m_sheets.m_baseCell == &m_sheets.m_sheets[0] ? 0 : 1);
    if ((dwItemFlags & ITEM_FLAG_OTHER_SIDE) != 0)
        m_weaponOtherSide = 1;

    // Just the first letter of the code enters the name. Stem MOGM with code S1 gives MOGMS, and
    // so the resources MOGMSG1 and MOGMSG2, each with an E added for its east image.
    const CString sWeaponStem = m_stem + CString(sCode[0]);
    const bool bEast = !layeredmonster::SpriteMirrorOn();
    for (int32_t i = 0; i < layeredmonster::kWeaponSheets; ++i) {
        CString sName;
        sName.Format("%sG%d", static_cast<LPCSTR>(sWeaponStem), i + 1);
        m_weaponSheets[i].SetResource(CResourceName(sName));
        if (bEast)
            m_weaponEastSheets[i].SetResource(CResourceName(sName + "E"));
    }

    // Without colours, or without the gradient bitmap, the weapon palette keeps the ranges it had.
    if (pColors != nullptr)
        if (CBitmapImage* pGradient = CSheetFamily::GradientImage())
            for (int32_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
                m_weaponPalette.SetRangeFromBitmap(r, pColors[r], *pGradient);

    // The cell must be set before FaceWeapon, which returns at once on null. FaceWeapon then swaps
    // in the east image if the facing calls for it.
    m_weaponCell = m_weaponBaseCell;
    FaceWeapon();
    // Comes after FaceWeapon has set the sequence, so that a weapon put on in the middle of an
    // action joins at the body's frame.
    if (m_weaponCell != nullptr && m_sheets.m_currentCell != nullptr)
        m_weaponCell->SetFrame(m_sheets.m_currentCell->GetFrame());
}

// ---- Slots -----------------------------------------------------------------------------------

void CGameAnimationTypeLayeredMonster::GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t /*nHeight*/)
{
    // The body's own bounds are the answer when no weapon is drawn. Otherwise they are replaced
    // below by the box of both layers.
    m_sheets.GetCurrentFrameBounds(rFrame, ptCentre);
    if (!IsWeaponDrawn() || m_sheets.m_currentCell == nullptr)
        return;
    UnionFrameBounds(*m_sheets.m_currentCell, *m_weaponCell, rFrame, ptCentre);
    // The stored size and centre take the joint box too, in step with what the caller receives.
    m_frameSize = SIZE{rFrame.right, rFrame.bottom};
    m_frameCentre = ptCentre;
}

void CGameAnimationTypeLayeredMonster::CalculateFrameRect(RECT& rFrame, const POINT& ptPosition,
                                                          const POINT& ptCentre, int32_t nVerticalOffset,
                                                          int32_t nWidth, int32_t nHeight)
{
    m_sheets.CalculateFrameRect(rFrame, ptPosition, ptCentre, nVerticalOffset, nWidth, nHeight, IsMirrored());
}

void CGameAnimationTypeLayeredMonster::SetDirection(int16_t nDirection)
{
    // The body turns first because FaceWeapon works from its new direction.
    m_sheets.SetDirection(nDirection);
    FaceWeapon();
}

char* CGameAnimationTypeLayeredMonster::GetWalkingSound(int16_t nTerrainKind)
{
    const layeredmonster::Kind* pKind = layeredmonster::FindKind(m_animationId);
    OBJANIMATION_ASSERT(pKind != nullptr);
    if (pKind == nullptr)
        return nullptr;
    // Of the three rows just the unique kind's has no base, so its steps sound by the terrain and
    // the other two ignore it.
    if (pKind->walkingBase == nullptr)
        return MakeTerrainWalkingSound(nTerrainKind);
    return CSheetFamily::MakeWalkingSound(pKind->walkingBase, 4);
}

BOOL CGameAnimationTypeLayeredMonster::IsMirrored()
{
    return m_sheets.IsMirrored();
}

BOOL CGameAnimationTypeLayeredMonster::IsSequenceStart()
{
    return m_sheets.IsSequenceStart();
}

BOOL CGameAnimationTypeLayeredMonster::IsSequenceEnd()
{
    return m_sheets.IsSequenceEnd();
}

// A hidden weapon layer still steps, so that it is in time with the body
// when it shows again.
void CGameAnimationTypeLayeredMonster::NextFrame()
{
    m_sheets.NextFrame();
    if (m_weaponCell != nullptr)
        m_weaponCell->NextFrame();
}

void CGameAnimationTypeLayeredMonster::PrevFrame()
{
    m_sheets.PrevFrame();
    if (m_weaponCell != nullptr)
        m_weaponCell->PrevFrame();
}

// The weapon's group follows the body's before the family step faces both
// layers; the one step back of code 1 (through PrevFrame) moves both.
int16_t CGameAnimationTypeLayeredMonster::SetSequence(int16_t nCode, int32_t /*nObjectId*/)
{
    // The weapon is shown again by default at each call, and the codes that hide it clear the flag
    // below.
    m_weaponVisible = 1;
    // Codes outside the table must leave here, before one is used as an index. The family decides
    // the answer for them.
    if (nCode < CSheetFamily::FIRST_CODE || nCode > CSheetFamily::LAST_CODE)
        return m_sheets.SetSequence(layeredmonster::kSequences, nCode);
    // Hiding touches just this flag. The weapon's images and cell stay, so the next code that
    // shows it needs no reload.
    if (layeredmonster::HidesWeapon(nCode))
        m_weaponVisible = 0;
    // Code 9 reads entry 8, {1, 2, 9}, and so picks the second pair of weapon images.
    if (m_weaponCell != nullptr)
        SelectWeaponSheet(layeredmonster::kSequences[nCode - CSheetFamily::FIRST_CODE].sheet);
    const int16_t nInEffect = m_sheets.SetSequence(layeredmonster::kSequences, nCode);
    // The body may not stand at the frame the weapon's image holds, so the weapon takes the body's
    // frame once the family step is done.
    if (IsWeaponDrawn() && m_sheets.m_currentCell != nullptr)
        m_weaponCell->SetFrame(m_sheets.m_currentCell->GetFrame());
    return nInEffect;
}

// The weapon is drawn before or after the body by facing (folded onto the
// stored side while Sprite Mirror is on); held on the other side (item flag
// 0x80), the order of the side facings turns round. The light colour
// becomes both layers' tint and stays after the draw.
void CGameAnimationTypeLayeredMonster::Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface,
                                              const RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                              DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen, uint8_t nPolygon,
                                              BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent)
{
    const int16_t nDirection = m_sheets.m_direction;
    // With Sprite Mirror on, facing 12 folds to 16 - 12 = 4 and facing 15 to 1. Facings up to 9
    // pass unchanged.
    const int32_t f = layeredmonster::SpriteMirrorOn() && nDirection > layeredmonster::kLastStoredDirection
                          ? (layeredmonster::kDirections - nDirection) % layeredmonster::kDirections
                          : nDirection;
    const bool bOther = m_weaponOtherSide != 0;
    CSheetFamily::CRenderSwitches switches;
    switches.tint = CSheetFamily::CTintUse::Replace;
    // A null layer makes the family draw the body alone.
    switches.pLayer = IsWeaponDrawn() ? m_weaponCell : nullptr;
    // Facings 3 to 7 put the weapon behind the body and 9 upward in front, and the other side
    // swaps the two. Facing 8 is behind in both cases, and 0 to 2 keep the switch's default.
    // Facing 12 is thus in front normally, but behind once mirroring has folded it to 4.
    if (f >= 3 && f <= 7)
        switches.layerBehind = !bOther;
    else if (f == 8)
        switches.layerBehind = TRUE;
    else if (f >= 9)
        switches.layerBehind = bOther;
    m_sheets.Render(pViewport, pTarget, nSurface, rFrame, ptPosition, ptCentre, dwFlags, rgbTint, rScreen, nPolygon,
                    bOutline, nVerticalOffset, nTranslucent, switches);
}

// ---- Colours ---------------------------------------------------------------------------------
// With colour ranges an effect goes to one range of each image of its layer;
// without them (the unique kind) to the whole image, whatever the range.

void CGameAnimationTypeLayeredMonster::ResetWeaponColorEffect(int32_t nRange)
{
    const BOOL bRanges = m_sheets.m_hasColorRanges == 1;
    // Goes to both groups' images and not just the current cell, so an effect does not come back
    // when the sequence or facing changes.
    ForEachWeaponImage([&](CCellImage& image) { CSheetFamily::ResetImageColorEffect(image, bRanges, nRange); });
}

void CGameAnimationTypeLayeredMonster::SetWeaponColorEffect(uint8_t nKind, int32_t nRange, uint32_t dwColor,
                                                            uint8_t nPeriod)
{
    const BOOL bRanges = m_sheets.m_hasColorRanges == 1;
    // Sets the effect on both groups' images, so that it carries on through a change of group or
    // facing.
    ForEachWeaponImage([&](CCellImage& image) {
        CSheetFamily::SetImageColorEffect(image, bRanges, nRange, nKind, dwColor, nPeriod);
    });
}

void CGameAnimationTypeLayeredMonster::ResetColorEffect(uint8_t nLocation)
{
    OBJANIMATION_ASSERT(m_sheets.m_currentCell != nullptr);
    const bool bRanges = m_sheets.m_hasColorRanges == 1;
    switch (CColorLocation::Layer(nLocation)) {
    case CColorLocation::Body:
        // Without colour ranges the location's range has no meaning, so the body is addressed as a
        // whole.
        m_sheets.ResetColorEffect(bRanges ? nLocation : CSheetFamily::PART_BODY);
        break;
    case CColorLocation::Weapon:
        // There is no test for a weapon here, unlike in SetColorEffect: EquipWeapon clears the
        // layer before it has put one on.
        ResetWeaponColorEffect(nLocation & 0x0F);
        break;
    default:
        break;
    }
}

void CGameAnimationTypeLayeredMonster::ResetColorEffects()
{
    // One pass is enough without ranges, since each call then covers the whole image.
    const int32_t nRanges = m_sheets.m_hasColorRanges == 1 ? CSheetFamily::COLOR_RANGES : 1;
    for (int32_t r = 0; r < nRanges; ++r) {
        ResetColorEffect(static_cast<uint8_t>(r));
        ResetColorEffect(static_cast<uint8_t>(PART_WEAPON | r));
    }
}

void CGameAnimationTypeLayeredMonster::SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor,
                                                      uint8_t nPeriod)
{
    const bool bRanges = m_sheets.m_hasColorRanges == 1;
    switch (CColorLocation::Layer(nLocation)) {
    case CColorLocation::Body:
        OBJANIMATION_ASSERT(m_sheets.m_currentCell != nullptr);
        m_sheets.SetColorEffect(nKind, bRanges ? nLocation : CSheetFamily::PART_BODY, dwColor, nPeriod);
        break;
    case CColorLocation::Weapon:
        // An effect sent while no weapon is on is dropped and not kept for the next one.
        if (m_weaponCell != nullptr)
            SetWeaponColorEffect(nKind, nLocation & 0x0F, dwColor, nPeriod);
        break;
    default:
        break;
    }
}

void CGameAnimationTypeLayeredMonster::SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod)
{
    OBJANIMATION_ASSERT(m_sheets.m_currentCell != nullptr);
    const int32_t nRanges = m_sheets.m_hasColorRanges == 1 ? CSheetFamily::COLOR_RANGES : 1;
    for (int32_t r = 0; r < nRanges; ++r)
        SetColorEffect(nKind, static_cast<uint8_t>(r), dwColor, nPeriod);
    // The weapon's locations are the body's range numbers with PART_WEAPON set in them.
    if (m_weaponCell != nullptr)
        for (int32_t r = 0; r < nRanges; ++r)
            SetColorEffect(nKind, static_cast<uint8_t>(PART_WEAPON | r), dwColor, nPeriod);
}

void CGameAnimationTypeLayeredMonster::SetColorRange(uint8_t nLocation, uint8_t nValue)
{
    const int32_t nLayer = CColorLocation::Layer(nLocation);
    // Kinds without colour ranges ignore the call for both layers.
    if (m_sheets.m_hasColorRanges != 1)
        return;
    if (nLayer == CColorLocation::Body) {
        OBJANIMATION_ASSERT(m_sheets.m_currentCell != nullptr);
        m_sheets.SetColorRange(nLocation, nValue);
    } else if (nLayer == CColorLocation::Weapon) {
        // The weapon's range is written even with no weapon on. A later EquipWeapon that brings
        // colours overwrites it.
        if (CBitmapImage* pGradient = CSheetFamily::GradientImage())
            m_weaponPalette.SetRangeFromBitmap(nLocation & 0x0F, nValue, *pGradient);
    }
}

void CGameAnimationTypeLayeredMonster::SetColorRangeAll(uint8_t nValue)
{
    OBJANIMATION_ASSERT(m_sheets.m_currentCell != nullptr);
    if (m_sheets.m_hasColorRanges != 1)
        return;
    for (int32_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
        SetColorRange(static_cast<uint8_t>(r), nValue);
    // Here the weapon's ranges are left alone when none is on, although SetColorRange itself would
    // write them.
    if (m_weaponCell != nullptr)
        for (int32_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
            SetColorRange(static_cast<uint8_t>(PART_WEAPON | r), nValue);
}
