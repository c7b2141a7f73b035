// The effect animation type: small visual effects on the ground of an area,
// one image and an optional shadow under it, drawn through the area
// viewport's steps. Built and advanced on the game tick, drawn on the main
// thread.
#include "animation/ObjAnimation.h"

#include "app/CKelvorDravek.h"
#include "area/Vantorix.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"

#include <algorithm>

namespace effectanim {

constexpr uint16_t kKindMask = 0x0F00;
constexpr uint16_t kVariantMask = 0x00F0;
constexpr uint16_t kNibbleMask = 0x000F;

constexpr uint16_t kSpring = 0x000;
constexpr uint16_t kBloodSplash = 0x100;
constexpr uint16_t kBloodShadow = 0x200;
constexpr uint16_t kPuff = 0x300;
constexpr uint16_t kGlyph = 0x400;
constexpr uint16_t kCloud = 0x500;
constexpr uint16_t kCloudOther = 0x600;
constexpr uint16_t kGrease = 0x700;
constexpr uint16_t kWeb = 0x800;
constexpr uint16_t kDenseCloud = 0x10;

// Drawing flags.
constexpr DWORD kTranslucent = 0x2;
constexpr DWORD kShadowPixels = 0x4;
constexpr DWORD kTintApplied = 0x10000;
// Preparations of the viewport's cell step.
constexpr DWORD kStartFromScreen = 1;
constexpr DWORD kClearWorkSurface = 2;

// The dense cloud leaves its middle cycle one time in 7 and its last frame
// one time in 30.
constexpr int32_t kCloudLeaveMiddle = 7;
constexpr int32_t kCloudLeaveHold = 30;

constexpr int32_t kColorRanges = 7;

// A row of the kind table: what the kind and variant show.
struct EffectKind {
    const char* main = nullptr;
    bool shadow = false;
    int32_t cycle = 0;          // kRandom: a random cycle
    bool randomFrame = false;
    bool recoloured = false;
    uint8_t noTint = 0;
    uint8_t forcedTranslucent = 0;
};
constexpr int32_t kRandom = -1;

// The row for a kind and variant; false (after the assertion) outside the
// table.
bool LookUpKind(uint16_t nKind, uint16_t nVariant, uint16_t nNibble, EffectKind& kind)
{
    switch (nKind) {
    case kSpring:
        kind = {"SPRING", false, kRandom, true, true, 1, 0};
        return true;
    case kBloodSplash:
        kind = {"BLOODS", false, kRandom, true, true, 0, 0};
        return true;
    case kBloodShadow:
        if (nVariant > 0x40)
            break;
        kind = {"SPBLOOD", true, nVariant / 0x10, true, false, 0, 0};
        return true;
    case kPuff:
        kind = {"SPSMPUFF", false, nNibble, false, true, 0, 1};
        return true;
    case kGlyph:
        if (nVariant > 0x10)
            break;
        kind = {nVariant == 0 ? "SKLH" : "GLPHWRDH", true, kRandom, true, false, 0, 0};
        return true;
    case kCloud:
    case kCloudOther:
        if (nVariant > kDenseCloud)
            break;
        kind = {"STNKCLDD", false, nVariant == 0 ? 1 : 0, false, true, 1, 0};
        return true;
    case kGrease:
        if (nVariant > 0x10)
            break;
        kind = {nVariant == 0 ? "GREASEH" : "GREASED", false, 0, false, false, 0, 0};
        return true;
    case kWeb:
        if (nVariant > 0x10)
            break;
        kind = {nVariant == 0 ? "WEBENTH" : "WEBENTD", false, 0, false, true, 0, 0};
        return true;
    default:
        break;
    }
    OBJANIMATION_ASSERT(false);
    return false;
}

// The cell image counts its frame index on past the cycle's end and its
// IsLastFrame compares that index as it stands, so a looping image is
// wrapped here: from the last frame back to frame 0.
void StepLooping(CCellImage& cell)
{
    if (cell.IsLastFrame(FALSE))
        cell.SetFrame(0);
    else
        cell.NextFrame();
}

CBitmapImage* GradientImage()
{
    CVtxGame* pGame = Game();
    return pGame != nullptr ? &pGame->m_masterPalette : nullptr;
}

} // namespace effectanim

CGameAnimationTypeEffect::CGameAnimationTypeEffect(uint16_t nAnimationId, const uint8_t* pColors,
                                                   uint16_t /*nFacing*/)
{
    m_animationId = nAnimationId;
    m_attributeB = 255;
    m_fallSound = "";
    m_currentCell = &m_mainCell;

    effectanim::EffectKind kind;
    const uint16_t nKind = nAnimationId & effectanim::kKindMask;
    const uint16_t nVariant = nAnimationId & effectanim::kVariantMask;
    if (!effectanim::LookUpKind(nKind, nVariant, nAnimationId & effectanim::kNibbleMask, kind))
        return;

    m_mainCell.SetResource(CResourceName(kind.main));
    if (kind.shadow)
        m_secondCell.SetResource(CResourceName("SPSHADOW"));

    if (kind.recoloured && pColors != nullptr) {
        if (CBitmapImage* pGradient = effectanim::GradientImage()) {
            for (int32_t r = 0; r < effectanim::kColorRanges; ++r)
                m_palette.SetRangeFromBitmap(r, pColors[r], *pGradient);
        }
        m_mainCell.SetPalette(m_palette);
    }

    const int32_t nCycle =
        kind.cycle == effectanim::kRandom ? GetRandomInRange(m_mainCell.GetSequenceCount(), 0) : kind.cycle;
    m_mainCell.SetSequence(static_cast<uint16_t>(nCycle));
    const int32_t nFrame = kind.randomFrame ? GetRandomInRange(m_mainCell.GetFrameCount(), 0) : 0;
    m_mainCell.SetFrame(static_cast<int16_t>(nFrame));
    if (kind.shadow) {
        m_secondCell.SetSequence(0);
        m_secondCell.SetFrame(static_cast<int16_t>(nFrame));
        m_shadowCell = &m_secondCell;
    }
    m_noTint = kind.noTint;
    m_forcedTranslucent = kind.forcedTranslucent;
}

// With a shadow, the rectangle covers both images around a shared reference
// point, which stays on the ground: never above the shadow's centre lifted by
// the height.
void CGameAnimationTypeEffect::GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t nHeight)
{
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    POINT c0{};
    m_currentCell->GetFrameCenter(c0, FALSE);
    if (m_shadowCell != nullptr)
        c0.y += nHeight;
    SIZE size{};
    m_currentCell->GetFrameSize(size, FALSE);
    if (m_shadowCell == nullptr) {
        ptCentre = c0;
        rFrame = RECT{0, 0, size.cx, size.cy};
        return;
    }

    POINT s{};
    m_shadowCell->GetFrameCenter(s, FALSE);
    ptCentre.x = std::max(c0.x, s.x);
    ptCentre.y = std::max(c0.y, s.y);
    size.cx += ptCentre.x - c0.x;
    size.cy += ptCentre.y - c0.y;
    rFrame = RECT{0, 0, size.cx, size.cy};

    SIZE shadowSize{};
    m_shadowCell->GetFrameSize(shadowSize, FALSE);
    rFrame.right = std::max<LONG>(rFrame.right, shadowSize.cx + ptCentre.x - s.x);
    rFrame.bottom = std::max<LONG>(rFrame.bottom, shadowSize.cy + ptCentre.y - s.y);
    ptCentre.y = std::max(c0.y - nHeight, s.y + nHeight);
}

void CGameAnimationTypeEffect::CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                                  int32_t nVerticalOffset, int32_t nWidth, int32_t nHeight)
{
    rFrame.left = ptPosition.x - ptCentre.x;
    rFrame.top = ptPosition.y - ptCentre.y + nVerticalOffset;
    rFrame.right = rFrame.left + nWidth;
    rFrame.bottom = rFrame.top + nHeight;
}

BOOL CGameAnimationTypeEffect::IsSequenceEnd()
{
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    return m_currentCell->IsLastFrame(FALSE);
}

void CGameAnimationTypeEffect::NextFrame()
{
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    const uint16_t nKind = m_animationId & effectanim::kKindMask;
    if (nKind != effectanim::kCloud && nKind != effectanim::kCloudOther) {
        effectanim::StepLooping(*m_currentCell);
        if (m_shadowCell != nullptr)
            effectanim::StepLooping(*m_shadowCell);
        return;
    }
    if ((m_animationId & effectanim::kVariantMask) == 0) {
        effectanim::StepLooping(*m_currentCell);
        return;
    }
    OBJANIMATION_ASSERT((m_animationId & effectanim::kVariantMask) == effectanim::kDenseCloud);
    if (!m_currentCell->IsLastFrame(FALSE)) {
        m_currentCell->NextFrame();
        return;
    }
    StepCloud();
}

// Cycle 0 plays once; cycle 1 repeats until a draw sends it on; cycle 2
// plays once and then holds its last frame until a draw starts over.
void CGameAnimationTypeEffect::StepCloud()
{
    switch (m_currentCell->GetSequence()) {
    case 0:
        m_currentCell->SetSequence(1);
        m_currentCell->SetFrame(0);
        break;
    case 1:
        if (GetRandomInRange(effectanim::kCloudLeaveMiddle, 0) == 0) {
            m_currentCell->SetSequence(2);
            m_currentCell->SetFrame(0);
        } else {
            m_currentCell->SetFrame(0);
        }
        break;
    case 2:
        if (GetRandomInRange(effectanim::kCloudLeaveHold, 0) == 0) {
            m_currentCell->SetSequence(0);
            m_currentCell->SetFrame(0);
        }
        break;
    default:
        OBJANIMATION_ASSERT(false);
        break;
    }
}

// t * 128 / 255 + 128 reaches 256 at t = 255, one past the largest alpha: it
// is held at 255.
int32_t CGameAnimationTypeEffect::ForcedAlpha(uint8_t nTranslucent)
{
    if (nTranslucent == 0)
        return 128;
    return std::min(nTranslucent * 128 / 255 + 128, 255);
}

void CGameAnimationTypeEffect::Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface,
                                      const RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                      DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen, uint8_t nPolygon,
                                      BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent)
{
    OBJANIMATION_ASSERT(pViewport != nullptr);
    OBJANIMATION_ASSERT(pTarget != nullptr);
    OBJANIMATION_ASSERT(m_currentCell != nullptr);
    if (pViewport == nullptr || m_currentCell == nullptr || m_visible == 0)
        return;

    const POINT ptDraw = {ptPosition.x, ptPosition.y + nVerticalOffset};
    const BOOL bOverScreen = m_shadowCell != nullptr || m_forcedTranslucent != 0 || nTranslucent != 0;
    const DWORD dwPreparation = bOverScreen ? effectanim::kStartFromScreen : effectanim::kClearWorkSurface;
    pViewport->DrawCell(rFrame, dwPreparation, nSurface, ptDraw, ptCentre);
    if (!pViewport->LockBackBuffer(rFrame))
        return;

    if (m_noTint == 0)
        m_currentCell->m_imageState.SetTintColor(rgbTint);
    else
        dwFlags &= ~effectanim::kTintApplied;

    // The shadow stays on the ground while the image is lifted by the height.
    if (m_shadowCell != nullptr)
        pViewport->RenderIntoBackBuffer(m_shadowCell, ptCentre.x, ptCentre.y - nVerticalOffset,
                                        dwFlags | effectanim::kShadowPixels, 0);

    DWORD dwMainFlags = dwFlags;
    int32_t nAlpha = 0;
    if (m_forcedTranslucent != 0) {
        dwMainFlags |= effectanim::kTranslucent;
        nAlpha = ForcedAlpha(nTranslucent);
    } else if (nTranslucent != 0) {
        dwMainFlags |= effectanim::kTranslucent;
        nAlpha = nTranslucent;
    }
    pViewport->RenderIntoBackBuffer(m_currentCell, ptCentre.x, ptCentre.y, dwMainFlags, nAlpha);

    pViewport->DrawPolygon(ptDraw.x, ptDraw.y, 0, ptCentre, rScreen, nPolygon, 0);
    if (bOutline)
        pViewport->UnlockBackBuffer(&rFrame, POINT{ptDraw.x + ptCentre.x, ptDraw.y + ptCentre.y});
    else
        pViewport->UnlockBackBuffer(nullptr, POINT{0, 0});
    pViewport->DrawSurface(nSurface, rFrame, ptDraw.x, ptDraw.y, ptCentre.x, ptCentre.y, 0);
}
