// The encumbrance button: a character's carried weight over its limit in
// the digit font "NUMBER", coloured by how close the weight is to the limit.
#include "ui/controls/UIControlButtons.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "video/DkVideo.h"

#include <cstring>

namespace {

// Frame 10 of the digit font follows each number.
constexpr int16_t kUnitFrame = 10;
constexpr int32_t kDigitWidth = 5;

int32_t DigitCount(uint32_t n)
{
    int32_t nDigits = 1;
    while (n >= 10) {
        n /= 10;
        ++nDigits;
    }
    return nDigits;
}

} // namespace

CUIControlEncumbranceButton::CUIControlEncumbranceButton(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, 0, TRUE), m_nWeight(0), m_nLimit(0), m_nUsedSlots(0), m_nTotalSlots(0)
{
    m_digits.SetResource(CResourceName("NUMBER"));
    m_digits.SetSequence(0);
    // The hover update comes whenever the panel is polled.
    m_bMouseTracking = 1;
}

COLORREF CUIControlEncumbranceButton::GetWeightColor(uint32_t nWeight, uint32_t nLimit, DWORD t)
{
    if (nLimit == 0 || nLimit * 80 / 100 >= nWeight)
        return 0xFFFFFF;
    if (nLimit >= nWeight)
        return 0x00FFFF;
    if (nLimit * 120 / 100 < nWeight) {
        // Blinking red: a rise and fall every 512 ms.
        const DWORD nLevel = t & 0xFF;
        return (t & 0x100) == 0 ? nLevel : 255 - nLevel;
    }
    return 0x0000FF;
}

void CUIControlEncumbranceButton::SetWeight(uint32_t nWeight, uint32_t nLimit)
{
    if (nWeight == m_nWeight && nLimit == m_nLimit)
        return;
    m_nWeight = nWeight;
    m_nLimit = nLimit;
    Invalidate();
}

void CUIControlEncumbranceButton::SetSlots(int32_t nUsed, int32_t nTotal)
{
    if (nUsed == m_nUsedSlots && nTotal == m_nTotalSlots)
        return;
    m_nUsedSlots = nUsed;
    m_nTotalSlots = nTotal;
    Invalidate();
}

void CUIControlEncumbranceButton::UpdateTooltip(BOOL bOver)
{
    CUIControlPushButton::UpdateTooltip(bOver);
    // Far over the limit the numbers blink: keep redrawing.
    if (m_bActive && m_nLimit * 120 / 100 < m_nWeight)
        Invalidate();
}

void CUIControlEncumbranceButton::Render(BOOL bForce)
{
    if (!BeginRender(bForce))
        return;
    CDisplayMode* pMode = CUIControlPushButton::GetScreenMode();
    DK_ASSERT(pMode != nullptr);
    DK_ASSERT(m_cellImage.GetResourceObject() != nullptr);
    if (pMode == nullptr || m_digits.GetResourceObject() == nullptr)
        return;
    DDSURFACEDESC desc;
    if (!LockScreenSurface(pMode, GetScreenRect(), desc))
        return;
    m_digits.SetColors(GetWeightColor(m_nWeight, m_nLimit, GetTickCount()), 0);
    const RECT rClip{0, 0, GetWidth(), GetHeight()};
    const int32_t nRows[2] = {5, (GetHeight() - 1) - 5};
    const uint32_t nNumbers[2] = {m_nWeight, m_nLimit};
    for (int i = 0; i < 2; ++i) {
        const int32_t w = 8 + kDigitWidth * DigitCount(nNumbers[i]);
        const int32_t x0 = ((GetWidth() - 1) - w) / 2 + w - 6;
        POINT ptCenter{0, 0};
        m_digits.SetFrame(kUnitFrame);
        m_digits.GetFrameCenter(ptCenter, FALSE);
        DrawCellFrame(m_digits, desc.lpSurface, desc.lPitch, x0 + ptCenter.x, nRows[i], rClip, 0);
        // The digits from the last to the first, 5 pixels apart.
        int32_t x = x0 - 2;
        uint32_t n = nNumbers[i];
        do {
            x -= kDigitWidth;
            m_digits.SetFrame(static_cast<int16_t>(n % 10));
            m_digits.GetFrameCenter(ptCenter, FALSE);
            DrawCellFrame(m_digits, desc.lpSurface, desc.lPitch, x + ptCenter.x, nRows[i], rClip, 0);
            n /= 10;
        } while (n != 0);
    }
    pMode->UnlockSurface(0, desc.lpSurface);
}
