// The armed monster animation type (ids 0x8000 to 0x8FFF): a sheet-based
// body with sheets G1 and G2 and a weapon layer of two more sheets, its
// kinds, sequence table, weapon loading and the two-layer draw.
#include "animation/ObjAnimation.h"

#include "app/CKelvorDravek.h"
#include "area/Vantorix.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "video/DkVideo.h"

#include <algorithm>

namespace armedmonster {

// Draws and steps a creature made of two layers. The body lives in m_sheets, which owns the
// direction, cycle and frame; the weapon images only copy those values. The constructor takes a
// kind's row, loads the body and gives the weapon images their palette, and EquipWeapon later
// names those images after a weapon code. m_weaponCell ties the methods together: while it is null
// there is no weapon layer, and otherwise it points into the sheet pair chosen by
// SelectWeaponSheet. A change of sheet therefore has to come before the facing step that moves
// m_weaponCell.
constexpr int16_t kStartRow = 2;
// Directions 0 to 9 have images of their own in the base sheets. Directions 10 to 15 come from the
// east sheets, or from mirrored base sheets while Sprite Mirror is on.
constexpr uint8_t kLastStoredDirection = 9;
constexpr int32_t kWeaponSheets = 2;
constexpr int32_t kDirections = 16;

// The sequence table is the monsters' (CSheetFamily::MONSTER_SEQUENCES) but
// for the rows of codes 12 to 14, which depend on the weapon loaded and are
// filled in by SetSequence. Codes 1, 6 and 10 are drawn without the weapon.
bool HidesWeapon(int16_t nCode)
{
    return nCode == 1 || nCode == 6 || nCode == 10;
}

struct Kind {
    const char* stem;
    // The order counts: a code's place becomes m_weaponIndex, and SetSequence gives codes 12 to 14
    // other rows for place 1 than for place 0. Only the first letter of the code goes into the
    // resource name.
    const char* weaponCodes[2];
    double moveScale;
    int32_t attributeC;
    const char* fallSound; // null: the root's
    const char* walkingBase;
    int32_t walkingLetters;
};
// The row number is the third hex digit of the animation id, so rows can be added at the end but
// not reordered.
constexpr Kind kKinds[] = {
    {"MGNL", {"S1", "HB"}, 5.0, 7, "FAL_03B", "WAL_28 ", 4},
    {"MHOB", {"S1", "BW"}, 5.0, 7, nullptr, "WAL_29 ", 4},
    {"MKOB", {"SS", "BW"}, 6.0, 9, "FAL_01B", "WAL_26 ", 2},
};

// The kind's row, or null for a kind the class refuses.
const Kind* FindKind(uint16_t nAnimationId)
{
    // Takes bits 8 to 11. For 0x8210 that is 2, the MKOB row; 0x8300 gives 3, which is past the
    // table, and the result is null.
    const uint16_t nKind = (nAnimationId & 0x0F00) >> 8;
    return nKind < std::size(kKinds) ? &kKinds[nKind] : nullptr;
}

bool SpriteMirrorOn()
{
    return g_bSpriteMirror.load() != 0;
}

} // namespace armedmonster

CGameAnimationTypeArmedMonster::CGameAnimationTypeArmedMonster(uint16_t nAnimationId, const uint8_t* pColors,
                                                               uint16_t nFacing)
{
    // The id must be stored before ApplyKind, which finds its row from it, and ApplyKind must run
    // before LoadSheets, which needs the stem.
    m_animationId = nAnimationId;
    m_sheets.m_hasColorRanges = 1;
    if (!ApplyKind())
        OBJANIMATION_ASSERT(FALSE);
    CSheetFamily::SetFamilyDirectionOffsets(*this);

    m_sheets.LoadSheets(m_stem);
    m_sheets.ApplyColors(pColors);
    // The images get the palette here, before a weapon is loaded. EquipWeapon and SetColorRange
    // later write into m_weaponPalette without handing it over again.
    ForEachWeaponImage([this](CCellImage& image) { image.SetPalette(m_weaponPalette); });
    // Only the body's palette draws its shadow entry as the colour key.
    m_sheets.Finish(armedmonster::kStartRow, armedmonster::kLastStoredDirection, static_cast<int16_t>(nFacing));
}

BOOL CGameAnimationTypeArmedMonster::ApplyKind()
{
    // An unknown kind returns before any field is written, so the object keeps the values it had.
    const armedmonster::Kind* pKind = armedmonster::FindKind(m_animationId);
    if (pKind == nullptr)
        return FALSE;
    m_stem = pKind->stem;
    m_weaponCodes[0] = pKind->weaponCodes[0];
    m_weaponCodes[1] = pKind->weaponCodes[1];
    m_baseMoveScale = m_currentMoveScale = pKind->moveScale;
    m_attributeC = pKind->attributeC;
    // A null in the table leaves m_fallSound as it already was.
    if (pKind->fallSound != nullptr)
        m_fallSound = pKind->fallSound;
    return TRUE;
}

template <class TVisit>
void CGameAnimationTypeArmedMonster::ForEachWeaponImage(TVisit&& visit)
{
    // Visits four images with Sprite Mirror off and two with it on, when the base sheets also
    // serve the east directions.
    const bool bEast = !armedmonster::SpriteMirrorOn();
    for (int32_t i = 0; i < armedmonster::kWeaponSheets; ++i) {
        visit(m_weaponSheets[i]);
        if (bEast)
            visit(m_weaponEastSheets[i]);
    }
}

// ---- Weapon layer ----------------------------------------------------------------------------

void CGameAnimationTypeArmedMonster::SelectWeaponSheet(int32_t nSheet)
{
    // Chooses the pair only. m_weaponCell still points at the former image until FaceWeapon runs.
    m_weaponBaseCell = &m_weaponSheets[nSheet];
    m_weaponEastCell = &m_weaponEastSheets[nSheet];
}

void CGameAnimationTypeArmedMonster::FaceWeapon()
{
    // Null means that no weapon is held, and facing must not bring one back. That is why
    // EquipWeapon sets m_weaponCell before it calls this.
    if (m_weaponCell == nullptr)
        return;
    const bool bEast = !armedmonster::SpriteMirrorOn() && m_sheets.m_direction > armedmonster::kLastStoredDirection;
    m_weaponCell = bEast ? m_weaponEastCell : m_weaponBaseCell;
    // The weapon takes the body's cycle number rather than working out its own, so the body must
    // have been turned first.
    if (m_weaponCell != nullptr && m_sheets.m_currentCell != nullptr)
        m_weaponCell->SetSequence(m_sheets.m_currentCell->GetSequence());
}

// The images keep their names (and their resource objects), so equipping
// the same weapon again finds them unchanged; only the background loads are
// given up.
void CGameAnimationTypeArmedMonster::RemoveWeapon()
{
    // Index 0 also stands for no weapon, so SetSequence goes back to the unarmed rows.
    m_weaponIndex = 0;
    m_weaponBaseCell = nullptr;
    if (!armedmonster::SpriteMirrorOn())
        m_weaponEastCell = nullptr;
    auto cancel = [](CCellImage& image) {
        CCellResourceHolder& holder = image.m_resource;
        // Only a request still pending is cancelled, and clearing the flag keeps a second call
        // from cancelling it again.
        if (holder.m_pResource != nullptr && holder.m_requested) {
            holder.m_pResource->CancelRequest();
            holder.m_requested = FALSE;
        }
    };
    for (int32_t i = 0; i < armedmonster::kWeaponSheets; ++i) {
        cancel(m_weaponSheets[i]);
        cancel(m_weaponEastSheets[i]);
    }
    m_weaponCell = nullptr;
}

void CGameAnimationTypeArmedMonster::EquipWeapon(const CString& sCode, const uint8_t* pColors, uint32_t dwItemFlags,
                                                 const uint8_t* pAnimationValues)
{
    OBJANIMATION_ASSERT(pAnimationValues != nullptr);
    m_weaponOtherSide = 0;
    // These three resets run before the code is looked at, so old effects on weapon ranges 5, 4
    // and 0 go even when the weapon is only being removed.
    ResetColorEffect(PART_WEAPON | 5);
    ResetColorEffect(PART_WEAPON | 4);
    ResetColorEffect(PART_WEAPON | 0);

    // The comparison ignores case. An empty code, or one that is not in the kind's row, stays at
    // -1 and is handled as taking the weapon off.
    int32_t nIndex = -1;
    if (!sCode.IsEmpty()) {
        if (sCode.CompareNoCase(m_weaponCodes[0]) == 0)
            nIndex = 0;
        else if (sCode.CompareNoCase(m_weaponCodes[1]) == 0)
            nIndex = 1;
    }
    if (nIndex < 0) {
        RemoveWeapon();
        return;
    }

    OBJANIMATION_ASSERT(pColors != nullptr);
    // The weapon may be equipped in the middle of a sequence, so its sheet number is taken from
    // the sheet the body is using now.
    SelectWeaponSheet(m_sheets.m_baseCell == &m_sheets.m_sheets[0] ? 0 : 1);
    m_weaponIndex = static_cast<uint8_t>(nIndex);
    if ((dwItemFlags & ITEM_FLAG_OTHER_SIDE) != 0)
        m_weaponOtherSide = 1;

    // For stem MHOB and code BW this gives MHOBB, and the loop below names MHOBBG1 and MHOBBG2,
    // with MHOBBG1E and MHOBBG2E for the east.
    const CString sWeaponStem = m_stem + CString(sCode[0]);
    const bool bEast = !armedmonster::SpriteMirrorOn();
    for (int32_t i = 0; i < armedmonster::kWeaponSheets; ++i) {
        CString sName;
        sName.Format("%sG%d", static_cast<LPCSTR>(sWeaponStem), i + 1);
        m_weaponSheets[i].SetResource(CResourceName(sName));
        if (bEast)
            m_weaponEastSheets[i].SetResource(CResourceName(sName + "E"));
    }

    // Without colours or a gradient image the weapon palette keeps its former contents.
    if (pColors != nullptr)
        if (CBitmapImage* pGradient = CSheetFamily::GradientImage())
            for (int32_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
                m_weaponPalette.SetRangeFromBitmap(r, pColors[r], *pGradient);

    // FaceWeapon returns at once on a null cell, so the cell is set first. The frame is copied
    // last because it counts within the cycle that FaceWeapon selects.
    m_weaponCell = m_weaponBaseCell;
    FaceWeapon();
    if (m_weaponCell != nullptr && m_sheets.m_currentCell != nullptr)
        m_weaponCell->SetFrame(m_sheets.m_currentCell->GetFrame());
}

// ---- Slots -----------------------------------------------------------------------------------

// The union of both layers' frames, aligned on their centres.
void CGameAnimationTypeArmedMonster::GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t /*nHeight*/)
{
    m_sheets.GetCurrentFrameBounds(rFrame, ptCentre);
    if (!IsWeaponDrawn())
        return;
    // The body's centre and size are saved because ptCentre and rFrame are overwritten below.
    // Example: a 40x60 body with centre (20,50) and a 60x50 weapon with centre (35,30) share the
    // centre (35,50). The body then needs 55x60 and the weapon 60x70, so the frame becomes 60x70.
    const POINT cb = ptCentre;
    const SIZE sb = {rFrame.right, rFrame.bottom};
    SIZE sw{};
    POINT cw{};
    m_weaponCell->GetFrameSize(sw, FALSE);
    m_weaponCell->GetFrameCenter(cw, FALSE);
    ptCentre = POINT{std::max(cb.x, cw.x), std::max(cb.y, cw.y)};
    rFrame = RECT{0, 0, sb.cx + ptCentre.x - cb.x, sb.cy + ptCentre.y - cb.y};
    rFrame.right = std::max<LONG>(rFrame.right, sw.cx + ptCentre.x - cw.x);
    rFrame.bottom = std::max<LONG>(rFrame.bottom, sw.cy + ptCentre.y - cw.y);
    m_frameSize = SIZE{rFrame.right, rFrame.bottom};
    m_frameCentre = ptCentre;
}

void CGameAnimationTypeArmedMonster::CalculateFrameRect(RECT& rFrame, const POINT& ptPosition,
                                                        const POINT& ptCentre, int32_t nVerticalOffset,
                                                        int32_t nWidth, int32_t nHeight)
{
    m_sheets.CalculateFrameRect(rFrame, ptPosition, ptCentre, nVerticalOffset, nWidth, nHeight, IsMirrored());
}

void CGameAnimationTypeArmedMonster::SetDirection(int16_t nDirection)
{
    // The body turns first, since FaceWeapon reads its direction and its cycle.
    m_sheets.SetDirection(nDirection);
    FaceWeapon();
}

char* CGameAnimationTypeArmedMonster::GetWalkingSound(int16_t /*nTerrainKind*/)
{
    // The terrain plays no part here: the base name and the number of letters come from the kind's
    // row.
    const armedmonster::Kind* pKind = armedmonster::FindKind(m_animationId);
    if (pKind == nullptr)
        return s_emptySoundName;
    return CSheetFamily::MakeWalkingSound(pKind->walkingBase, pKind->walkingLetters);
}

BOOL CGameAnimationTypeArmedMonster::IsMirrored()
{
    return m_sheets.IsMirrored();
}

BOOL CGameAnimationTypeArmedMonster::IsSequenceStart()
{
    return m_sheets.IsSequenceStart();
}

BOOL CGameAnimationTypeArmedMonster::IsSequenceEnd()
{
    return m_sheets.IsSequenceEnd();
}

// A hidden weapon layer still steps, so that it is in time with the body
// when it shows again.
void CGameAnimationTypeArmedMonster::NextFrame()
{
    m_sheets.NextFrame();
    if (m_weaponCell != nullptr)
        m_weaponCell->NextFrame();
}

void CGameAnimationTypeArmedMonster::PrevFrame()
{
    m_sheets.PrevFrame();
    if (m_weaponCell != nullptr)
        m_weaponCell->PrevFrame();
}

// The weapon's sheet number follows the body's before the family step faces
// both layers; the one step back of code 1 (through PrevFrame) moves both.
int16_t CGameAnimationTypeArmedMonster::SetSequence(int16_t nCode, int32_t /*nObjectId*/)
{
    // Shown by default, so a weapon hidden by an earlier sequence returns with the next one that
    // does not hide it.
    m_weaponVisible = 1;
    if (nCode < CSheetFamily::FIRST_CODE || nCode > CSheetFamily::LAST_CODE)
        return m_sheets.SetSequence(CSheetFamily::MONSTER_SEQUENCES, nCode);

    // The rows depend on this object's weapon, so they are changed in a local copy and the shared
    // table stays as it is.
    CSheetFamily::CSequenceTable table;
    std::copy(std::begin(CSheetFamily::MONSTER_SEQUENCES), std::end(CSheetFamily::MONSTER_SEQUENCES),
              std::begin(table));
    const bool bArmed = m_weaponIndex != 0;
    // A code's row is at code - 1, so these are codes 12 and 13. Unarmed they use rows 0 and 1;
    // with the second weapon code both use row 2.
    table[11].row = bArmed ? 2 : 0;
    table[12].row = bArmed ? 2 : 1;
    // Unarmed, code 14 picks row 0 or 1 at random. The entry is filled in only when code 14 itself
    // is asked for.
    if (nCode == 14)
        table[13].row = bArmed ? 2 : (GetRandomInRange(2, 0) == 0 ? 0 : 1);

    if (armedmonster::HidesWeapon(nCode))
        m_weaponVisible = 0;
    // Must come before the body's step, because the facing done within it takes m_weaponCell from
    // the pair selected here.
    if (m_weaponCell != nullptr)
        SelectWeaponSheet(table[nCode - 1].sheet);
    const int16_t nInEffect = m_sheets.SetSequence(table, nCode);
    if (m_weaponVisible == 1 && m_weaponCell != nullptr && m_sheets.m_currentCell != nullptr)
        m_weaponCell->SetFrame(m_sheets.m_currentCell->GetFrame());
    return nInEffect;
}

// The weapon is drawn before or after the body by facing (folded onto the
// stored side while Sprite Mirror is on); held on the other side, the order
// of the side facings turns round. The caller's tint becomes both layers'
// and stays after the draw.
void CGameAnimationTypeArmedMonster::Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface,
                                            const RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                            DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen, uint8_t nPolygon,
                                            BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent)
{
    const int16_t nDirection = m_sheets.m_direction;
    // With Sprite Mirror on, direction 12 folds to 16 - 12 = 4 and is layered like its mirror
    // image. Direction 9 is stored and stays 9.
    const int32_t f = armedmonster::SpriteMirrorOn() && nDirection > armedmonster::kLastStoredDirection
                          ? armedmonster::kDirections - nDirection
                          : nDirection;
    OBJANIMATION_ASSERT(f >= 0 && f < armedmonster::kDirections);
    const bool bOther = m_weaponOtherSide != 0;
    CSheetFamily::CRenderSwitches switches;
    switches.tint = CSheetFamily::CTintUse::Replace;
    switches.pLayer = IsWeaponDrawn() ? m_weaponCell : nullptr;
    // Facings 3 to 7 put the weapon behind the body and 9 to 15 in front, each reversed for the
    // other side. Facing 8 always puts it behind, and 0 to 2 keep the switch's initial value.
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

int32_t CGameAnimationTypeArmedMonster::WeaponRange(uint8_t nLocation)
{
    const int32_t nRange = nLocation & 0x0F;
    // Past the seventh range the image's effect tables end.
    OBJANIMATION_ASSERT(nRange < CSheetFamily::COLOR_RANGES);
    // The low four bits are the colour range. Callers take -1 as a sign to do nothing.
    return nRange < CSheetFamily::COLOR_RANGES ? nRange : -1;
}

void CGameAnimationTypeArmedMonster::ResetColorEffect(uint8_t nLocation)
{
    if ((nLocation & 0xF0) != PART_WEAPON) {
        m_sheets.ResetColorEffect(nLocation);
        return;
    }
    const int32_t nRange = WeaponRange(nLocation);
    if (nRange < 0)
        return;
    // Unlike the setters, this does not ask for an equipped weapon, which lets EquipWeapon clear
    // effects while m_weaponCell is still null.
    ForEachWeaponImage([nRange](CCellImage& image) { CSheetFamily::ResetImageColorEffect(image, TRUE, nRange); });
}

void CGameAnimationTypeArmedMonster::ResetColorEffects()
{
    for (uint8_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r) {
        ResetColorEffect(r);
        ResetColorEffect(PART_WEAPON | r);
    }
}

void CGameAnimationTypeArmedMonster::SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor,
                                                    uint8_t nPeriod)
{
    if ((nLocation & 0xF0) != PART_WEAPON) {
        m_sheets.SetColorEffect(nKind, nLocation, dwColor, nPeriod);
        return;
    }
    const int32_t nRange = WeaponRange(nLocation);
    if (nRange < 0 || m_weaponCell == nullptr)
        return;
    // Both sheets are changed, not just the one showing, so the effect holds when the sequence or
    // the facing moves to another image.
    ForEachWeaponImage([&](CCellImage& image) {
        CSheetFamily::SetImageColorEffect(image, TRUE, nRange, nKind, dwColor, nPeriod);
    });
}

void CGameAnimationTypeArmedMonster::SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod)
{
    for (uint8_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
        SetColorEffect(nKind, r, dwColor, nPeriod);
    if (m_weaponCell != nullptr)
        for (uint8_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
            SetColorEffect(nKind, PART_WEAPON | r, dwColor, nPeriod);
}

void CGameAnimationTypeArmedMonster::SetColorRange(uint8_t nLocation, uint8_t nValue)
{
    if ((nLocation & 0xF0) != PART_WEAPON) {
        m_sheets.SetColorRange(nLocation, nValue);
        return;
    }
    const int32_t nRange = WeaponRange(nLocation);
    if (nRange < 0 || m_weaponCell == nullptr)
        return;
    // Changes the palette rather than the images; without a gradient image the range keeps its
    // colour.
    if (CBitmapImage* pGradient = CSheetFamily::GradientImage())
        m_weaponPalette.SetRangeFromBitmap(nRange, nValue, *pGradient);
}

void CGameAnimationTypeArmedMonster::SetColorRangeAll(uint8_t nValue)
{
    for (uint8_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
        SetColorRange(r, nValue);
    if (m_weaponCell != nullptr)
        for (uint8_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
            SetColorRange(PART_WEAPON | r, nValue);
}
