// The item icon: draws an item's inventory icon into a screen rectangle on
// the back buffer, optionally dimmed, with a count in the "NUMBER" font over
// its lower right part. Holds no state: every draw builds, demands and
// releases its two cell images. Called on the drawing side by the screens
// for each item slot they show.
#pragma once

#include "resource/DkDataTypes.h"
#include "win32/Win32.h"

#include <cstdint>

class CIcon {
public:
    // The icon box and where the count's ones digit goes, from the
    // rectangle's top-left corner.
    static constexpr int32_t IconWidth = 32;
    static constexpr int32_t IconHeight = 32;
    static constexpr int32_t CountX = 25;
    static constexpr int32_t CountY = 25;
    // Digits further left are this many pixels apart.
    static constexpr int32_t DigitStep = 5;
    // The sequence of the icon's cell animation.
    static constexpr uint16_t IconSequence = 1;

    // Draws frame nFrame of sequence 1 of the icon into the rectangle with
    // the count (taken as unsigned; 0 draws none). Flags: bit 0 dims with
    // render mode 0x20000, bit 1 with 0xA0000 (bit 0 wins). Answers 0 for an
    // empty name, else 1. A failed draw skips the rest of the icon.
    static int32_t RenderIcon(const RECT& rect, const CResourceName& iconName, uint32_t flags, uint16_t count,
                              int32_t nUnused, int16_t nFrame);

    // Where the frame's centre goes and the 32 x 32 box it is clipped to.
    static void GetPlacement(const RECT& rect, const SIZE& frameSize, const POINT& frameCentre, POINT& at,
                             RECT& clip);
    // The render mode of the flags (0 without dimming).
    static uint32_t GetRenderMode(uint32_t flags);
    // The digits of the count from the ones digit on and where each is
    // drawn; answers how many (at most 5).
    static int32_t GetDigits(const RECT& rect, uint16_t count, uint8_t digits[5], POINT points[5]);
};
