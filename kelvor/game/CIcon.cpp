// The item icon: placement in its box, the dimmed render modes and the
// count's digits.
#include "game/CIcon.h"

#include "video/DkVidImage.h"

namespace {

// The dimmed look, the same as the mouse pointer's.
constexpr COLORREF DimmedTint = 0xB4B4B4;

} // namespace

void CIcon::GetPlacement(const RECT& rect, const SIZE& frameSize, const POINT& frameCentre, POINT& at, RECT& clip)
{
    const int32_t nWidth = rect.right - rect.left;
    const int32_t nHeight = rect.bottom - rect.top;
    at.x = rect.left + frameCentre.x;
    at.y = rect.top + frameCentre.y;
    if (nWidth > IconWidth)
        at.x += (nWidth - IconWidth) >> 1;
    if (nHeight > IconHeight)
        at.y += (nHeight - IconHeight) >> 1;
    if (frameSize.cx < nWidth)
        at.x += (nWidth - frameSize.cx) / 2;
    if (frameSize.cy < nHeight)
        at.y += (nHeight - frameSize.cy) / 2;
    // The draw point includes the frame's centre; taking it off again gives the frame's top left
    // corner, where a clip of the icon's size begins.
    clip.left = at.x - frameCentre.x;
    clip.top = at.y - frameCentre.y;
    clip.right = clip.left + IconWidth;
    clip.bottom = clip.top + IconHeight;
}

uint32_t CIcon::GetRenderMode(uint32_t flags)
{
    // The first flag wins when both are set, so 3 gives 0x20000.
    if ((flags & 1) != 0)
        return 0x20000;
    if ((flags & 2) != 0)
        return 0xA0000;
    return 0;
}

// Digits come out lowest first, each one DigitStep further left: 407 gives 7, 0, 4. A count of 0
// gives none, and the largest, 65535, just fills the five places.
int32_t CIcon::GetDigits(const RECT& rect, uint16_t count, uint8_t digits[5], POINT points[5])
{
    int32_t n = 0;
    for (uint32_t nRest = count; nRest != 0 && n < 5; nRest /= 10, ++n) {
        digits[n] = static_cast<uint8_t>(nRest % 10);
        points[n] = POINT{rect.left + CountX - DigitStep * n, rect.top + CountY};
    }
    return n;
}

int32_t CIcon::RenderIcon(const RECT& rect, const CResourceName& iconName, uint32_t flags, uint16_t count,
                          int32_t /*nUnused*/, int16_t nFrame)
{
    // Only an empty name answers 0; a missing image or a failed draw still answers 1.
    if (iconName.IsEmpty())
        return 0;
    CCellImage icon;
    icon.SetResource(iconName);
    // A missing icon draws nothing and no number.
    if (icon.GetResourceObject() == nullptr)
        return 1;
    // Sequence and frame are selected before measuring, because the placement needs the size and
    // centre of the very frame to be drawn.
    icon.SetSequence(IconSequence);
    icon.SetFrame(nFrame);
    SIZE frameSize{};
    POINT frameCentre{};
    if (!icon.GetFrameSize(frameSize, FALSE) || !icon.GetFrameCenter(frameCentre, FALSE))
        return 1;
    POINT at{};
    RECT clip{};
    GetPlacement(rect, frameSize, frameCentre, at, clip);
    // The tint is set only for a dimmed mode, so a plain icon keeps its image state.
    const uint32_t dwMode = GetRenderMode(flags);
    if (dwMode != 0)
        icon.m_imageState.SetTintColor(DimmedTint);
    // A failed draw skips the rest of this icon, as a failed surface lock
    // skips a control's drawing.
    if (!icon.RenderToSurface(0, at.x, at.y, clip, nullptr, 0, dwMode, -1) || count == 0)
        return 1;
    CCellImage number;
    number.SetResource(CResourceName("NUMBER"));
    if (number.GetResourceObject() == nullptr)
        return 1;
    number.SetSequence(0);
    uint8_t digits[5] = {};
    POINT points[5] = {};
    const int32_t nDigits = GetDigits(rect, count, digits, points);
    // The digits are cut to the icon's clip, and a failed draw drops the higher digits that
    // remain.
    for (int32_t i = 0; i < nDigits; ++i) {
        number.SetFrame(digits[i]);
        if (!number.RenderToSurface(0, points[i].x, points[i].y, clip, nullptr, 0, 0, -1))
            return 1;
    }
    return 1;
}
