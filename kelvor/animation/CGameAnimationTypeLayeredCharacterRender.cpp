// The layered character's drawing and colours: the composed frame of its
// layers, the direction-dependent order in which they are drawn, and the
// colour ranges and effects of each layer.
#include "animation/ObjAnimation.h"

#include "area/Vantorix.h"
#include "video/DkVideo.h"

namespace layeredrender {

// Directions run from 0 to 15. Mirrored ones are folded by subtracting them from 16, so 9 to 15
// become 7 to 1.
constexpr int32_t kDirections = 16;
constexpr uint8_t kLocationBody = 0x00;
constexpr uint8_t kLocationWeapon = 0x10;
constexpr uint8_t kLocationShield = 0x20;
constexpr uint8_t kLocationHelmet = 0x30;
// The highest valid location, range 15 of the helmet; SetColorRange uses it as its upper bound.
constexpr uint8_t kLocationLast = 0x3F;
constexpr DWORD kMirrorX = 4;
constexpr DWORD kPrepareFromScreen = 1;
constexpr COLORREF kWhite = 0xFFFFFF;

} // namespace layeredrender

// ---- Frame ---------------------------------------------------------------------------------

void CGameAnimationTypeLayeredCharacter::GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t /*nHeight*/)
{
    OBJANIMATION_ASSERT(m_body.m_current != nullptr);
    const bool bWeaponShield = m_weaponShieldVisible != 0;
    // Hidden or unworn layers stay in the list as null entries. The visibility tests must match
    // those in Render, or a layer could be drawn that the frame was not sized for.
    CCellImage* const images[] = {
        m_body.m_current,
        m_shadow.m_current,
        bWeaponShield ? m_weapon.m_current : nullptr,
        bWeaponShield ? m_shield.m_current : nullptr,
        m_helmetVisible != 0 ? m_helmet.m_current : nullptr,
    };
    CGameAnimationTypeCharacterSprite::UniteFrames(images, int32_t(std::size(images)), rFrame, ptCentre);
    // Right and bottom are taken as width and height, which relies on the united frame starting at
    // 0, 0.
    m_frameSize = SIZE{rFrame.right, rFrame.bottom};
    m_frameCentre = ptCentre;
}

void CGameAnimationTypeLayeredCharacter::CalculateFrameRect(RECT& rFrame, const POINT& ptPosition,
                                                            const POINT& ptCentre, int32_t nVerticalOffset,
                                                            int32_t nWidth, int32_t nHeight)
{
    CSheetFamily::CalculateFrameRect(rFrame, ptPosition, ptCentre, nVerticalOffset, nWidth, nHeight, IsMirrored());
}

// ---- Drawing -------------------------------------------------------------------------------

// The layers are composed on the viewport's work surface: the shadow first,
// then the others in an order that keeps the weapon and shield on their
// sides of the body as it turns (the order key folds the mirrored
// directions onto the stored ones). The caller's tint stays in the images.
void CGameAnimationTypeLayeredCharacter::Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface,
                                                const RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                                DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen,
                                                uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset,
                                                uint8_t nTranslucent)
{
    OBJANIMATION_ASSERT(pViewport != nullptr);
    OBJANIMATION_ASSERT(pTarget != nullptr);
    OBJANIMATION_ASSERT(m_body.m_current != nullptr);
    if (pViewport == nullptr || pTarget == nullptr || m_body.m_current == nullptr)
        return;
    // The offset is added to y, so a negative one raises the character: y 300 with an offset of
    // -20 draws at 280.
    const POINT ptDraw = {ptPosition.x, ptPosition.y + nVerticalOffset};
    const bool bMirrored = IsMirrored() != 0;
    const DWORD dwMirror = bMirrored ? layeredrender::kMirrorX : 0;
    // This must come before the lock, and DrawSurface after the unlock, with the layers rendered
    // in between. Both calls get the same mirror flag, so what is prepared from the screen and
    // what is put back are turned the same way.
    pViewport->DrawCell(rFrame, dwMirror | layeredrender::kPrepareFromScreen, nSurface, ptDraw, ptCentre);
    // A failed lock ends the drawing with no unlock, since nothing is held.
    if (!pViewport->LockBackBuffer(rFrame))
        return;

    const bool bWeaponShield = m_weaponShieldVisible != 0;
    CCellImage* const pBody = m_body.m_current;
    CCellImage* const pWeapon = bWeaponShield ? m_weapon.m_current : nullptr;
    CCellImage* const pShield = bWeaponShield ? m_shield.m_current : nullptr;
    CCellImage* const pHelmet = m_helmetVisible != 0 ? m_helmet.m_current : nullptr;
    // The shadow is tinted along with the rest, and all images are set before the first one is
    // rendered.
    for (CCellImage* pImage : {pBody, m_shadow.m_current, pHelmet, pShield, pWeapon})
        if (pImage != nullptr)
            pImage->m_imageState.SetTintColor(rgbTint);

    DWORD dwLayerFlags = dwFlags;
    // An image whose resource does not exist draws nothing.
    auto draw = [&](CCellImage* pImage, DWORD dwCellFlags, int32_t nLevel) {
        if (pImage != nullptr && pImage->GetResourceObject() != nullptr)
            pViewport->RenderIntoBackBuffer(pImage, ptCentre.x, ptCentre.y, dwCellFlags, nLevel);
    };
    // The lambda captures dwLayerFlags by reference, so the translucent flag added after the
    // shadow is drawn still reaches the layers that follow.
    auto layer = [&](CCellImage* pImage) { draw(pImage, dwLayerFlags, nTranslucent); };
    // The shadow is drawn with the caller's flags, its own shadow flag and level 0, so the
    // character's translucency does not change it.
    draw(m_shadow.m_current, dwFlags | CellFlagTranslucentShadow, 0);
    if (nTranslucent != 0)
        dwLayerFlags |= CellFlagTranslucent;

    // Mirrored direction 13 gives 16 - 13 = 3 and is layered like direction 3. Direction 0 must
    // not be mirrored, as it would give 16 and fail the check below.
    const int32_t nKey = bMirrored ? layeredrender::kDirections - m_direction : m_direction;
    OBJANIMATION_ASSERT(nKey >= 0 && nKey < layeredrender::kDirections);
    const bool bSwapped = m_weaponOrderSwapped != 0;
    // For keys 0 to 2 everything goes over the body, the weapon last; the swap flag has no say
    // here.
    if (nKey <= 2) {
        layer(pBody);
        layer(pHelmet);
        layer(pShield);
        layer(pWeapon);
    } else if (nKey <= 7) {
        // For keys 3 to 7 the shield is on the near side and the weapon behind the body, unless
        // the swap flag brings the weapon to the front.
        if (!bSwapped)
            layer(pWeapon);
        layer(pBody);
        layer(pHelmet);
        layer(pShield);
        if (bSwapped)
            layer(pWeapon);
    } else if (nKey == 8) {
        // At key 8 both shield and weapon are hidden behind the body, whichever side the weapon is
        // on.
        layer(pShield);
        layer(pWeapon);
        layer(pBody);
        layer(pHelmet);
    } else {
        // Keys 9 to 15 arise only when the direction is not mirrored. The sides are reversed from
        // keys 3 to 7: the shield goes behind, and the weapon in front unless swapped.
        layer(pShield);
        if (bSwapped)
            layer(pWeapon);
        layer(pBody);
        layer(pHelmet);
        if (!bSwapped)
            layer(pWeapon);
    }

    // The rectangle moves against the offset: with -20, a top of 100 becomes 120. The polygon call
    // takes the unraised position and the offset separately.
    const RECT rRaised = {rScreen.left, rScreen.top - nVerticalOffset, rScreen.right,
                          rScreen.bottom - nVerticalOffset};
    // Drawn after all layers and before the unlock, so the polygon still acts on the composed
    // picture.
    pViewport->DrawPolygon(ptPosition.x, ptPosition.y, nVerticalOffset, ptCentre, rRaised, nPolygon, dwMirror);
    // The outline needs the frame and the point where the centre falls: a draw position of 200,
    // 280 with a centre of 30, 60 gives 230, 340. A null frame unlocks without an outline.
    if (bOutline)
        pViewport->UnlockBackBuffer(&rFrame, POINT{ptDraw.x + ptCentre.x, ptDraw.y + ptCentre.y});
    else
        pViewport->UnlockBackBuffer(nullptr, POINT{0, 0});
    pViewport->DrawSurface(nSurface, rFrame, ptDraw.x, ptDraw.y, ptCentre.x, ptCentre.y, dwMirror);
}

// ---- Colours -------------------------------------------------------------------------------
// A location's high nibble names the layer, its low nibble the range. A body
// without colour ranges takes every effect on its whole images.

CLayeredCharacterLayer* CGameAnimationTypeLayeredCharacter::ColorLayer(uint8_t nLocation)
{
    // Location 0x25 is masked to 0x20 and finds the shield; the 5 is left for the caller to use as
    // the range. From 0x40 upwards there is no layer and the result is null.
    switch (nLocation & 0xF0) {
    case layeredrender::kLocationBody:
        return &m_body;
    case layeredrender::kLocationWeapon:
        return &m_weapon;
    case layeredrender::kLocationShield:
        return &m_shield;
    case layeredrender::kLocationHelmet:
        return &m_helmet;
    default:
        OBJANIMATION_ASSERT(FALSE);
        return nullptr;
    }
}

BOOL CGameAnimationTypeLayeredCharacter::IsWornForColors(const CLayeredCharacterLayer& layer) const
{
    // The helmet is recognised by its address, so callers must pass the member itself and not a
    // copy.
    if (&layer == &m_helmet && m_helmetAllowed == 0)
        return FALSE;
    return layer.m_current != nullptr;
}

// The weapon's and shield's effects are cleared whether or not they are worn.
void CGameAnimationTypeLayeredCharacter::ResetColorEffect(uint8_t nLocation)
{
    OBJANIMATION_ASSERT(m_body.m_current != nullptr);
    CLayeredCharacterLayer* pLayer = ColorLayer(nLocation);
    if (pLayer == nullptr || (pLayer == &m_helmet && m_helmetAllowed == 0))
        return;
    // The weapon, shield and helmet are always coloured by range; only the body depends on
    // m_usesColorRanges.
    const BOOL bRanges = pLayer != &m_body || m_usesColorRanges != 0;
    const int32_t nRange = nLocation & 0x0F;
    ForEachLayerImage(*pLayer,
                      [&](CCellImage& image) { CSheetFamily::ResetImageColorEffect(image, bRanges, nRange); });
}

void CGameAnimationTypeLayeredCharacter::ResetColorEffects()
{
    OBJANIMATION_ASSERT(m_body.m_current != nullptr);
    // One call is enough for a body without colour ranges, because the range number is then not
    // used to limit the effect.
    if (m_usesColorRanges == 0)
        ResetColorEffect(layeredrender::kLocationBody);
    else
        for (uint8_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
            ResetColorEffect(layeredrender::kLocationBody | r);
    for (uint8_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r) {
        ResetColorEffect(layeredrender::kLocationWeapon | r);
        ResetColorEffect(layeredrender::kLocationShield | r);
        if (m_helmetAllowed != 0)
            ResetColorEffect(layeredrender::kLocationHelmet | r);
    }
}

void CGameAnimationTypeLayeredCharacter::SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor,
                                                        uint8_t nPeriod)
{
    OBJANIMATION_ASSERT(m_body.m_current != nullptr);
    CLayeredCharacterLayer* pLayer = ColorLayer(nLocation);
    // Unlike a reset, an effect is not set on an item that is not worn. The body passes without
    // that test.
    if (pLayer == nullptr || (pLayer != &m_body && !IsWornForColors(*pLayer)))
        return;
    const BOOL bRanges = pLayer != &m_body || m_usesColorRanges != 0;
    const int32_t nRange = nLocation & 0x0F;
    ForEachLayerImage(*pLayer, [&](CCellImage& image) {
        CSheetFamily::SetImageColorEffect(image, bRanges, nRange, nKind, dwColor, nPeriod);
    });
}

void CGameAnimationTypeLayeredCharacter::SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod)
{
    OBJANIMATION_ASSERT(m_body.m_current != nullptr);
    if (m_usesColorRanges == 0)
        SetColorEffect(nKind, layeredrender::kLocationBody, dwColor, nPeriod);
    else
        for (uint8_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
            SetColorEffect(nKind, layeredrender::kLocationBody | r, dwColor, nPeriod);
    // ColorLayer knows all three of these locations, so its result can be dereferenced without a
    // null check.
    for (uint8_t nPart : {layeredrender::kLocationWeapon, layeredrender::kLocationShield, layeredrender::kLocationHelmet})
        if (IsWornForColors(*ColorLayer(nPart)))
            for (uint8_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
                SetColorEffect(nKind, nPart | r, dwColor, nPeriod);
}

void CGameAnimationTypeLayeredCharacter::SetColorRange(uint8_t nLocation, uint8_t nValue)
{
    // The bound keeps the high nibble within 0 to 3, which guarantees that ColorLayer returns a
    // layer and pLayer below is not null.
    OBJANIMATION_ASSERT(nLocation <= layeredrender::kLocationLast);
    if (nLocation > layeredrender::kLocationLast)
        return;
    CLayeredCharacterLayer* pLayer = ColorLayer(nLocation);
    if (pLayer == &m_body) {
        OBJANIMATION_ASSERT(m_body.m_current != nullptr);
        if (m_usesColorRanges == 0)
            return;
    } else if (!IsWornForColors(*pLayer)) {
        return;
    }
    // The change goes into the layer's palette, not its images. Location 0x24 with value 12 fills
    // range 4 of the shield from gradient entry 12; without a gradient image nothing changes.
    if (CBitmapImage* pGradient = CSheetFamily::GradientImage())
        pLayer->m_palette.SetRangeFromBitmap(nLocation & 0x0F, nValue, *pGradient);
}

void CGameAnimationTypeLayeredCharacter::SetColorRangeAll(uint8_t nValue)
{
    OBJANIMATION_ASSERT(m_body.m_current != nullptr);
    if (m_usesColorRanges != 0)
        for (uint8_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
            SetColorRange(layeredrender::kLocationBody | r, nValue);
    // An item put on later does not inherit this value, as EquipWornLayer and EquipWeapon fill the
    // palette from the item's own colours.
    for (uint8_t nPart : {layeredrender::kLocationWeapon, layeredrender::kLocationShield, layeredrender::kLocationHelmet})
        if (IsWornForColors(*ColorLayer(nPart)))
            for (uint8_t r = 0; r < CSheetFamily::COLOR_RANGES; ++r)
                SetColorRange(nPart | r, nValue);
}
