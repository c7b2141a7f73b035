// The game object of an explosion: a burst image at the centre, a sound
// played at once, and a wave front that spreads outward as a ring of moving
// animations until it has covered the radius, leaving random trail
// animations behind it. Updated on the game tick, drawn on the main thread
// in the area's render; the registry owns it once it is registered, and it
// deletes itself when it leaves the area. The animations it makes live on
// by themselves.
#pragma once

#include "object/CGameObject.h"
#include "resource/DkDataTypes.h"
#include "sound/SoundObject.h"
#include "video/DkVidImage.h"
#include "video/DkVidPal.h"

#include <cstdint>
#include <memory>

class CGameExplosionRing : public CGameObject {
public:
    static constexpr uint8_t LAST_KIND = 5;
    static constexpr int32_t COLOR_COUNT = 7;
    // Point states.
    static constexpr uint8_t POINT_WAITING = 0;
    static constexpr uint8_t POINT_MADE = 1;     // its wave animation exists
    static constexpr uint8_t POINT_DEAD = 2;

    // One point of the wave front: its offset from the centre and its
    // velocity, in 1/1024 pixel (y not yet squashed to the area's 3/4).
    struct CWavePoint {
        int32_t offsetY = 0;
        int32_t offsetX = 0;
        int32_t velocityY = 0;
        int32_t velocityX = 0;
    };

    // The ring's points and their states: four quadrant copies of the F + E
    // points of one quarter, in blocks of F + E.
    struct CWave {
        int32_t firstCount = 0;    // F
        int32_t secondCount = 0;   // E
        std::unique_ptr<CWavePoint[]> points;
        std::unique_ptr<uint8_t[]> states;
        int32_t Count() const { return 4 * (firstCount + secondCount); }
    };

    // A registered ring standing in the area at the centre (with its centre
    // animation for kinds 0 to 3), or null when an allocation or the
    // registration failed (then nothing of it is left). Radius and speed are
    // at least 1; a kind above 5 is an assertion.
    static CGameExplosionRing* Create(uint8_t nKind, const uint8_t* pColors, CGameArea* pArea, const POINT& centre,
                                      int16_t nRadius, uint8_t nSpeed, uint8_t nWallRule, int16_t nBaseLife);
    ~CGameExplosionRing() override = default;

    // The ticks a ring lives: (radius - 1) / speed + 1.
    static uint8_t LifeOf(int16_t nRadius, uint8_t nSpeed);
    // g: the occupancy grid reaches g cells of 16 pixels on each side of the
    // centre.
    static int32_t GridHalfSizeOf(int16_t nRadius);
    // The radius of the ellipse that spaces the points: (radius - 1) / 32 + 1.
    static int32_t TraceRadiusOf(int16_t nRadius);
    // Traces the wave's points for a radius and speed; false when memory
    // cannot be had.
    static bool BuildWave(int16_t nRadius, uint8_t nSpeed, CWave& wave);
    // The occupancy-grid cell of a point (0 .. 2g on each axis while the
    // point stays within the radius).
    static POINT GridCellOf(const CWavePoint& point, int32_t nHalfSize);

    void Update() override;
    // Leaves the area, unregisters (waiting out the drawing thread's hold)
    // and deletes the object.
    void RemoveFromArea() override;
    void Render(CGameArea* pArea, CDisplayMode* pMode, int32_t nSurface) override;

    uint8_t m_kind = 0;
    uint16_t m_ringAnimation = 0;          // animation id of the wave front
    uint16_t m_trailAnimation = 0;         // animation id of the centre and the trail
    uint8_t m_colors[COLOR_COUNT] = {};
    CCellImage m_burstImage;               // "SPBOOM", sequence 0
    CColorPalette m_burstPalette;
    int16_t m_baseLife = 0;                // added to the trail's life
    uint8_t m_life = 0;                    // ticks left
    uint8_t m_wallRule = 0;                // 0 bounce, 1 stop, other hide
    int32_t m_gridHalfSize = 0;            // g
    std::unique_ptr<uint8_t[]> m_grid;     // (2g + 1)^2 wave-point counts of this tick
    CWave m_wave;
    CSoundObject m_sound;                  // channel 15
    CResourceName m_particleSound;         // handed to the animations it makes

protected:
    CGameExplosionRing() = default;
    // Everything up to the registration: the image, the sound, the grid
    // and the points; false when an allocation failed.
    bool Build(uint8_t nKind, const uint8_t* pColors, CGameArea* pArea, const POINT& centre, int16_t nRadius,
               uint8_t nSpeed, uint8_t nWallRule, int16_t nBaseLife);
    // Kinds 0 to 3 show the burst image and make the centre and trail
    // animations.
    bool HasTrail() const { return m_kind <= 3; }
    // Makes a moving animation for the ring at a fixed-point position.
    void MakeAnimation(uint16_t nAnimationId, int32_t nX, int32_t nY, int32_t nVelocityX, int32_t nVelocityY,
                       int16_t nLife);
};
