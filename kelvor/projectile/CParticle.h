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
#include <memory>
#include <vector>

class CParticle {
public:
    // Render modes: lines back along the trail, dots, plus-shaped dots.
    enum { ModeStreak = 0, ModePoint = 1, ModePlus = 2 };
    static constexpr int32_t FixedOne = 1024;
    // Flag bit 0: the particle falls by its gravity every tick at a constant
    // rate instead of accelerating.
    static constexpr uint16_t FlagConstantFall = 1;
    static constexpr uint16_t FlagDefault = 2;

    CParticle() = default;
    // dy is kept as given (not foreshortened); the colour is 0x00BBGGRR.
    CParticle(int32_t x, int32_t y, int32_t height, int32_t dx, int32_t dy, int32_t dheight, COLORREF color,
              int16_t trail, int32_t grav, uint16_t flagBits);
    // Everything but the splashed mark, which a copy starts without.
    CParticle(const CParticle& other);
    CParticle& operator=(const CParticle& other) = default;
    virtual ~CParticle() = default;

    // Plus-shaped dot of size 1..5 at area pixel (px, py), clipped to rect;
    // the buffer's first pixel shows (rect.left, rect.top). Row length in
    // pixels at 16 and 32 bits, in bytes at 24.
    virtual void DrawDot16(uint16_t* pBuffer, int32_t rowLength, int32_t px, int32_t py, const RECT& rect,
                           int32_t size) const;
    virtual void DrawDot24(uint8_t* pBuffer, int32_t rowLength, int32_t px, int32_t py, const RECT& rect,
                           int32_t size) const;
    virtual void DrawDot32(uint32_t* pBuffer, int32_t rowLength, int32_t px, int32_t py, const RECT& rect,
                           int32_t size) const;
    // One tick: 0 moved, 1 on the ground and lingering, 2 finished (the
    // owner deletes it).
    virtual int32_t Update();
    virtual void CopyColor(const CParticle& other);
    virtual int32_t GetLifetime() const { return lifetime; }
    // (x, y, height) and (dx, dy, dheight) as three consecutive values.
    virtual const int32_t* GetPosition() const { return &posX; }
    virtual int16_t GetDelay() const { return delay; }
    virtual int16_t GetTrailLength() const { return tailLength; }
    virtual uint8_t IsSplashed() const { return splashed; }
    virtual const int32_t* GetVelocity() const { return &velX; }
    virtual int16_t GetAge() const { return age; }
    virtual void Move(int32_t ddx, int32_t ddy, int32_t ddheight);
    virtual void Accelerate(int32_t ddx, int32_t ddy, int32_t ddheight);
    virtual bool IsActive() const { return posZ >= 0; }
    virtual void ClearFlags(uint16_t mask) { flags = static_cast<uint16_t>(flags & ~mask); }
    // Draws the particle and its trail into locked memory whose first byte
    // shows area pixel (rect.left, rect.top); pitch in bytes; rect in area
    // pixels, right and bottom exclusive. Size 1..5 is read in mode 2 only.
    // Other depths than 16, 24 and 32 bits and other modes draw nothing.
    virtual void Render(void* pSurface, LONG pitch, const RECT& rect, int32_t mode, int32_t size);
    // Both pixel values from 0x00BBGGRR in the current display format.
    virtual void SetColor(COLORREF rgb);
    virtual void SetGravity(int32_t value) { gravity = value; }
    virtual void SetLifetime(int32_t ticks) { lifetime = ticks; }
    virtual void SetPositionVector(const int32_t* vector);
    virtual void SetPosition(int32_t x, int32_t y, int32_t z);
    virtual void SetDelay(int16_t value) { delay = value; }
    virtual void SetSplashed() { splashed = 1; }
    virtual void SetTrailLength(int16_t value) { tailLength = value; }
    virtual void SetAge(int16_t value) { age = value; }
    virtual void SetFlags(uint16_t mask) { flags = static_cast<uint16_t>(flags | mask); }
    // Copies the vector unchanged.
    virtual void SetVelocityVector(const int32_t* vector);
    // Foreshortens dy to 3/4 (ground y is kept unforeshortened).
    virtual void SetVelocity(int32_t dx, int32_t dy, int32_t dheight);

    // Screen row of a ground point in area pixels (arithmetic shifts).
    static int32_t ScreenRow(int32_t y, int32_t height) { return (((y * 3) >> 2) - height) >> 10; }

    // (posX, posY, posZ) and (velX, velY, velZ) stay consecutive: the
    // position and velocity getters hand them out as vectors.
    int32_t posX = 0;
    int32_t posY = 0;
    int32_t posZ = -1; // negative: not placed yet
    int32_t velX = 0;
    int32_t velY = 0;
    int32_t velZ = 0;
    int16_t age = 0;
    // Past positions drawn behind it; on the ground, the ticks it lingers.
    int16_t tailLength = 0;
    int16_t delay = 0;
    uint16_t pixel16 = 0;
    uint32_t pixel32 = 0;
    int32_t gravity = FixedOne;
    uint16_t flags = FlagDefault;
    int32_t lifetime = 0x7FFFFFFF;
    uint8_t splashed = 0;
};

// The sparkle emitter: a short-lived object that shows a small shower of
// sparks at a point, their colour stepping through a five-colour set as they
// fall, and removes and deletes itself when its last spark has landed.
// Runs on the game-tick thread.
class CGameSparkle : public CGameObject {
public:
    enum : uint16_t { ModeShower = 1, ModeRing = 2, ModeDirected = 4 };

    // Colour set 1..12 (rows of "SPRKLCLR"; any other set gives black),
    // mode, ring bursts, sparks per burst (per jet when directed), jet speed
    // and the spawn box in pixels.
    CGameSparkle(uint16_t colourSet, uint16_t mode, uint16_t burstCount, uint8_t count, uint16_t burstSpeed,
                 int16_t spreadWidth, int16_t spreadHeight);
    ~CGameSparkle() override;

    // Registers itself first (a sparkle the registry refuses is deleted
    // here: its maker never touches it again), enters the area and makes
    // its first burst.
    void AddToArea(CGameArea* area, const POINT& point, int32_t z, uint8_t listType) override;
    // Moves the sparks; leaves the area and deletes itself once the last
    // has landed.
    void Update() override;
    // Draws the sparks as dots through the viewport's work surface while its
    // cell is in sight and its rectangle meets the view.
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;

    // The three jets of a directed burst.
    virtual void BurstTowardsTarget();
    // Heights (pixels) below which colours 1..4 apply, from the start height;
    // each kept to its low 8 bits.
    virtual void SetHeightThresholds(int32_t height);
    // The point the jets are thrown toward; directed mode only.
    virtual void SetTarget(int32_t x, int32_t y);
    // The fall rate of a burst's first spark; each further spark falls 10
    // faster.
    virtual void SetFallBase(int32_t value);
    virtual void SetParticleCount(uint8_t value) { m_count = value; }
    virtual void SetSpreadWidth(int16_t value) { m_spreadWidth = value; }
    virtual void SetSpreadHeight(int16_t value) { m_spreadHeight = value; }
    // Directed mode only.
    virtual void SetBurstSpeed(uint16_t value);

    // Direction 0..15 from (dx, dy) toward the target: 0 toward +y, 4
    // toward -x, 8 toward -y, 12 toward +x (even ones only).
    static int32_t DirectionTowards(int32_t dx, int32_t dy);
    // The five colours of a set; black for a set outside 1..12 or a cell
    // that does not parse.
    static void ReadColours(uint16_t colourSet, COLORREF (&colours)[5]);

    CPtrList m_particles{10};
    COLORREF m_colours[5] = {};
    uint8_t m_heightThresholds[4] = {};
    RECT m_drawRect = {0, 0, 0, 0};
    uint16_t m_mode;
    uint32_t m_burstsDone = 0;
    uint16_t m_burstCount;
    POINT m_target = {0, 0};
    int32_t m_fallBase = 50;
    uint8_t m_count;
    uint16_t m_burstSpeed;
    int16_t m_spreadWidth;
    int16_t m_spreadHeight;
    // The colour set the sparkle was made with (the cell sparkles read it).
    uint16_t m_colourSet;

protected:
    // count sparks in the box at (bx, by) (area pixels), at the sparkle's
    // height; colour 1 for an odd column offset unless single-coloured.
    void Burst(int32_t bx, int32_t by, int32_t g0, bool singleColour);
    // One spark in area pixels at height z (pixels).
    void AddSpark(int32_t column, int32_t row, int32_t dx, int32_t dheight, COLORREF colour, int32_t g);
    // Sparks come from blocks the sparkle owns, so that the sparks it walks
    // every tick lie together in memory; a landed spark's place is reused.
    CParticle* NewSpark(const CParticle& spark);
    void FreeSpark(CParticle* pSpark) { m_freeSparks.push_back(pSpark); }
    int32_t SpreadWidth() const { return m_spreadWidth > 0 ? m_spreadWidth : 1; }
    int32_t SpreadHeight() const { return m_spreadHeight > 0 ? m_spreadHeight : 1; }
    int32_t Count() const { return m_count > 0 ? m_count : 1; }

private:
    static constexpr size_t SPARK_BLOCK = 64;
    std::vector<std::unique_ptr<CParticle[]>> m_sparkBlocks;
    std::vector<CParticle*> m_freeSparks;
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

// ---- Sparkle missiles and the drifting sparkle --------------------------------------
// (end of sparkle missiles)

// ---- Stain, lightning bolt, null effect and ripple image ----------------------------
// (end of stain and ripple image)
