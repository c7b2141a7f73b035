// The screen-wide spell effects: a tint laid over the whole view that fades
// in, holds and fades out again; and the spell visual of one cell animation
// that scripts place at a point or start towards a creature. Runs on the
// game tick.
//
// Only what the cut-scene message, the script actions, the creatures and the
// effects use is here yet; the tint's drawing and timing and the visual's
// animation come with the spell visuals.
#pragma once

#include <cstdint>

#include "projectile/CProjectile.h"
#include "resource/DkDataTypes.h"

class CDisplayMode;
class CGameSprite;
class CVantorix;

// A tint laid over the whole view of an area: from the current colour it
// steps toward the darker or lighter one and back. At most one runs at a
// time; while it is in its area the spell-visual mode points at it
// (activeTint). Least form: the tint keeps its construction values and
// holds until its end time or until it is reversed; the stepping and the
// drawing come with the screen effects.
class CGameScreenTint : public CGameObject {
public:
    CGameScreenTint() = default;
    // (area, kind, mode, current, darker and lighter colours, the red, green
    // and blue steps, sound (empty none), two values the screen effects
    // read (0, 100), end time (0 none), source id, target id, target byte
    // and a last value).
    CGameScreenTint(CGameArea* area, int32_t kind, int32_t mode, COLORREF current, COLORREF darker,
                    COLORREF lighter, int32_t redStep, int32_t greenStep, int32_t blueStep,
                    const CResourceName& sound, int32_t value1, int32_t value2, uint32_t endTime, int32_t sourceId,
                    int32_t targetId, uint8_t targetByte, int32_t value3);
    ~CGameScreenTint() override;

    // Registers the tint, puts it into its area's front list and makes it
    // the running tint. False when there is no area or the registry refuses
    // it: the tint then still belongs to the caller.
    BOOL PlaceInArea();
    // Leaves the area, unregisters and deletes itself once reversed or once
    // the game time reaches its end time.
    void Update() override;

    // Turns a tint that is fading in or holding into one that fades out.
    // Least body: marks the tint as reversed.
    void Reverse();

    int32_t m_reversed = 0;   // 1 once Reverse ran
    // The release flag: while 0 the tint holds as long as its owner casts;
    // a script cast that has released its spell sets it to 1.
    int32_t keepUntilEnd = 0;

    CGameArea* m_tintArea = nullptr;
    int32_t m_kind = 0;
    int32_t m_mode = 0;
    COLORREF m_current = 0;
    COLORREF m_darker = 0;
    COLORREF m_lighter = 0;
    int32_t m_steps[3] = {};  // red, green, blue
    CResourceName m_sound;
    int32_t m_values[3] = {};
    uint32_t m_endTime = 0;
    int32_t m_sourceId = -1;
    int32_t m_targetId = -1;
    uint8_t m_targetByte = 0;
};

// A game object that shakes the area view by random offsets up to its
// magnitude. Without an end time the magnitude falls by one each step and
// the shake ends at 0; with one it shakes until the game time reaches it.
// Least form: the shake keeps its construction values and counts down on
// the game tick; moving the view comes with the screen effects.
class CGameScreenShake : public CGameObject {
public:
    // (area, a value the screen effects read (0), magnitude, x, y, height,
    // sound (empty none), two more such values (0, 100), end time (0 none)).
    CGameScreenShake(CGameArea* area, int32_t value0, int32_t magnitude, int32_t x, int32_t y, int32_t height,
                     const CResourceName& sound, int32_t value1, int32_t value2, uint32_t endTime);

    // Registers the shake and puts it into its area's front list. False when
    // there is no area or the registry refuses it: the shake then still
    // belongs to the caller.
    BOOL PlaceInArea();
    // One step: without an end time the magnitude falls by one and the
    // shake ends at 0; with one it ends once the game time reaches it. An
    // ended shake leaves its area, unregisters and deletes itself.
    void Update() override;

    CGameArea* m_shakeArea;
    uint32_t m_endTime;
    int32_t m_magnitude;
    POINT m_point;
    CResourceName m_sound;
    int32_t m_values[3];
};

// A flash of one colour over the whole view of the visible area. Least
// form: it keeps its colour and values and ends at its first update; the
// drawing comes with the screen effects.
class CGameScreenFlash : public CGameObject {
public:
    // (red, green, blue (each value's low byte), the object list to enter,
    // sound (empty none), two values the screen effects read (0, 100)).
    CGameScreenFlash(int32_t red, int32_t green, int32_t blue, uint8_t listType, const CResourceName& sound,
                     int32_t value1, int32_t value2);

    // Registers the flash and puts it into the visible area. False when
    // there is no visible area or the registry refuses it: the flash then
    // still belongs to the caller.
    BOOL PlaceInArea();
    // Leaves the area, unregisters and deletes itself.
    void Update() override;

    uint8_t m_red;
    uint8_t m_green;
    uint8_t m_blue;
    uint8_t m_listType;
    CResourceName m_sound;
    int32_t m_values[2];
};

// A spell visual playing one cell animation: placed in an area at a point,
// or launched from a source toward a target object or point; it may wait,
// stick to an object, play its sequence once, repeatedly or in start, loop
// and end phases, end at a game time and fade out. Until placed it belongs to
// whoever made it; placing or firing hands it to its area and the registry
// (a visual that cannot be placed deletes itself). Made, updated and ended on
// the game tick; Render runs inside the area's draw.
//
// The construction values are, in order: wall occlusion, draw flags, blit
// flags, blend value and play mode. The main cell image is built with the
// visual, showing sequence 0, so that its makers can read the cell's
// sequence count and choose a sequence before placing it. Makers set the
// public fields below between construction and placing.
class CSpellVisualCell : public CProjectileCell {
public:
    // Frames wider or taller than this are drawn in tiles of at most this
    // size (the viewport's work surface).
    static constexpr int32_t TILE_SIDE = 160;
    // What the image state's tint colour is while nothing tints the cell.
    static constexpr uint32_t NO_COLOUR = 0xFFFFFF;
    // Draw flag: the main cell blends its pixels by their luminance.
    static constexpr uint32_t DRAW_LUMINANCE = 0x40;

    CSpellVisualCell(const CResourceName& cell, int32_t nWallOcclusion, int32_t drawFlags, int32_t nBlitFlags,
                     int32_t blendValue, int32_t nPlayMode);

    void Update() override;                                                        // 3
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;    // 18
    // Due when active and the frame counter's masked bits equal the mask
    // itself: every visual of one mask updates on the same frames.
    BOOL IsUpdateDue(BOOL active, uint32_t frameCounter) override;                 // 19
    // (The last argument is the list type byte.)
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t listType) override;                                          // 35
    // With a fade step the visual starts fading out; otherwise it leaves at
    // once.
    void RemoveAndDelete() override;                                               // 37
    void SetCellResource(const CResourceName& name) override;                      // 59
    // Sets the sequence for the facing whatever the direction count and
    // shown facing are.
    void UpdateCellSequence(CCellImage* image) override;                           // 60

    using CProjectile::PlaySound;

    // Replaces the main cell: a luminance cell with draw flag 0x40, else a
    // plain one; the draw flags are stored.
    void SetCell(const CResourceName& cell, uint32_t drawFlags);
    // Clamps the point into the area, registers the visual and adds it there
    // at the height, in list 0 (sorted), 1 (back) or 2 (front). A sound name
    // that is not empty becomes the fire sound and plays on the channel
    // unless a start delay waits. False when there is no area (nor a visible
    // one) or the registry refuses it: the visual has deleted itself then.
    // The last argument is not used (callers pass 1).
    bool PlaceInArea(CGameArea* area, const POINT& point, int32_t height, uint8_t listType,
                     const CResourceName& sound, int32_t channel, int32_t looping, int32_t unused);
    // Fire between two objects or points (an id below 0 takes the point),
    // rising or sinking from the source's height to the target's. False once
    // the visual has deleted itself.
    bool FireBetween(CGameArea* area, int32_t sourceId, int32_t sourceX, int32_t sourceY, int32_t targetId,
                     int32_t targetX, int32_t targetY, int32_t height, uint8_t listType);
    // Plays a sound on the visual's sound object; an empty name plays
    // nothing. The third argument is not used.
    void PlaySound(const CResourceName& name, int32_t looping, int32_t unused, int32_t channel, int32_t positioned,
                   int32_t range);
    // One draw of a frame of at most TILE_SIDE x TILE_SIDE; the clip
    // rectangle receives its intersection with the frame's screen rectangle.
    void RenderUntiled(CGameArea* area, CDisplayMode* mode, int32_t surface, const RECT& frame, const POINT& centre,
                       RECT& clip);

    CResourceName m_cell;

    CVantorix* viewport = nullptr;           // the viewport of the area placed in
    int32_t animating = 1;                   // frames advance while nonzero
    int32_t wallOcclusion = 0;               // walls in front are drawn over it
    int32_t wallMode = 0;                    // low byte: 0 plain wall fill, else dithered
    int32_t blitFlags = 0;                   // handed to the viewport's draws
    // 0 once and hold, 1 once then end, 2 repeated, 3 start, loop and end
    // phases, 4 once then hide.
    int32_t playMode = 0;
    int32_t useGlobalTint = 0;               // tinted with the viewport's override colour
    int32_t followTarget = 0;                // moves with its target object
    uint32_t endTime = 0;                    // game time at which it ends; 0 none
    int32_t offsetY = 0;                     // added to the placed or followed y
    int32_t offsetHeight = 0;                // added to the placed or followed height
    uint32_t repeatCount = 0;                // plays in mode 2, loop plays in mode 3
    uint32_t loopTicks = 0;                  // updates of the loop phase, plus one
    uint32_t startDelay = 0;                 // updates before it shows
    uint8_t phaseLength = 0;                 // sequences / 3: start 0, loop k, end 2k
    uint8_t phaseBase = 0;                   // first sequence of the phase shown
    uint8_t fadeStep = 0;                    // blend added per update while fading; 0 ends at once
    int32_t fading = 0;
    int32_t hasMmx = 0;
};

// A spell visual that, while it moves, draws translucent after-images of
// itself back along its last step: one more image per update while it
// moves, one fewer while it stands, between 1 and the most images.
class CSpellVisualCellPulse : public CSpellVisualCell {
public:
    // The newest image's level when the maker leaves it to the visual.
    static constexpr uint8_t DEFAULT_LEVEL = 255;

    // The CSpellVisualCell construction values, then the most images drawn,
    // the shift of the spacing between them, the newest image's blend level
    // (DEFAULT_LEVEL: the level that makes the oldest image come out at
    // 250) and the level added per image further back.
    CSpellVisualCellPulse(const CResourceName& cell, int32_t value1, int32_t value2, int32_t value3,
                          int32_t value4, int32_t value5, uint8_t nMaxImages, uint8_t nSpacingShift,
                          uint8_t nLevelBase, uint8_t nLevelStep);

    // Counts the images, then runs the spell visual's update.
    void Update() override;                                                        // 3
    // With one image the spell visual's draw; otherwise every image from the
    // oldest to the newest, translucent, each at its own blend level. Nothing
    // is drawn when the newest image lies outside the view.
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;    // 18

    uint8_t imageCount = 1;                  // images drawn now, the visual itself included
    uint8_t maxImages;
    // The position at the previous update; the first update always counts
    // as movement.
    int32_t lastX = INT32_MIN;
    int32_t lastY = INT32_MIN;
    uint8_t levelBase;
    uint8_t levelStep;
    uint8_t spacingShift;
};

// A spell visual of the same kind that an owner other than the spell code
// places and steers: the owner may set its cell's frame and stop its own
// frame stepping (animating 0). It never keeps the game from being saved,
// so a portal or a piece of scenery on screen does not block a save.
class CSpellVisualCellVariant : public CSpellVisualCell {
public:
    // The construction values as CSpellVisualCell's.
    CSpellVisualCellVariant(const CResourceName& cell, int32_t nWallOcclusion, int32_t drawFlags,
                            int32_t nBlitFlags, int32_t blendValue, int32_t nPlayMode);

    // Never keeps the game from being saved.
    BOOL CanSaveGame(DWORD& strRef) override;                                      // 9

    // The image its frames are stepped or set on; never null.
    CCellImage* GetCellImage() { return m_pMainCell; }
};

// A spell visual that belongs to one creature, drawn with it at an offset
// from its position. Never registered nor in an area's object list: the
// creature steps, draws, saves and deletes it.
class CSpellVisualCellOffset : public CSpellVisualCell {
public:
    // The creature state the visual shows; 255 watches nothing.
    static constexpr uint8_t NO_KIND = 255;

    CSpellVisualCellOffset(const CResourceName& cell, uint32_t drawFlags, int32_t blendValue, int32_t nPlayMode,
                           uint8_t nKind, int32_t nTwoLayers);

    // One tick of the visual on its creature: it follows the creature's
    // position and height (its offset is added when drawn), and is finished once its end time has passed.
    // Least body: the animation and the fading come with the spell visuals.
    void UpdateAttached(CGameSprite* pCreature);
    // Draws the visual for its creature at a point and height, in the pass
    // behind the creature or in front of it. Least body: draws nothing; the
    // drawing comes with the spell visuals.
    void RenderAttached(CGameArea* pArea, CDisplayMode* pMode, int32_t nSurface, const POINT& ptAt, int32_t nHeight,
                        BOOL bBehind);

    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t finished = 0;                    // done: the creature deletes it
    uint8_t kind = NO_KIND;
    int32_t twoLayers = 0;                   // two sequences per phase: front and back layer
    uint16_t pulseCountdown = 0;
    int32_t effectsLoaded = 0;
};

// The group of a visual (the kind of an offset visual); a visual without
// an offset has none (NO_KIND).
uint8_t GetVisualGroup(CSpellVisualCell* pVisual);
// The finish request the creature makes of an attached visual: one with a
// fade step starts fading, any other ends on its next step (one without an
// offset at once).
void RequestVisualFinish(CSpellVisualCell* pVisual);

// ---- Large-frame visuals and after-image trails -------------------------------------
// Cell projectiles whose frames may be larger than the work surface: such
// frames are drawn in tiles of at most 160 x 160; smaller ones as the cell
// projectile (or the area burst) draws them. Game tick only; Render runs
// inside the area's draw.

// A cell projectile, its main cell a luminance cell with draw flag 0x40,
// carrying the settings of a sparkle trail its subclasses drop in flight.
class CSpellVisualLargeCell : public CProjectileCell {
public:
    static constexpr uint32_t DRAW_LUMINANCE = 0x40;

    CSpellVisualLargeCell(const CResourceName& cell, uint32_t drawFlags);

    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;    // 18

    int32_t sparkleTrail = 0;                // subclasses drop a sparkle at every step
    int16_t sparkleMode = 1;
    uint8_t sparkleCount = 15;
    uint16_t sparkleSpeed = 1000;
    int16_t sparkleSpreadWidth = 10;
    int16_t sparkleSpreadHeight = 10;
    int32_t hasMmx = 0;
};

// The area burst with a main cell that may be a luminance cell and frames
// larger than the work surface.
class CSpellVisualLargeCellGroup : public CProjectileCellGroup {
public:
    CSpellVisualLargeCellGroup(const CResourceName& cell, uint32_t drawFlags, int32_t blendValue);

    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;    // 18

    int32_t hasMmx = 0;
};

// The after-images of CSpellVisualCellPulse on a large cell, with a fixed
// spacing (a quarter of the last step) and blend ramp; updated every frame.
// Its images are never tiled, lit or mirrored.
class CSpellVisualTrail : public CSpellVisualLargeCell {
public:
    CSpellVisualTrail(const CResourceName& cell, uint8_t nMaxImages);

    void Update() override;                                                        // 3
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;    // 18

    // Registers the trail and adds it to the area at (x, y), height 0,
    // heading for the destination; the sixth value is not used. False once
    // the registry refused it: it has deleted itself then.
    bool Launch(CGameArea* area, int32_t x, int32_t y, int32_t destX, int32_t destY, int32_t unused,
                uint8_t listType);

    uint8_t imageCount = 1;
    uint8_t maxImages;
    int32_t lastX = INT32_MIN;
    int32_t lastY = INT32_MIN;
    uint8_t levelBase;
    uint8_t levelStep = 16;
};
// (end of large cells)

// ---- Cell sparkles ------------------------------------------------------------------
// A sparkle whose particles are small cell animations that play as they
// fall, may bounce on landing and vanish when they land for good or their
// animation reaches its last frame. Game tick only; Render runs inside the
// area's draw.
#include "projectile/CParticle.h"

class CCellImage;

// A particle owning a cell image. Its y is a screen row (y << 10, not
// foreshortened): it shows at column x >> 10, row (y - height) >> 10.
class CParticleCell : public CParticle {
public:
    // The ten particle values, then the cell, wall occlusion, the cell's
    // draw flags (0x40: a luminance cell), the blend value and the bounce
    // switch (on: the particle bounces with its first vertical speed).
    CParticleCell(int32_t x, int32_t y, int32_t height, int32_t dx, int32_t dy, int32_t dheight, COLORREF color,
                  int16_t trail, int32_t grav, uint16_t flagBits, const CResourceName& cellName,
                  int32_t nWallOcclusion, uint32_t nCellFlags, int32_t nBlend, int32_t bounceSwitch);
    ~CParticleCell() override;
    CParticleCell(const CParticleCell&) = delete;
    CParticleCell& operator=(const CParticleCell&) = delete;

    // In the air, or with bounce left.
    bool IsActive() const override { return posZ >= 0 || bounce > 0; }

    // Replaces the image: a luminance cell with flag 0x40, else a plain one.
    void SetCell(const CResourceName& cellName, uint32_t nCellFlags);

    CCellImage* cell = nullptr;              // owned
    int32_t wallOcclusion = 0;               // walls in front are drawn over it
    int32_t wallMode = 0;
    uint32_t cellFlags = 0;
    int32_t blitFlags = 0;
    int32_t blend = 0;
    int32_t litByArea = 0;                   // tinted with the area light at the particle
    int32_t useViewportTint = 0;             // tinted with the view's override colour
    uint8_t lightMode = 0;
    int32_t bounce = 0;                      // vertical speed of the next bounce; 1/1024 pixel a tick
};

// The sparkle of cell particles: colour set 2 and a 10 x 10 box; every
// particle is drawn with the first particle's image and frame.
class CGameSparkleCells : public CGameSparkle {
public:
    static constexpr uint16_t CELL_COLOUR_SET = 2;
    static constexpr int16_t CELL_SPREAD = 10;

    // The cell, the mode (as the plain sparkle's), the ring bursts, the jet
    // speed, the particles per burst and the bounce switch.
    CGameSparkleCells(const CResourceName& cell, uint16_t mode, uint16_t emissionTicks, int32_t speed,
                      int32_t perTick, int32_t bounceSwitch);
    ~CGameSparkleCells() override;

    void AddToArea(CGameArea* area, const POINT& point, int32_t z, uint8_t listType) override;   // 2
    void Update() override;                                                        // 3
    // The second argument must not be null.
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;    // 18
    // Never keeps the game from being saved.
    BOOL CanSaveGame(DWORD& strRef) override;                                      // 9
    // One jet toward the target: the first jet of the plain sparkle's table,
    // each particle's speed spread by a quarter either way.
    void BurstTowardsTarget() override;                                            // 25

    CPtrList m_cellParticles{10};            // the live CParticleCell objects, owned
    CResourceName m_cell;
    int32_t m_bounceSwitch;
    int32_t m_wallOcclusion = 1;
    uint32_t m_cellFlags = 0x40;
    int32_t m_blend = 0;

private:
    // One particle at a column, a screen row and a height in pixels.
    void AddCellParticle(int32_t column, int32_t row, int32_t height, int32_t dx, int32_t dy, int32_t dheight,
                         COLORREF colour, int32_t gravity);
    // count particles in the 10 x 10 box at (bx, by).
    void BoxBurst(int32_t bx, int32_t by, COLORREF colour, int32_t g0);
};
// (end of cell sparkles)

// ---- Burst and area-missile visuals -------------------------------------------------
// (end of burst visuals)

// ---- Drifting visual ----------------------------------------------------------------
// (end of drifting visual)

// ---- Ripple wave --------------------------------------------------------------------
// (end of ripple wave)

// ---- Wandering visual ---------------------------------------------------------------
// (end of wandering visual)
