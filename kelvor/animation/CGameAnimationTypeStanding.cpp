// The standing animation type (ids 0xB000 to 0xBFFF): animals and townsfolk
// that stand, turn and act in place but never walk. A sheet-family member
// with the one sheet G1 and facings up to 7 stored.
#include "animation/ObjAnimation.h"

#include "area/Vantorix.h"
#include "game/CVtxGame.h"

namespace standinganimation {

// Animates creatures that keep to one spot, with a single body layer and a move scale of zero.
// ApplyKind turns the id into a sheet stem and a few constants, and the constructor then loads,
// colours and finishes the sheets in that order. Most later calls go straight to m_sheets, while
// ResetColorEffects also clears the images of the first sheet itself. The memory level is read
// once, at construction, so a later change of the option does not alter an existing object.
constexpr int16_t kStartRow = 1;
// Given to Finish as the last facing with frames of its own, two lower than for the monster and
// layered types.
constexpr uint8_t kLastStoredDirection = 7;

constexpr RECT kBigEllipse = {-24, -18, 24, 18};
constexpr uint8_t kBigPersonalSpace = 5;

// The game's memory-level option (0 without a game).
int32_t MemoryLevel()
{
    if (Game() == nullptr)
        return 0;
    return Game()->m_options.m_memoryLevel;
}

} // namespace standinganimation

CGameAnimationTypeStanding::CGameAnimationTypeStanding(uint16_t nAnimationId, const uint8_t* pColors,
                                                       uint16_t nFacing)
{
    m_animationId = nAnimationId;
    // Both scales are zero before ApplyKind runs, and no kind there changes them.
    m_baseMoveScale = m_currentMoveScale = 0.0;
    m_sheets.m_hasColorRanges = 1;
    // Has to come before the memory-level test below, which may clear the child flag that kind
    // 0x300 sets here.
    if (!ApplyKind())
        OBJANIMATION_ASSERT(FALSE);
    // Children are shown as children only at the lowest memory level.
    if (standinganimation::MemoryLevel() != 0)
        m_childFlag = 0;
    CSheetFamily::SetFamilyDirectionOffsets(*this);

    // Uses the stem that ApplyKind chose. Colouring and Finish follow because they work on the
    // loaded sheets.
    m_sheets.LoadSheets(m_stem);
    m_sheets.ApplyColors(pColors);
    m_sheets.Finish(standinganimation::kStartRow, standinganimation::kLastStoredDirection,
                    static_cast<int16_t>(nFacing));
}

// Stems beginning with A are animals, with N townsfolk (L: the standing
// sheets); the first variant is the man's or boy's, any other the woman's or
// girl's.
BOOL CGameAnimationTypeStanding::ApplyKind()
{
    // Tests bits 4 to 7: 0xB400 is the first variant and gives NFAML, 0xB410 is not and gives
    // NFAWL. The lowest four bits are ignored, so 0xB401 is NFAML as well.
    const bool bFirstVariant = (m_animationId & 0x00F0) == 0x00;
    // Settings the two animal kinds share. Townsfolk skip them and so keep the root's ellipse,
    // personal space and attribute B.
    auto animal = [this](const char* szStem) {
        m_stem = szStem;
        m_attributeB = 255;
        m_ellipseRect = standinganimation::kBigEllipse;
        m_personalSpace = standinganimation::kBigPersonalSpace;
        // Animals are not recoloured by range. This overrides the constructor's default before
        // ApplyColors is reached.
        m_sheets.m_hasColorRanges = 0;
        m_fallSound = "FAL_03B";
    };
    switch (m_animationId & 0x0F00) {
    case 0x000:
        animal("ACOW");
        break;
    case 0x100:
        animal("AHRS");
        break;
    case 0x200:
        m_stem = bFirstVariant ? "NBEGL" : "NPROL";
        break;
    case 0x300:
        m_stem = bFirstVariant ? "NBOYL" : "NGRLL";
        // A provisional setting: the constructor clears it again unless the memory level is 0.
        m_childFlag = 1;
        m_fallSound = "FAL_01B";
        break;
    case 0x400:
        m_stem = bFirstVariant ? "NFAML" : "NFAWL";
        break;
    case 0x500:
        m_stem = bFirstVariant ? "NSIML" : "NSIWL";
        break;
    case 0x600:
        m_stem = bFirstVariant ? "NNOML" : "NNOWL";
        break;
    case 0x700:
        // This kind has one stem, whatever the variant bits say.
        m_stem = "NSLVL";
        break;
    // Kinds 0x800 to 0xF00 are refused, and the constructor asserts on them.
    default:
        return FALSE;
    }
    return TRUE;
}

// ---- Slots -----------------------------------------------------------------------------------

void CGameAnimationTypeStanding::GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t /*nHeight*/)
{
    m_sheets.GetCurrentFrameBounds(rFrame, ptCentre);
}

void CGameAnimationTypeStanding::CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                                    int32_t nVerticalOffset, int32_t nWidth, int32_t nHeight)
{
    m_sheets.CalculateFrameRect(rFrame, ptPosition, ptCentre, nVerticalOffset, nWidth, nHeight, IsMirrored());
}

void CGameAnimationTypeStanding::SetDirection(int16_t nDirection)
{
    m_sheets.SetDirection(nDirection);
}

BOOL CGameAnimationTypeStanding::IsMirrored()
{
    return m_sheets.IsMirrored();
}

BOOL CGameAnimationTypeStanding::IsSequenceStart()
{
    return m_sheets.IsSequenceStart();
}

BOOL CGameAnimationTypeStanding::IsSequenceEnd()
{
    return m_sheets.IsSequenceEnd();
}

void CGameAnimationTypeStanding::NextFrame()
{
    m_sheets.NextFrame();
}

void CGameAnimationTypeStanding::PrevFrame()
{
    m_sheets.PrevFrame();
}

void CGameAnimationTypeStanding::Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface,
                                        const RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                        DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen, uint8_t nPolygon,
                                        BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent)
{
    CSheetFamily::CRenderSwitches switches;
    // The monster type sets this switch to TRUE for the same family draw, so the two differ here
    // on purpose of their kinds' setup and not in the call itself.
    switches.wallPolygonPass = FALSE;
    m_sheets.Render(pViewport, pTarget, nSurface, rFrame, ptPosition, ptCentre, dwFlags, rgbTint, rScreen, nPolygon,
                    bOutline, nVerticalOffset, nTranslucent, switches);
}

void CGameAnimationTypeStanding::ResetColorEffect(uint8_t nLocation)
{
    m_sheets.ResetColorEffect(nLocation);
}

// Every image's whole-image reset follows, so that recoloured townsfolk lose
// those effects completely (the family's per-range reset keeps their periods).
void CGameAnimationTypeStanding::ResetColorEffects()
{
    // The family's reset runs first and the whole-image clearing comes after it, so nothing the
    // family keeps outlasts this call on these images.
    m_sheets.ResetColorEffects();
    // Index 0 is enough, as this type has the single sheet G1.
    m_sheets.m_sheets[0].ClearEffects();
    m_sheets.m_sheets[0].ClearFadeMask();
    // The east image is cleared just when Sprite Mirror is off, the same condition under which the
    // layered type visits its east weapon images.
    if (g_bSpriteMirror.load() == 0) {
        m_sheets.m_eastSheets[0].ClearEffects();
        m_sheets.m_eastSheets[0].ClearFadeMask();
    }
}

void CGameAnimationTypeStanding::SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod)
{
    m_sheets.SetColorEffect(nKind, nLocation, dwColor, nPeriod);
}

void CGameAnimationTypeStanding::SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod)
{
    m_sheets.SetColorEffectAll(nKind, dwColor, nPeriod);
}

void CGameAnimationTypeStanding::SetColorRange(uint8_t nLocation, uint8_t nValue)
{
    m_sheets.SetColorRange(nLocation, nValue);
}

void CGameAnimationTypeStanding::SetColorRangeAll(uint8_t nValue)
{
    m_sheets.SetColorRangeAll(nValue);
}

int16_t CGameAnimationTypeStanding::SetSequence(int16_t nCode, int32_t /*nObjectId*/)
{
    // The table belongs to the family and is separate from the monsters', so changing one leaves
    // the other type's sequences as they are.
    return m_sheets.SetSequence(CSheetFamily::STANDING_SEQUENCES, nCode);
}
