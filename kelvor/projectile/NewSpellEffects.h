// The spell visuals that are not flying projectiles: the viewport effect
// objects (shake, colour, tint, pulses and flash over the whole view), the
// spell visual cell that plays one cell animation at a point, on an object
// or in flight, and the visuals built on it (large frames, after-image
// trails, cell sparkles, bursts with a second cell, area missiles, drifting,
// rippling and wandering visuals). Made, updated and ended on the game tick
// (registry thread 0); Render runs inside the area's draw.
#pragma once

#include <cstdint>

#include "projectile/CProjectile.h"
#include "resource/DkDataTypes.h"

class CDisplayMode;
class CGameSprite;
class CVantorix;

// The base of the viewport's colour objects (the tint and the two pulses):
// each registers itself, sits in its area's back list so that the area
// updates it every frame, and deletes itself once it has run back to what it
// found. Made and updated on the game tick. Built only through the derived
// classes' Create.
class CGameScreenColour : public CGameObject {
public:
    // Leaves the area, unregisters and deletes itself.
    void RemoveFromArea() override;                                                // 17
    // A hook the derived classes may fill; does nothing.
    virtual void OnColourHook(int32_t, int32_t, int32_t) {}                        // 25

    CVantorix* viewport = nullptr;           // the area's viewport
    CDisplayMode* displayMode = nullptr;     // the current display mode when made; may be null
    uint8_t mode = 0;                        // how a limit is met (per class)
    int32_t count = 0;                       // limits still to meet before it may end
    CSoundObject sound;
    uint32_t endTime = 0;                    // game time at which it turns back; 0 none

protected:
    // The area must be given.
    CGameScreenColour(CGameArea* area, uint8_t nMode, int32_t nCount, uint32_t nEndTime);
    // Registers the object and puts it into the area's back list at the
    // view's centre; plays the sound once, unpositioned. False when the
    // registry refuses it (the object is then the caller's to delete).
    bool Start(CGameArea* area, const CResourceName& soundName, uint8_t frequency, uint8_t volume);
};

// A tint laid over the whole view of an area: it steps the viewport's
// override colour and the display mode's tint colour channel by channel
// between two colours, then walks back to the light it found. At most one
// shows at a time; while it exists the spell-visual mode points at it
// (activeTint). Chosen creatures are drawn unlit while it lasts.
class CGameScreenTint : public CGameScreenColour {
public:
    // The object, registered and in the area's back list, or null when it
    // did not start: no area, another tint shows, a low colour (other than
    // 0) brighter than the light found, or a full registry. The arguments
    // are the constructor's.
    static CGameScreenTint* Create(CGameArea* area, uint8_t nMode, int32_t nCount, COLORREF startColour,
                                   COLORREF low, COLORREF high, int32_t nStepR, int32_t nStepG, int32_t nStepB,
                                   const CResourceName& soundName, uint8_t frequency, uint8_t volume,
                                   uint32_t nEndTime, int32_t nOwnerId, int32_t nSecondId, uint8_t nExemptKind,
                                   int32_t nKeepUntilEnd);
    // Gives the creatures their light back and, in a mode other than 0, the
    // view the light it found; the spell-visual mode forgets it.
    ~CGameScreenTint() override;

    void Update() override;                                                        // 3
    // Turns the tint back toward the light it found; it ends there.
    void Reverse();

    COLORREF colourLow = 0;                  // with its channel bytes: the lower per-channel bounds
    uint8_t lowR = 0, lowG = 0, lowB = 0;
    COLORREF colourHigh = 0;                 // with its channel bytes: the upper per-channel bounds
    uint8_t highR = 0, highG = 0, highB = 0;
    int32_t stepR = 0, stepG = 0, stepB = 0; // per-update change of each channel
    COLORREF initialLight = 0;               // the viewport's light when made; returned to
    COLORREF currentColour = 0;              // the colour last written
    int32_t currentR = 0, currentG = 0, currentB = 0;
    // Who stays unlit: 1 the owner, 2 the owner and the second object, 3 the
    // party, 4 every creature of the area's main list, 5 those of them
    // outside the party; anything else nobody.
    uint8_t exemptKind = 0;
    int32_t state = NOT_STARTED;             // 0 running, 1 ended by itself
    int32_t ownerId = -1;                    // the creature whose casting holds the tint
    // While 0 the tint holds as long as its owner casts; a script cast that
    // has released its spell sets it to 1.
    int32_t keepUntilEnd = 0;
    CTypedPtrList<CPtrList, int32_t*> exemptIds{10};   // owned entries

    static constexpr int32_t NOT_STARTED = 32767;

private:
    CGameScreenTint(CGameArea* area, uint8_t nMode, int32_t nCount, COLORREF startColour, COLORREF low,
                    COLORREF high, int32_t nStepR, int32_t nStepG, int32_t nStepB, const CResourceName& soundName,
                    uint8_t frequency, uint8_t volume, uint32_t nEndTime, int32_t nOwnerId, int32_t nSecondId,
                    uint8_t nExemptKind, int32_t nKeepUntilEnd);
    void SetLow(COLORREF colour);
    void SetHigh(COLORREF colour);
    void ExemptCreature(int32_t id);
    // The owner is a creature that no longer casts.
    bool OwnerStoppedCasting();
    bool m_started = false;
};

// Swings one 8-bit correction of the display mode between two limits for a
// number of half cycles, then lets it run back to the value it found. The
// brightness and the gamma pulse differ only in the byte they drive.
class CGameScreenValuePulse : public CGameScreenColour {
public:
    void Update() override;                                                        // 3
    // Turns the pulse back toward the value it found; it ends there.
    void Reverse();

    uint8_t lowLimit = 0;
    uint8_t highLimit = 0;
    int8_t step = 0;
    uint8_t foundValue = 0;                  // the display's value when made
    int32_t value = 0;                       // the value being stepped
    int32_t storedValue = 0;                 // the constructor's last argument; read by nothing

protected:
    CGameScreenValuePulse(CGameArea* area, uint8_t nMode, int32_t nCount, uint8_t startValue, uint8_t low,
                          uint8_t high, int8_t nStep, uint32_t nEndTime, int32_t nStored);
    // The byte driven, of the display mode (never null when called).
    virtual BYTE& Driven(CDisplayMode& displayMode) = 0;
    bool m_started = false;
};

// Pulses the display's brightness correction.
class CGameScreenBrightnessPulse : public CGameScreenValuePulse {
public:
    // The object, registered and in the area's back list, or null when it
    // did not start (no area, a full registry).
    static CGameScreenBrightnessPulse* Create(CGameArea* area, uint8_t nMode, int32_t nCount, uint8_t startValue,
                                              uint8_t low, uint8_t high, int8_t nStep,
                                              const CResourceName& soundName, uint8_t frequency, uint8_t volume,
                                              uint32_t nEndTime, int32_t nStored);

private:
    CGameScreenBrightnessPulse(CGameArea* area, uint8_t nMode, int32_t nCount, uint8_t startValue, uint8_t low,
                               uint8_t high, int8_t nStep, const CResourceName& soundName, uint8_t frequency,
                               uint8_t volume, uint32_t nEndTime, int32_t nStored);
    BYTE& Driven(CDisplayMode& displayMode) override;
};

// Pulses the display's gamma correction.
class CGameScreenPulse : public CGameScreenValuePulse {
public:
    // As CGameScreenBrightnessPulse::Create.
    static CGameScreenPulse* Create(CGameArea* area, uint8_t nMode, int32_t nCount, uint8_t startValue, uint8_t low,
                                    uint8_t high, int8_t nStep, const CResourceName& soundName, uint8_t frequency,
                                    uint8_t volume, uint32_t nEndTime, int32_t nStored);

private:
    CGameScreenPulse(CGameArea* area, uint8_t nMode, int32_t nCount, uint8_t startValue, uint8_t low, uint8_t high,
                     int8_t nStep, const CResourceName& soundName, uint8_t frequency, uint8_t volume,
                     uint32_t nEndTime, int32_t nStored);
    BYTE& Driven(CDisplayMode& displayMode) override;
};

// Shakes the area view: on alternate drawn frames it moves the view to a
// random offset of up to its magnitude and back. Without an end time the
// magnitude falls by one each offset-or-return frame and the shake ends at
// 0; with one it shakes until the game time reaches it. The view stops
// following its creature while the shake lasts. Render runs on the main
// thread inside the area's draw and only marks the shake finished; the
// update on the game tick then removes it.
class CGameScreenShake : public CGameObject {
public:
    // Offset on the frames where it is 1, back to rest where it is 0; shared
    // by every shake and flipped by each at every frame it draws. Starts at
    // 1 and is never reset.
    static uint8_t shakeToggle;

    // The object, registered and in the area's back list, or null when it
    // did not start (no area, a full registry: the view follows its
    // creature again then). The arguments are the constructor's: area, a
    // stored value (0), magnitude, the point, height, sound (empty none),
    // its frequency and volume, end time (0 none).
    static CGameScreenShake* Create(CGameArea* area, int32_t nStored, int32_t nMagnitude, int32_t x, int32_t y,
                                    int32_t height, const CResourceName& soundName, uint8_t frequency,
                                    uint8_t volume, uint32_t nEndTime);

    // Removes a finished shake.
    void Update() override;                                                        // 3
    // Gives the view back to the creature it followed, leaves the area,
    // unregisters and deletes itself.
    void RemoveFromArea() override;                                                // 17
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;    // 18

    CVantorix* viewport = nullptr;
    int32_t storedValue = 0;                 // read by nothing
    int32_t magnitude = 0;                   // largest offset in pixels
    int32_t restX = 0;                       // the view's position when made
    int32_t restY = 0;
    CSoundObject sound;
    uint32_t endTime = 0;                    // 0: ends when the magnitude has run down
    int32_t savedFollowId = -1;              // the creature the view followed
    int32_t finished = 0;                    // set by Render; the next update removes it

private:
    CGameScreenShake(CGameArea* area, int32_t nStored, int32_t nMagnitude, int32_t x, int32_t y, int32_t height,
                     const CResourceName& soundName, uint8_t frequency, uint8_t volume, uint32_t nEndTime);
    bool m_started = false;
};

// A flash of one colour over the whole view of the visible area, shown on
// exactly one drawn frame: Render fills the view, the next update removes
// it.
class CGameScreenFlash : public CGameObject {
public:
    // The object, registered and in the visible area's list, or null when it
    // did not start (no visible area, a full registry). The arguments are the
    // constructor's: red, green, blue, the list to enter, sound (empty none),
    // its frequency and volume.
    static CGameScreenFlash* Create(uint8_t red, uint8_t green, uint8_t blue, uint8_t listType,
                                    const CResourceName& soundName, uint8_t frequency, uint8_t volume);

    void Update() override;                                                        // 3
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;    // 18

    uint8_t drawn = 0;
    CSoundObject sound;
    DWORD fillColour = 0;                    // the colour in the display's pixel format
    RECT* viewRect = nullptr;                // the visible area's view on the screen

private:
    CGameScreenFlash(uint8_t red, uint8_t green, uint8_t blue, uint8_t listType, const CResourceName& soundName,
                     uint8_t frequency, uint8_t volume);
    bool m_started = false;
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
// from its position: an aura, a shell, an orbiting spark or a glow that
// shows a state of the creature. Never registered nor in an area's object
// list: the creature steps it (UpdateAttached) on the game tick, draws it
// (RenderAttached) inside its own draw, saves it and deletes it once it is
// finished.
class CSpellVisualCellOffset : public CSpellVisualCell {
public:
    // The creature state the visual shows; 255 watches nothing.
    static constexpr uint8_t NO_KIND = 255;
    // The kinds that act beyond watching a state.
    static constexpr uint8_t KIND_SHROUD = 5;
    static constexpr uint8_t KIND_EFFECT_AURA = 8;
    static constexpr uint8_t KIND_ORBIT = 10;
    static constexpr uint8_t KIND_DAMAGE_AURA = 13;
    // A creature shows at most this many attached visuals at once.
    static constexpr uint8_t MAX_VISIBLE = 5;
    // Updates between two pulses of an aura, the pulse itself not counted.
    static constexpr uint16_t PULSE_INTERVAL = 51;
    // The orbit's angle before the first orbiting update of the program.
    static constexpr int32_t ORBIT_NOT_STARTED = -1;

    // (cell, draw flags, blend value, play mode, kind, two layers).
    CSpellVisualCellOffset(const CResourceName& cell, uint32_t drawFlags, int32_t blendValue, int32_t nPlayMode,
                           uint8_t nKind, int32_t nTwoLayers);

    // One tick of the visual on its creature: fading, the start delay, the
    // watched state, the orbit, the auras, the animation and the end time.
    // A creature without an area leaves it as it is.
    void UpdateAttached(CGameSprite* pCreature);
    // Draws the visual in the area's view at the position the creature gave
    // it. Layer 1 is the pass behind the creature, 0 the one in front; a
    // two-layer visual shows the second sequence of its phase behind.
    void RenderAttached(CGameArea* pArea, CDisplayMode* pMode, int32_t nSurface, int32_t nLayer);
    // Fades out when it has a fade step, else finishes at once.
    void End();

    // The angle (degrees, 0..359) of every orbiting visual: one value that
    // each orbiting update advances.
    static int32_t orbitAngle;

    int32_t offsetX = 0;                     // from the creature's position
    int32_t offsetY = 0;
    int32_t finished = 0;                    // done: the creature deletes it
    uint8_t kind = NO_KIND;
    int32_t twoLayers = 0;                   // two sequences per phase: front and back layer
    uint16_t pulseCountdown = 0;             // updates to the next aura pulse
    int32_t effectsLoaded = 0;               // the effect aura has built what it carries

private:
    // The state the kind watches has ended.
    bool StateEnded(const CGameSprite& creature) const;
    void Orbit();
    void PulseEffectAura(CGameSprite& creature);
    void PulseDamageAura(CGameSprite& creature);
    // The frame step; true when the visual has ended or must not go on to
    // the end-time test.
    bool Animate(CGameSprite& creature);
};

// The kind of an attached visual; a visual without an offset has none
// (NO_KIND).
uint8_t GetAttachedKind(CSpellVisualCell* pVisual);
// Asks an attached visual to end: one with a fade step starts fading, any
// other ends on its next step (one without an offset is hidden at once).
void EndAttachedVisual(CSpellVisualCell* pVisual);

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
// An unseen area burst that stands at its target point from the moment it is
// fired and bursts there, with an optional companion: a spell visual of a
// second cell placed at the same point, which plays the burst's fire sound
// and, with a burst delay, shows only once that delay has passed.
class CSpellVisualDualCell : public CSpellVisualLargeCellGroup {
public:
    // (second cell, empty for none; draw flags; blend value; the list type
    // the companion is placed in, kept in the sparkle colour).
    CSpellVisualDualCell(const CResourceName& secondCell, uint32_t drawFlags, int32_t blendValue, uint8_t listType);
    // Deletes a companion it has not placed yet.
    ~CSpellVisualDualCell() override;

    // The burst itself is never drawn.
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;    // 18
    // The group's launch, then it stands at (x, y) at once and places its
    // companion there. False once it has deleted itself.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    // Owned until placed; null once placed (its area owns it then) or when
    // there is none.
    CSpellVisualCell* companion = nullptr;
};

// A spell visual that flies from its source to a living creature or a point,
// or arrives at once; on arrival it may leave a second cell behind, plays
// its fire sound, and then rolls to hit its creature and delivers, or sends
// an instant child carrying copies of its effects to every living object its
// include selector accepts within its radius of the point.
class CSpellVisualAreaMissile : public CSpellVisualCell {
public:
    static constexpr int16_t PIXELS_PER_RADIUS_UNIT = 72;

    // (cell, empty for the placeholder; second cell, empty for none; at
    // once; radius in units of PIXELS_PER_RADIUS_UNIT; draw flags; blend).
    CSpellVisualAreaMissile(const CResourceName& cell, const CResourceName& secondCell, int32_t nAtOnce,
                            int16_t radiusUnits, int32_t drawFlags, int32_t blendValue);

    // False once it has deleted itself: always for one that arrives at
    // once, and for a launch that cannot be made.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35
    // Strikes, then ends: deleted outright when it arrived at once (it was
    // never placed), else removed (with its fade when it has one).
    void OnArrival() override;                                                     // 36

    int32_t atOnce = 0;                      // no flight: arrives where it is fired
    int16_t radius = 0;                      // area pixels of the point strike
    CResourceName secondCellName;            // left at the arrival point; empty none
};
// (end of burst visuals)

// ---- Drifting visual ----------------------------------------------------------------
// One cell animation gliding across the view at a set velocity, drawn with
// its after-images, showing a random sequence of its cell. When it leaves
// the view it picks a new random sequence and either comes back in at a
// random place on the opposite side or stops and hides at the edge. Its
// maker places it, sets its velocity and ends it; its frame never advances
// and it never ends by itself.
class CSpellVisualDrift : public CSpellVisualCellPulse {
public:
    // (cell, random extra distance outside the view for re-entering across x
    // and across y (0 none), the most images drawn).
    CSpellVisualDrift(const CResourceName& cell, int32_t rangeX, int32_t rangeY, uint8_t nMaxImages);

    // Moves, counts its after-images and handles the view's edges; nothing
    // of the base updates runs.
    void Update() override;                                                        // 3

    // Places it with its frame inside the area (no sound). False once it has
    // deleted itself.
    bool Place(CGameArea* area, int32_t x, int32_t y, int32_t height, uint8_t listType);
    // A random sequence of the cell; the frame size and edge margins are
    // read again when forced or when the sequence changed.
    void PickSequence(int32_t force);

    int32_t reentryRangeX = 0;
    int32_t reentryRangeY = 0;
    int32_t velX = 0;                        // pixels per update
    int32_t velY = 0;
    int32_t reenter = 1;                     // 0: stop and hide at the edge
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    int32_t halfWidth = 0;                   // the edge margins
    int32_t halfHeight = 0;
};
// (end of drifting visual)

// ---- Ripple wave --------------------------------------------------------------------
#include "creature/CGameExplosionRing.h"
#include "creature/CGameMovingAnimation.h"

// A ring of ripples spreading over the ground from a point: its fronts run
// outward like an explosion ring's and bounce off impassable ground, and
// each leaves one ripple behind, in the first update that finds its grid
// cell free of other fronts. It ends once every front has left its ripple or
// stopped, or when its steps run out. It draws nothing itself.
class CSpellVisualRippleWave : public CGameExplosionRing {
public:
    // A registered wave standing in the area at the point, or null when it
    // could not be built or registered (then nothing of it is left).
    static CSpellVisualRippleWave* Create(uint8_t kind, const uint8_t* colours, CGameArea* area, const POINT& point,
                                          int16_t radius, uint8_t speed, uint8_t bounceMode);

    void Update() override;                                                        // 3
    void Render(CGameArea* /*area*/, CDisplayMode* /*mode*/, int32_t /*surface*/) override {} // 18

protected:
    CSpellVisualRippleWave() = default;
};

// One ripple of a wave: frame 0 of the "RIPPLE" cell drawn as a lit glow on
// the ground, drifting on along its front's course until its steps run out.
class CSpellVisualRipple : public CGameMovingAnimation {
public:
    // A registered ripple at the fixed-point position (10 fraction bits), or
    // null when it could not be made or registered.
    static CSpellVisualRipple* Create(uint16_t animationId, const uint8_t* colours, CGameArea* area, int32_t x,
                                      int32_t y, int32_t velocityX, int32_t velocityY, uint8_t steps,
                                      uint8_t fadeThreshold, uint8_t bounceMode);

    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;    // 18

    CVantorix* m_pViewport = nullptr;
    CCellImage m_cell;
    int32_t m_glowHalfWidth = 30;           // the least size drawn
    int32_t m_glowHalfHeight = 22;
    uint8_t m_wallMode = 1;
    uint16_t m_glowLevel = 255;

protected:
    CSpellVisualRipple() = default;
};
// (end of ripple wave)

// ---- Wandering visual ---------------------------------------------------------------
// An ambient visual of three areas of one story location: it places itself
// in whichever of them is loaded and then, again and again, rests out of
// sight, shows itself with its sound and flies across the player's view to a
// point far outside it. It stays hidden while play is interrupted, never
// ends by itself and never keeps the game from being saved.
class CSpellVisualWanderer : public CSpellVisualLargeCellGroup {
public:
    // The areas it places itself in, in the order looked for, ending with
    // the empty name.
    static const char* const AREA_NAMES[4];

    // (cell, sound (empty none)). Places itself in the first of the areas
    // that is loaded; when none is, it stays unplaced and its maker keeps it.
    CSpellVisualWanderer(const CResourceName& cell, const CResourceName& sound);

    // Never keeps the game from being saved.
    BOOL CanSaveGame(DWORD& strRef) override;                                      // 9
    void Update() override;                                                        // 3
    // Registers it (hidden, resting) at a random point of the area, aimed at
    // another; the other values are not used. An area narrower or lower than
    // 200 pixels leaves it unplaced. False once it has deleted itself.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35
    // Hides it, rests it and aims it at a point far outside the view.
    void OnArrival() override;                                                     // 36

    // The step toward a point at the current speed, and the facing.
    void AimAt(const POINT& destination);

    CSoundObject secondSound;                // kept with the visual, not played
    int32_t restCountdown = 900;             // updates to rest, hidden, before the next flight
    CVantorix* viewport = nullptr;           // the view it flies across
};
// (end of wandering visual)
