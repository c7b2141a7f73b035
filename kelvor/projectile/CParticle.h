// The particle base of the projectiles, spell visuals and the weather: a
// point in fixed-point world space (1024 units per pixel; x across, y along
// the ground, z the height) with a velocity, an age, a tail and a colour,
// drawn straight into locked surface memory.
//
// The weather's drops and flakes use only the position, the colour and the
// drawing; the projectiles fill in the motion.
#pragma once

#include "win32/Win32.h"

#include <cstdint>

class CParticle {
public:
    // Render modes.
    enum { ModeStreak = 0, ModePoint = 1, ModeOwn = 2 };
    static constexpr int32_t FixedOne = 1024;

    CParticle() = default;
    virtual ~CParticle() = default;

    // Position in 1/1024 pixel.
    void SetPosition(int32_t x, int32_t y, int32_t z);
    // Colour 0x00BBGGRR, kept with its 16-bit and 32-bit pixel values in
    // the current display format.
    void SetColor(COLORREF colour);

    // Draws into locked memory whose first pixel is worldRect's top-left,
    // clipped to worldRect; pitch in bytes. The point (x, y, z) shows at
    // (x, 3y/4 - z). Mode 0: a streak of min(age, tail length) + 1 points
    // back along the velocity; 1: one pixel; 2: the particle's own drawing
    // with the extra value (the base draws one pixel).
    virtual void Render(void* pSurface, LONG pitch, const RECT& worldRect, int32_t mode, int32_t extra);

    int32_t posX = 0;
    int32_t posY = 0;
    int32_t posZ = 0;
    int32_t velX = 0;
    int32_t velY = 0;
    int32_t velZ = 0;
    int32_t age = 0;
    int32_t tailLength = 0;
    int32_t lifetime = 0;
    COLORREF colour = 0;
    uint16_t pixel16 = 0;
    uint32_t pixel32 = 0;

protected:
    // One pixel at world point (x, y, z) in 1/1024 pixel.
    void PlotPoint(uint8_t* pSurface, LONG pitch, const RECT& worldRect, int bytesPerPixel, int32_t x, int32_t y,
                   int32_t z) const;
};
