// The ambient animation type (ids 0xC000 to 0xCFFF): animals and townsfolk
// drawn from one sheet, G1, with facings up to 9 stored, their kinds'
// constants, walking sounds by terrain and sequence table.
#include "animation/ObjAnimation.h"

#include "area/Vantorix.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "video/DkVideo.h"

namespace ambientanimation {

constexpr int16_t kStartRow = 2;
constexpr uint8_t kLastStoredDirection = 9;
// The flying kinds' movement kind: path search uses the flying terrain table.
constexpr uint8_t kFlying = 2;
// The one row a flying creature plays other than its idle row.
constexpr int16_t kFlyingOwnCode = 11;
constexpr int16_t kIdleCode = 8;

// The small animals' footprint.
constexpr RECT kSmallEllipse = {-12, -9, 12, 9};

// Colour-location values: the body, and the three parts these creatures lack.
constexpr uint8_t kBody = 0x00;
bool IsAbsentPart(uint8_t nLocation)
{
    return nLocation == 0x10 || nLocation == 0x20 || nLocation == 0x30;
}

constexpr CSheetFamily::CSequenceTable kSequences = {
    {0, 4, 1},  {0, 1, 8},  {0, 1, 8},  {0, 3, 4},  {0, 1, 8},  {0, 4, 6},  {0, 2, 7},  {0, 1, 8},
    {0, 1, 8},  {0, 5, 10}, {0, 0, 11}, {0, 1, 8},  {0, 1, 8},  {0, 1, 8},  {0, 1, 8},  {0, 1, 8},
};

// The townsfolk's stems by variant: the first for variant 0x00, the second
// for every other.
const char* TownStem(uint16_t nVariant, const char* szFirst, const char* szOther)
{
    return nVariant == 0x00 ? szFirst : szOther;
}

int32_t MemoryLevel()
{
    if (Game() == nullptr)
        return 0;
    return Game()->m_options.m_memoryLevel;
}

} // namespace ambientanimation

CGameAnimationTypeAmbient::CGameAnimationTypeAmbient(uint16_t nAnimationId, const uint8_t* pColors,
                                                     uint16_t nFacing)
{
    m_animationId = nAnimationId;
    m_sheets.m_hasColorRanges = 1;
    if (!ApplyKind())
        OBJANIMATION_ASSERT(FALSE);
    // The child look is kept only at the lowest memory level.
    if (ambientanimation::MemoryLevel() != 0)
        m_childFlag = 0;
    CSheetFamily::SetFamilyDirectionOffsets(*this);

    m_sheets.LoadSheets(m_stem);
    m_sheets.ApplyColors(pColors);
    // The plain bat drops its shadow entry even while Sprite Mirror is off,
    // on the east image too.
    if (IsPlainBat() && g_bSpriteMirror.load() == 0)
        m_sheets.DropShadowEntry();
    m_sheets.Finish(ambientanimation::kStartRow, ambientanimation::kLastStoredDirection,
                    static_cast<int16_t>(nFacing));
}

// The defaults are the root's (attribute C -1, the root's ellipse, personal
// space and fall sound) with colour ranges.
BOOL CGameAnimationTypeAmbient::ApplyKind()
{
    const uint16_t nKind = m_animationId & 0x0F00;
    const uint16_t nVariant = m_animationId & 0x00F0;
    auto scale = [this](double fScale) { m_baseMoveScale = m_currentMoveScale = fScale; };
    // The bats fly; the other animals are small walkers.
    auto animal = [this, &scale](const char* szStem, double fScale, bool bFlying) {
        m_stem = szStem;
        scale(fScale);
        m_attributeB = 255;
        m_sheets.m_hasColorRanges = 0;
        if (bFlying) {
            m_walkFlag = 1;
            m_movementKind = ambientanimation::kFlying;
            m_fallSound = "";
        } else {
            m_ellipseRect = ambientanimation::kSmallEllipse;
            m_fallSound = "FAL_01B";
        }
    };
    switch (nKind) {
    case 0x000:
        animal("ABAT", 8.0, true);
        break;
    case 0x100:
        animal("ACAT", 4.0, false);
        break;
    case 0x200:
        animal("ACHK", 3.0, false);
        break;
    case 0x300:
        animal("ARAT", 4.0, false);
        break;
    case 0x400:
        animal("ASQU", 4.0, false);
        break;
    case 0x500:
        animal("ABAT", 8.0, true);
        break;
    case 0x600:
        m_stem = ambientanimation::TownStem(nVariant, "NBEGH", "NPROH");
        scale(6.0);
        m_attributeC = 5;
        break;
    case 0x700:
        m_stem = ambientanimation::TownStem(nVariant, "NBOYH", "NGRLH");
        scale(5.0);
        m_attributeC = 4;
        m_childFlag = 1;
        m_fallSound = "FAL_01B";
        break;
    case 0x800:
        m_stem = ambientanimation::TownStem(nVariant, "NFAMH", "NFAWH");
        scale(5.0);
        m_attributeC = 5;
        break;
    case 0x900:
        m_stem = ambientanimation::TownStem(nVariant, "NSIMH", "NSIWH");
        scale(6.0);
        m_attributeC = 5;
        break;
    case 0xA00:
        m_stem = ambientanimation::TownStem(nVariant, "NNOMH", "NNOWH");
        scale(6.0);
        m_attributeC = 5;
        break;
    case 0xB00:
        m_stem = "NSLVH";
        scale(6.0);
        m_attributeC = 5;
        break;
    default:
        return FALSE;
    }
    return TRUE;
}

// ---- Slots -----------------------------------------------------------------------------------

void CGameAnimationTypeAmbient::GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t /*nHeight*/)
{
    m_sheets.GetCurrentFrameBounds(rFrame, ptCentre);
}

void CGameAnimationTypeAmbient::CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                                   int32_t nVerticalOffset, int32_t nWidth, int32_t nHeight)
{
    m_sheets.CalculateFrameRect(rFrame, ptPosition, ptCentre, nVerticalOffset, nWidth, nHeight, IsMirrored());
}

void CGameAnimationTypeAmbient::SetDirection(int16_t nDirection)
{
    m_sheets.SetDirection(nDirection);
}

// Only the whole body (location 0) has a palette; these creatures have no
// range locations of their own.
CColorPalette* CGameAnimationTypeAmbient::GetColorRangePalette(uint8_t nLocation)
{
    if (nLocation == ambientanimation::kBody)
        return m_sheets.m_hasColorRanges == 1 ? &m_sheets.m_palette : nullptr;
    OBJANIMATION_ASSERT(ambientanimation::IsAbsentPart(nLocation));
    return nullptr;
}

// Only the squirrel names a part resource: its stem.
void CGameAnimationTypeAmbient::GetPartResourceName(CString& sName, uint8_t nLocation)
{
    sName.Empty();
    if (nLocation == ambientanimation::kBody) {
        if ((m_animationId & 0x0F00) == 0x400)
            sName = m_stem;
        else
            OBJANIMATION_ASSERT(FALSE);
        return;
    }
    OBJANIMATION_ASSERT(ambientanimation::IsAbsentPart(nLocation));
}

// The animals make no step sound (the shared empty name); some townsfolk
// have none on a terrain outside their table (null).
char* CGameAnimationTypeAmbient::GetWalkingSound(int16_t nTerrainKind)
{
    switch (m_animationId & 0x0F00) {
    case 0x600:
    case 0x700:
    case 0xB00:
        return CSheetFamily::MakeWalkingSound("WAL_24 ", 4);
    case 0x800:
        return CSheetFamily::MakeWalkingSound("WAL_27 ", 2);
    case 0x900:
    case 0xA00:
        return MakeTerrainWalkingSound(nTerrainKind);
    default:
        return s_emptySoundName;
    }
}

BOOL CGameAnimationTypeAmbient::IsMirrored()
{
    return m_sheets.IsMirrored();
}

BOOL CGameAnimationTypeAmbient::IsSequenceStart()
{
    return m_sheets.IsSequenceStart();
}

BOOL CGameAnimationTypeAmbient::IsSequenceEnd()
{
    return m_sheets.IsSequenceEnd();
}

void CGameAnimationTypeAmbient::NextFrame()
{
    m_sheets.NextFrame();
}

void CGameAnimationTypeAmbient::PrevFrame()
{
    m_sheets.PrevFrame();
}

// The plain bat flies above the walls: it draws with its own tint only,
// without the wall-polygon pass, and as its images are always prepared as
// for Sprite Mirror (see the constructor), without the translucent-shadow
// flag and from a cleared work surface unless it is translucent.
void CGameAnimationTypeAmbient::Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface,
                                       const RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                       DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen, uint8_t nPolygon,
                                       BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent)
{
    CSheetFamily::CRenderSwitches switches;
    if (IsPlainBat()) {
        switches.tint = CSheetFamily::CTintUse::Ignore;
        switches.mirrorPrepared = CSheetFamily::CMirrorPrepared::Always;
        switches.wallPolygonPass = FALSE;
    }
    m_sheets.Render(pViewport, pTarget, nSurface, rFrame, ptPosition, ptCentre, dwFlags, rgbTint, rScreen, nPolygon,
                    bOutline, nVerticalOffset, nTranslucent, switches);
}

void CGameAnimationTypeAmbient::ResetColorEffect(uint8_t nLocation)
{
    m_sheets.ResetColorEffect(nLocation);
}

void CGameAnimationTypeAmbient::ResetColorEffects()
{
    m_sheets.ResetColorEffects();
}

void CGameAnimationTypeAmbient::SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod)
{
    m_sheets.SetColorEffect(nKind, nLocation, dwColor, nPeriod);
}

void CGameAnimationTypeAmbient::SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod)
{
    m_sheets.SetColorEffectAll(nKind, dwColor, nPeriod);
}

void CGameAnimationTypeAmbient::SetColorRange(uint8_t nLocation, uint8_t nValue)
{
    m_sheets.SetColorRange(nLocation, nValue);
}

void CGameAnimationTypeAmbient::SetColorRangeAll(uint8_t nValue)
{
    m_sheets.SetColorRangeAll(nValue);
}

// A flying creature plays every code but 11 as its idle row.
int16_t CGameAnimationTypeAmbient::SetSequence(int16_t nCode, int32_t /*nObjectId*/)
{
    if (m_movementKind == ambientanimation::kFlying && nCode != ambientanimation::kFlyingOwnCode)
        nCode = ambientanimation::kIdleCode;
    return m_sheets.SetSequence(ambientanimation::kSequences, nCode);
}
