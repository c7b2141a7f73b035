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

    // The sparks in the order made, side by side: the update and the draw
    // walk every one of them each tick.
    std::vector<CParticle> m_particles;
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
    // Room for the first burst's `count` sparks. Later bursts leave the growth
    // to push_back: reserving exactly what each one adds would reallocate on
    // every burst instead of growing geometrically.
    void ReserveSparks(size_t count);
    int32_t SpreadWidth() const { return m_spreadWidth > 0 ? m_spreadWidth : 1; }
    int32_t SpreadHeight() const { return m_spreadHeight > 0 ? m_spreadHeight : 1; }
    int32_t Count() const { return m_count > 0 ? m_count : 1; }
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
// creature owns its clouds in m_particleClouds and deletes them): blood drops
// in dark reds thrown out from the creature's point, each throwing up one
// small splash where it lands. A plain object of the game tick; its owner
// moves it with Update and draws it with Render in the area's draw.
class CParticleCloud {
public:
    // In an area at (x, y), the burst's centre at a height above the ground,
    // with the direction and kind the creature passes and the height of the
    // creature's frame, which sets how high the drops start.
    CParticleCloud(CGameArea* area, int32_t x, int32_t y, int32_t height, uint16_t direction, int16_t kind,
                   int32_t strength);
    CParticleCloud(const CParticleCloud&) = delete;
    CParticleCloud& operator=(const CParticleCloud&) = delete;
    // Deletes every drop and splash.
    ~CParticleCloud();

    // One tick: moves the drops whose delay has come, turns each landed drop
    // into a splash and drops what has finished. True while anything is left.
    bool Update();
    // Draws the splashes and the drops through the area's viewport into the
    // display surface `surface`; the first value is not used.
    void Render(int32_t unused, int32_t surface);

    CGameArea* m_area = nullptr;
    CTypedPtrList<CPtrList, CParticle*> m_drops;    // owned, in the order made
    CTypedPtrList<CPtrList, CParticle*> m_splashes; // owned
    int32_t m_originX = 0;                          // area pixel the drawn rectangle is copied to
    int32_t m_originY = 0;
    POINT m_point = {0, 0};                         // the creature's ground point
    int32_t m_height = 0;
    int16_t m_ticks = 0;                            // updates so far
    COLORREF m_colours[3] = {0x00246D, 0x002A9F, 0x0F32B4};
    RECT m_drawRect = {0, 0, 0, 0};                 // area pixels drawn into
    uint16_t m_direction = 0;                       // kept; the drops do not use it
    uint16_t m_renderMode = 0;
    int16_t m_kind = 0;
    int32_t m_strength = 0;

private:
    void SetDrawRect();
    // Makes the main drops and their followers; answers how many.
    int32_t GenerateDrops();
};

// ---- Sparkle missiles and the drifting sparkle --------------------------------------
class CVantorix;

// A spark-trailing missile: it flies from a source to a target object at a
// fixed speed, leaving a shower of sparks every tick, re-aims while the
// target moves and bursts into a directed shower on reaching it. Runs on the
// game tick; nothing but its launch makes it.
class CGameSparkleMissile : public CGameObject {
public:
    CGameSparkleMissile() = default;

    // Leaves a shower at its position, leaves the area and deletes itself.
    virtual void Arrive();
    // From 10 pixels off the source toward the target: registers, enters the
    // area's back list at the height and places its first ring shower.
    // False when the registry refused it and it has deleted itself.
    virtual bool Launch(CGameArea* area, CGameObject* source, CGameObject* target, int32_t value, int32_t height,
                        uint16_t colourSet);
    virtual void SetDelay(int16_t ticks) { m_delay = ticks; }
    // Waits its delay, then steps toward the target one shower a tick; keeps
    // trying while the target cannot be taken.
    void Update() override;

    uint16_t m_colourSet = 0;
    int32_t m_posX = 0; // x << 10
    int32_t m_posY = 0; // ground y (unforeshortened) << 10
    int32_t m_velX = 0;
    int32_t m_velY = 0;
    int32_t m_targetX = 0; // the target's point at the last aiming, area pixels
    int32_t m_targetY = 0;
    uint8_t m_speed = 10;  // pixels a tick
    int16_t m_delay = 25;  // ticks before it moves; the launch shower's ring count
    int32_t m_ticks = 0;
    int32_t m_targetId = 0;
    int32_t m_sourceId = 0;
    int32_t m_launchValue = 0;

protected:
    // A new shower of the missile's kind in the mode, with the burst count.
    virtual CGameSparkle* NewShower(uint16_t mode, uint16_t burstCount);
    // Places a shower at the missile's point and height; false when the
    // shower could not be made.
    bool PlaceShower(CGameSparkle* pShower);
};

// The same missile whose sparks show a cell animation. It never keeps the
// game from being saved.
class CGameSparkleCellsMissile : public CGameSparkleMissile {
public:
    explicit CGameSparkleCellsMissile(const CResourceName& cell) : m_cell(cell) {}

    BOOL CanSaveGame(DWORD& strRef) override
    {
        strRef = static_cast<DWORD>(-1);
        return TRUE;
    }

    CResourceName m_cell;

protected:
    CGameSparkle* NewShower(uint16_t mode, uint16_t burstCount) override;
};

// A small patch of flickering grey dots that glides across the view at a set
// velocity, and either comes back into the view at a random place when it
// leaves it or stops and hides at the area's edge. Its dots are made once
// when it is placed and never fall; it lives until its maker ends it with
// RemoveAndDelete. Runs on the game tick; drawn in the area's draw.
class CGameSparkleDrift : public CGameSparkle {
public:
    CGameSparkleDrift(int32_t reentryRangeX, int32_t reentryRangeY, uint16_t colourSet, uint16_t mode,
                      uint16_t burstCount);

    // Registers, enters the area at (x, y) (a point within 5 pixels of the
    // area's edge is mirrored inward) and makes its grid of dots. False when
    // the registry refused it and it has deleted itself.
    bool Place(CGameArea* area, int32_t x, int32_t y, int32_t height, uint8_t listType);
    // Leaves the area, unregisters and deletes itself.
    void RemoveAndDelete();
    void Update() override;
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;

    CVantorix* m_viewport = nullptr;
    int32_t m_reentryRangeX;
    int32_t m_reentryRangeY;
    int32_t m_velX = 0; // a tick's step before the shift
    int32_t m_velY = 0;
    int32_t m_reenter = 1;
    uint8_t m_dotCount = 0;
    int32_t m_active = 1;
    int32_t m_visible = 1;
    uint8_t m_shift = 0; // taken modulo 32

    // The shift of a grid of `cells` dots: ln(25 - cells) / ln(2) - 2 kept
    // as a byte, and 1 where that byte is not above 1 or the grid has 25
    // dots or more.
    static uint8_t ShiftForGrid(int32_t cells);
};
// (end of sparkle missiles)

// ---- Stain, lightning bolt, null effect and ripple image ----------------------------
#include "video/DkVidBitmap.h"

// A stain of particles left on the ground: copies of particles drawn as
// plus-shaped dots that shrink after a while, then vanish one at random a
// tick; after a set number of removals it leaves the area and deletes
// itself. Runs on the game tick; drawn in the area's draw.
class CGameParticleStain : public CGameObject {
public:
    // Registers it and places it at (x, y) in the area's back list, its drawn
    // rectangle lying by the direction around that point (any direction above
    // 15: the work surface centred on it). Null when the registry refused it;
    // it is deleted then.
    static CGameParticleStain* Create(CGameArea* area, int32_t x, int32_t y, uint16_t direction, uint16_t remaining,
                                      int32_t value);
    // Deletes every particle it still holds.
    ~CGameParticleStain() override;

    // A copy of the particle's position, velocity and colours.
    void AddParticle(const CParticle& particle);
    void Update() override;
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;

    CTypedPtrList<CPtrList, CParticle*> m_particles{10}; // owned
    uint16_t m_dotSize = 5;
    uint16_t m_remaining;  // removals before it ends
    uint16_t m_holdTicks = 50;
    int32_t m_value;       // kept
    int32_t m_originX = 0; // area pixel the drawn rectangle is copied to
    int32_t m_originY = 0;
    RECT m_drawRect = {0, 0, 0, 0};

private:
    // Only sets the fields; Create registers and places it.
    CGameParticleStain(int32_t x, int32_t y, uint16_t direction, uint16_t remaining, int32_t value);
};

// A jagged bolt from near a source to a target's point, shown for a number
// of ticks. Runs on the game tick; drawn in the area's draw.
class CGameLightningBolt : public CGameObject {
public:
    CGameLightningBolt() = default;

    // Takes the duration from the record's value, starts 15 pixels across and
    // 11 down (or up) from the source toward the target, registers and enters
    // the area. False when the registry refused it and it has deleted itself.
    virtual bool Launch(CGameArea* area, CGameObject* source, CGameObject* target, const int32_t* pRecord,
                        int32_t height, int32_t unused);
    // Counts its delay down (taking the target's point when it runs out, and
    // trying again next tick while the target cannot be taken), then its
    // duration; ends when both are spent.
    void Update() override;
    // Shown only once its delay has run out.
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;

    int32_t m_targetX = 0;
    int32_t m_targetY = 0;
    int32_t m_startX = 0;
    int32_t m_startY = 0;
    int16_t m_delay = 0;
    int16_t m_duration = 10;
    int32_t m_targetId = 0;
    int32_t m_sourceId = 0;
    const int32_t* m_pRecord = nullptr;
};

// A game object that does nothing on its turn.
class CGameNullEffect : public CGameObject {
public:
    void Update() override {}
};

// A bitmap whose colour-effect copy into a 16-bit surface runs the picture
// through a travelling sine ripple. The ripple's phase, amplitude and step are
// shared by every ripple image for the life of the program. Main thread only,
// as every bitmap draw.
class CBitmapImageRipple : public CBitmapImage {
public:
    explicit CBitmapImageRipple(const CResourceName& name) : CBitmapImage(name) {}

    // Each pixel shows the pixel displaced from it along the ripple, or its
    // own where that falls outside the picture; then the base's colour
    // effects. The amplitude moves by the step after each copy. Always TRUE.
    BOOL Render24To16Effects(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows, int nSkip,
                             DWORD dwFlags) override;

    // Degrees 0..359: the next pixel's displacement angle.
    static inline int32_t s_phase = 0;
    // Pixels.
    static inline int32_t s_amplitude = 0;
    // 0 until the first copy picks 1..4.
    static inline int8_t s_step = 0;
};
// (end of stain and ripple image)
