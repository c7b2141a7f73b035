// The particle base of the projectiles, spell visuals and the weather: a
// point in fixed-point world space (1024 units per pixel; x across, y along
// the ground, z the height) with a velocity, an age, a tail and a colour,
// drawn straight into locked surface memory. Also the sparkle emitter
// objects that shower such particles.
//
// The weather's drops and flakes use only the position, the colour and the
// drawing; the projectiles fill in the motion.
#pragma once

#include "mfc/Afx.h"
#include "object/CGameObject.h"
#include "resource/DkDataTypes.h"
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

// The sparkle emitter: a short-lived object that shows a small shower of
// sparks at a point and removes and deletes itself when its last spark has
// landed. Least form: the sparks themselves (their colours, bursts and fall)
// come with the projectiles; until then a sparkle lands at its first update.
// Runs on the game-tick thread.
class CGameSparkle : public CGameObject {
public:
    // Colour set 1..12, mode (1 single shower, 2 ring, 4 directed burst),
    // ring bursts, sparks per burst, jet speed and the spawn box.
    CGameSparkle(uint16_t colourSet, uint16_t mode, uint16_t burstCount, uint8_t count, uint16_t burstSpeed,
                 int16_t spreadWidth, int16_t spreadHeight);

    // Registers itself first (a sparkle the registry refuses is deleted
    // here: its maker never touches it again), then enters the area.
    void AddToArea(CGameArea* area, const POINT& point, int32_t z, uint8_t listType) override;
    // Leaves the area and deletes itself once its sparks have landed.
    void Update() override;
    // The point the sparks are thrown toward (a directed burst, mode bit 4).
    void SetTarget(int32_t x, int32_t y);
    // The start value of a burst's first spark; each further spark starts
    // 10 higher.
    void SetFallBase(int32_t value);

    uint16_t m_colourSet;
    uint16_t m_mode;
    uint16_t m_burstCount;
    uint8_t m_count;
    uint16_t m_burstSpeed;
    int16_t m_spreadWidth;
    int16_t m_spreadHeight;
    int32_t m_fallBase = 50;
    POINT m_target = {0, 0};
};

// The travel regions' sparkle: it never keeps the game from being saved.
class CGameSparkleVariant : public CGameSparkle {
public:
    using CGameSparkle::CGameSparkle;

    BOOL CanSaveGame(DWORD& strRef) override
    {
        strRef = static_cast<DWORD>(-1);
        return TRUE;
    }
};

// A sparkle whose sparks show a cell animation instead of points: colour set
// 2, a spawn box of 10 by 10. Least form: it keeps the cell and its
// construction values and lands as the plain sparkle does; the cell sparks
// come with the projectiles.
class CGameSparkleCells : public CGameSparkle {
public:
    static constexpr uint16_t CELL_COLOUR_SET = 2;
    static constexpr int16_t CELL_SPREAD = 10;

    // The cell, the mode (as the plain sparkle's), the emission ticks (the
    // ring bursts), the jet speed, the sparks per tick and the flag.
    CGameSparkleCells(const CResourceName& cell, uint16_t mode, uint16_t emissionTicks, int32_t speed,
                      int32_t perTick, int32_t flag);

    CResourceName m_cell;
    int32_t m_cellFlag;
};

// The cloud of falling particles that shows a creature's damage (the
// creature owns its clouds in m_particleClouds). Least form: the creature
// keeps and deletes clouds, which keep their construction values; their
// particles and flight come with the particle objects.
class CParticleCloud {
public:
    CParticleCloud() = default;
    // In an area at (x, y), starting at a height above the ground, with the
    // damage value and kind and the height of the creature's frame.
    CParticleCloud(CGameArea* area, int32_t x, int32_t y, int32_t height, uint16_t value, int16_t kind,
                   int32_t frameHeight);
    CParticleCloud(const CParticleCloud&) = delete;
    CParticleCloud& operator=(const CParticleCloud&) = delete;
    virtual ~CParticleCloud();

    CGameArea* m_area = nullptr;
    POINT m_point = {0, 0};
    int32_t m_height = 0;
    uint16_t m_value = 0;
    int16_t m_kind = 0;
    int32_t m_frameHeight = 0;
};
