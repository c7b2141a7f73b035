// The monster animation type (ids 0x7000 to 0x7FFF): a sheet-based creature
// with sheets G1 and G2 and facings up to 9 stored, its kinds' constants,
// colour-variant bitmaps, walking sounds and sequence table.
#include "animation/ObjAnimation.h"

#include "area/Vantorix.h"

namespace monsteranimation {

// Animates single-layer creatures by passing frame, facing, sequence and colour calls on to the
// sheet family in m_sheets, and adds what differs between kinds. Bits 8 to 11 of the id choose the
// kind and the lowest four bits its variant. ApplyKind turns them into a stem and constants and
// has to run before the sheets are loaded, as the stem names them. The constructor also picks the
// variant bitmap, which Render passes on with the forced translucency at each draw.
constexpr int16_t kStartRow = 2;
constexpr uint8_t kLastStoredDirection = 9;
constexpr int32_t kSheets = 2;

// Ellipse and personal space of the big monsters.
constexpr RECT kBigEllipse = {-24, -18, 24, 18};
constexpr uint8_t kBigPersonalSpace = 5;

// Walking sounds by kind (kind >> 8); kinds without a row have none.
struct WalkingSound {
    // Null marks a kind without steps, for which GetWalkingSound answers the empty sound name.
    const char* base;
    int32_t letters;
};
// Sixteen rows cover each value the four kind bits can take, so GetWalkingSound needs no range
// check. Shortening the table would break that.
constexpr WalkingSound kWalkingSounds[16] = {
    {"WAL_30 ", 4}, {"WAL_16 ", 1}, {"WAL_12 ", 1}, {nullptr, 0},   {"WAL_31 ", 1}, {"WAL_24 ", 4},
    {"WAL_24 ", 4}, {"WAL_18 ", 5}, {"WAL_25 ", 2}, {"WAL_15 ", 5}, {"WAL_14 ", 5}, {"WAL_31 ", 1},
    {"WAL_26 ", 2}, {"WAL_10 ", 4}, {nullptr, 0},   {nullptr, 0},
};

// The colour-variant bitmaps by kind and nibble (null: none).
const char* VariantName(uint16_t nKind, uint16_t nNibble)
{
    // count must equal the length of the names array, as it is the one guard on reading past its
    // end.
    struct Row {
        uint16_t kind;
        const char* const* names;
        uint16_t count;
    };
    // The position in each list is the variant nibble. A null entry stands for a nibble that has
    // no bitmap of its own, and keeps the later names in their places.
    static const char* const kBas[] = {nullptr, "MBAS_GR"};
    static const char* const kBer[] = {"MBER_BL", nullptr, "MBER_CA", "MBER_PO"};
    static const char* const kDog[] = {"MDOG_WI", "MDOG_WA"};
    static const char* const kDop[] = {nullptr, "MDOP_GR"};
    static const char* const kGhl[] = {nullptr, "MGHL_RE", "MGHL_GA"};
    static const char* const kSli[] = {"MSLI_GR", "MSLI_OL", "MSLI_MU", "MSLI_OC"};
    static const char* const kSpi[] = {"MSPI_GI", "MSPI_HU", "MSPI_PH", "MSPI_SW", "MSPI_WR"};
    static const char* const kWlf[] = {nullptr, "MWLF_WO", "MWLF_DI", "MWLF_WI", "MWLF_VA", "MWLF_DR"};
    static const Row kRows[] = {
        {0x100, kBas, 2}, {0x200, kBer, 4}, {0x400, kDog, 2}, {0x500, kDop, 2},
        {0x700, kGhl, 3}, {0x900, kSli, 4}, {0xA00, kSpi, 5}, {0xB00, kWlf, 6},
    };
    // Id 0x7B02 finds row 0xB00 and name 2, MWLF_DI. Nibble 6 is not below that row's count of 6
    // and gives null, the same answer as an empty place.
    for (const Row& row : kRows)
        if (row.kind == nKind)
            return nNibble < row.count ? row.names[nNibble] : nullptr;
    return nullptr;
}

} // namespace monsteranimation

CGameAnimationTypeMonster::CGameAnimationTypeMonster(uint16_t nAnimationId, const uint8_t* pColors,
                                                     uint16_t nFacing)
{
    m_animationId = nAnimationId;
    // Set before ApplyKind, which turns it off for the kinds without ranges.
    m_sheets.m_hasColorRanges = 1;
    if (!ApplyKind())
        OBJANIMATION_ASSERT(FALSE);
    CSheetFamily::SetFamilyDirectionOffsets(*this);

    // Bits 4 to 7 of the id play no part in the choice.
    const char* szVariant = monsteranimation::VariantName(m_animationId & 0x0F00, m_animationId & 0x000F);
    if (szVariant != nullptr) {
        m_variantImage.SetResRef(CResourceName(szVariant));
        // Render goes by this flag, so it is set together with the image's resource.
        m_hasVariant = 1;
    }
    // Kind 0xD00 alone names these two bitmaps, on top of its ordinary sheets.
    if ((m_animationId & 0x0F00) == 0xD00) {
        m_lookupBitmaps[0].SetResRef(CResourceName("rbzomb1"));
        m_lookupBitmaps[1].SetResRef(CResourceName("rbzomb2"));
    }

    // The order matters: the stem must be known before loading, and the colours go to sheets that
    // are already loaded.
    m_sheets.LoadSheets(m_stem);
    m_sheets.ApplyColors(pColors);
    m_sheets.Finish(monsteranimation::kStartRow, monsteranimation::kLastStoredDirection,
                    static_cast<int16_t>(nFacing));
}

// The defaults are the root's (attributes A 47, B 0, C -1, the root's
// ellipse and fall sound) with colour ranges and the area tint on.
BOOL CGameAnimationTypeMonster::ApplyKind()
{
    // The id must be stored before this runs, as both the kind and the nibble are read from it.
    const uint16_t nKind = m_animationId & 0x0F00;
    const uint16_t nNibble = m_animationId & 0x000F;
    // Writes the base and the current scale together, so that they start out equal.
    auto scale = [this](double fScale) { m_baseMoveScale = m_currentMoveScale = fScale; };
    // The larger ellipse and personal space go together. Kinds that don't call this keep the
    // root's.
    auto big = [this]() {
        m_ellipseRect = monsteranimation::kBigEllipse;
        m_personalSpace = monsteranimation::kBigPersonalSpace;
    };
    switch (nKind) {
    case 0x000:
        // This kind has two variants. Any other nibble is refused before a field is changed.
        if (nNibble > 1)
            return FALSE;
        // Nibble 0 is the faster of the two: MOGH at 7.0 against MOGN at 6.0, with attribute C 5
        // against 8.
        m_stem = nNibble == 0 ? "MOGH" : "MOGN";
        scale(nNibble == 0 ? 7.0 : 6.0);
        m_attributeC = nNibble == 0 ? 5 : 8;
        m_fallSound = "FAL_03B";
        break;
    case 0x100:
        m_stem = "MBAS";
        scale(6.0);
        m_attributeB = 255;
        big();
        // Overrides the constructor's default, and ApplyColors runs after this with the flag
        // already off.
        m_sheets.m_hasColorRanges = 0;
        m_attributeC = 70;
        m_fallSound = "FAL_03B";
        break;
    case 0x200:
        m_stem = "MBER";
        scale(4.0);
        m_attributeB = 255;
        big();
        m_sheets.m_hasColorRanges = 0;
        m_attributeC = 60;
        m_fallSound = "FAL_03B";
        break;
    case 0x400:
        m_stem = "MDOG";
        scale(6.0);
        m_attributeB = 255;
        m_sheets.m_hasColorRanges = 0;
        m_attributeC = 150;
        m_fallSound = "FAL_01B";
        break;
    case 0x500:
        // Sets no fall sound and so keeps the root's, as do kinds 0x600, 0x700, 0xA00 and 0xD00.
        m_stem = "MDOP";
        scale(6.0);
        m_attributeC = 5;
        m_sheets.m_hasColorRanges = 0;
        m_attributeA = 60;
        break;
    case 0x600:
        m_stem = "METT";
        scale(6.0);
        m_attributeC = 8;
        m_sheets.m_hasColorRanges = 0;
        m_attributeA = 50;
        break;
    case 0x700:
        m_stem = "MGHL";
        scale(4.0);
        m_sheets.m_hasColorRanges = 0;
        m_attributeA = 66;
        // Turns off the area tint that is on by default. Kinds 0x900 and 0xD00 do the same.
        m_usesAreaTint = 0;
        m_attributeC = 48;
        break;
    case 0x800:
        m_stem = "MGIB";
        scale(6.0);
        m_attributeC = 8;
        m_sheets.m_hasColorRanges = 0;
        m_fallSound = "FAL_01B";
        break;
    case 0x900: {
        // Indexed by the variant nibble: 0x7902 gets 51. It has one entry more than the kind's
        // bitmap list, so nibble 4 gets attribute A 27 but no variant bitmap.
        static constexpr uint8_t kAttributeA[] = {7, 36, 51, 37, 27};
        m_stem = "MSLI";
        scale(2.0);
        m_attributeB = 255;
        big();
        m_sheets.m_hasColorRanges = 0;
        // Stored for Render, which copies it into the draw switches each time.
        m_forcedTranslucent = 1;
        m_usesAreaTint = 0;
        m_attributeC = 24;
        m_fallSound = "";
        // Nibbles of 5 and above keep the root's attribute A.
        if (nNibble < sizeof(kAttributeA))
            m_attributeA = kAttributeA[nNibble];
        break;
    }
    case 0xA00:
        m_stem = "MSPI";
        scale(5.0);
        m_attributeB = 255;
        big();
        m_sheets.m_hasColorRanges = 0;
        m_attributeC = 20;
        m_attributeA = 51;
        break;
    case 0xB00:
        m_stem = "MWLF";
        scale(8.0);
        m_attributeB = 255;
        m_sheets.m_hasColorRanges = 0;
        m_attributeC = 150;
        m_fallSound = "FAL_01B";
        break;
    case 0xC00:
        // Nibble 1 is MTAS and works without colour ranges. Any other nibble is MXVT, which keeps
        // the ranges the constructor turned on.
        m_stem = nNibble == 1 ? "MTAS" : "MXVT";
        if (nNibble == 1)
            m_sheets.m_hasColorRanges = 0;
        scale(6.0);
        m_attributeC = 4;
        m_fallSound = "FAL_01B";
        break;
    case 0xD00:
        m_stem = "MZOM";
        scale(4.0);
        m_sheets.m_hasColorRanges = 1;
        m_attributeA = 37;
        m_usesAreaTint = 0;
        m_attributeC = 8;
        break;
    // Kinds 0x300, 0xE00 and 0xF00 end here, and the constructor asserts on them.
    default:
        return FALSE;
    }
    return TRUE;
}

// ---- Slots -----------------------------------------------------------------------------------

void CGameAnimationTypeMonster::GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t /*nHeight*/)
{
    m_sheets.GetCurrentFrameBounds(rFrame, ptCentre);
}

void CGameAnimationTypeMonster::CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                                   int32_t nVerticalOffset, int32_t nWidth, int32_t nHeight)
{
    m_sheets.CalculateFrameRect(rFrame, ptPosition, ptCentre, nVerticalOffset, nWidth, nHeight, IsMirrored());
}

void CGameAnimationTypeMonster::SetDirection(int16_t nDirection)
{
    m_sheets.SetDirection(nDirection);
}

CColorPalette* CGameAnimationTypeMonster::GetColorRangePalette(uint8_t nLocation)
{
    return m_sheets.GetColorRangePalette(nLocation);
}

// Only the bear (nibbles 0 and 1) and the first wolf name a part resource.
void CGameAnimationTypeMonster::GetPartResourceName(CString& sName, uint8_t nLocation)
{
    // Emptied first, so that each path that finds no name below hands back an empty string and not
    // the caller's old text.
    sName.Empty();
    if (!CSheetFamily::IsBodyLocation(nLocation))
        return;
    const uint16_t nNibble = m_animationId & 0x000F;
    switch (m_animationId & 0x0F00) {
    case 0x200:
        // Id 0x7201 gives MBER1. Higher nibbles leave the name empty without an assertion.
        if (nNibble <= 1)
            sName.Format("%s%u", static_cast<LPCSTR>(m_stem), unsigned(nNibble));
        break;
    case 0xB00:
        // The one name possible here is MWLF0.
        if (nNibble == 0)
            sName = m_stem + "0";
        break;
    default:
        // Kinds other than these two are not expected to ask for a body part's name.
        OBJANIMATION_ASSERT(FALSE);
        break;
    }
}

char* CGameAnimationTypeMonster::GetWalkingSound(int16_t /*nTerrainKind*/)
{
    // The row is found from the id each time, so nothing about the sound is stored in the object.
    const monsteranimation::WalkingSound& sound = monsteranimation::kWalkingSounds[(m_animationId & 0x0F00) >> 8];
    // The caller gets an empty name and not a null pointer for a kind without steps.
    if (sound.base == nullptr)
        return s_emptySoundName;
    return CSheetFamily::MakeWalkingSound(sound.base, sound.letters);
}

BOOL CGameAnimationTypeMonster::IsMirrored()
{
    return m_sheets.IsMirrored();
}

BOOL CGameAnimationTypeMonster::IsSequenceStart()
{
    return m_sheets.IsSequenceStart();
}

BOOL CGameAnimationTypeMonster::IsSequenceEnd()
{
    return m_sheets.IsSequenceEnd();
}

void CGameAnimationTypeMonster::NextFrame()
{
    m_sheets.NextFrame();
}

void CGameAnimationTypeMonster::PrevFrame()
{
    m_sheets.PrevFrame();
}

void CGameAnimationTypeMonster::Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface,
                                       const RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                       DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen, uint8_t nPolygon,
                                       BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent)
{
    CSheetFamily::CRenderSwitches switches;
    switches.forcedTranslucent = m_forcedTranslucent;
    switches.wallPolygonPass = TRUE;
    // A null pointer tells the family to draw without a variant. The address passed is that of a
    // member, so it is good for as long as this object lives.
    switches.pVariant = m_hasVariant ? &m_variantImage : nullptr;
    m_sheets.Render(pViewport, pTarget, nSurface, rFrame, ptPosition, ptCentre, dwFlags, rgbTint, rScreen, nPolygon,
                    bOutline, nVerticalOffset, nTranslucent, switches);
}

void CGameAnimationTypeMonster::ResetColorEffect(uint8_t nLocation)
{
    m_sheets.ResetColorEffect(nLocation);
}

void CGameAnimationTypeMonster::ResetColorEffects()
{
    m_sheets.ResetColorEffects();
}

void CGameAnimationTypeMonster::SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod)
{
    m_sheets.SetColorEffect(nKind, nLocation, dwColor, nPeriod);
}

void CGameAnimationTypeMonster::SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod)
{
    m_sheets.SetColorEffectAll(nKind, dwColor, nPeriod);
}

void CGameAnimationTypeMonster::SetColorRange(uint8_t nLocation, uint8_t nValue)
{
    m_sheets.SetColorRange(nLocation, nValue);
}

void CGameAnimationTypeMonster::SetColorRangeAll(uint8_t nValue)
{
    m_sheets.SetColorRangeAll(nValue);
}

int16_t CGameAnimationTypeMonster::SetSequence(int16_t nCode, int32_t /*nObjectId*/)
{
    // Monsters share one sequence table held by the family, whereas the layered type brings its
    // own. A change to the shared table reaches each kind here.
    return m_sheets.SetSequence(CSheetFamily::MONSTER_SEQUENCES, nCode);
}
