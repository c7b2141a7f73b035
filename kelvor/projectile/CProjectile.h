// projectile/: projectiles and particles, and the spell-visual mode they draw
// in.
//
// Projectiles: the base of everything the projectile factory builds, and the
// cell-animation projectile that is seen in flight. A projectile carries
// effects from a source object to a target object and hands them over on
// arrival, then leaves its area, unregisters and deletes itself. Made,
// updated and ended on the game-tick thread (registry thread 0); Render runs
// inside the area's draw. No lock of its own.
#pragma once

#include <cstdint>

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include "resource/DkDataTypes.h"
#include "sound/DkSound.h"
#include "video/DkVidBitmap.h"
#include "video/DkVidPal.h"

#include "script/CAIObjectType.h"
#include "effect/CGameEffect.h"
#include "object/CGameObject.h"

class CCellImage;
class CDisplayMode;
class CGameArea;
class CGameSprite;
class CSpell;

class CProjectile : public CGameObject {
public:
    static constexpr uint16_t TYPE_COUNT = 289;           // projectile types 1..289
    static constexpr int TERRAIN_TABLE_SIZE = 16;
    // Fraction bits of the flight's fixed point.
    static constexpr int32_t FIXED_SHIFT = 10;

    // The include selector matches anything; the exclude selector only an
    // object whose own selector has every byte field 255.
    static const CAIObjectType allZeroSelector;
    static const CAIObjectType all255Selector;

    CProjectile();
    ~CProjectile() override;                                                       // 0

    void Update() override {}                                                      // 3

    virtual void ClearEffects();                                                   // 25
    virtual int16_t GetSpeed() { return m_speed; }                                 // 26
    // Slot 27 shares the game object's slot 5.
    int32_t GetTargetId() override { return m_targetId; }                          // 27
    virtual void SetSpeed(int16_t speed) { m_speed = speed; }                      // 28
    virtual void SetTargetId(int32_t targetId) { m_targetId = targetId; }          // 29
    virtual void SetSparkleTrail(int32_t flag) { m_sparkleTrailFlag = flag; }      // 30
    virtual void SetSparkleColour(int16_t colour) { m_sparkleColour = colour; }    // 31
    // Stores the drift and its decay; the drifting flag is 1 unless both
    // drift values are 0.
    virtual void SetDrift(const POINT& drift, uint16_t decay);                     // 32
    // Appends a copy of every effect of the list.
    virtual void AddEffects(CEffectList& effects);                                 // 33
    // Appends the effect itself; the projectile owns it from then on.
    virtual void AddEffect(CGameEffect* effect);                                   // 34
    // Launches the projectile; the caller gives it up. True while the object
    // still exists after the call, false once it has deleted itself (the
    // caller must not touch it then). The base does nothing and answers
    // true: it neither flies nor registers, so it stays its creator's.
    virtual bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                      int32_t height, int16_t extra);                              // 35
    // End of a successful flight: parent notified, arrival sound, delivery,
    // out of the area, unregistered, deleted. A parent whose id names nothing
    // any more is skipped; one that cannot be taken otherwise stops it for
    // this call.
    virtual void OnArrival();                                                      // 36
    // Tells the parent (when there is one) that this projectile arrived.
    // False while the parent is held elsewhere: ask again later. A parent
    // whose id no longer names anything is skipped, since it never comes
    // back.
    bool NotifyParent();
    // Ends the flight without delivering: out of the area, unregistered,
    // deleted.
    virtual void RemoveAndDelete();                                                // 37
    // Hands the effects to the target or deletes them; the registry result.
    virtual BYTE DeliverEffects();                                                 // 38
    // One of 16 facings from the position toward the point.
    virtual int16_t GetDirection(int32_t x, int32_t y);                            // 39
    virtual void PlaySound(CResourceName name, int32_t looping, int32_t fireAndForget); // 40
    virtual void OnChildArrived() {}                                               // 41
    virtual void SetParentId(int32_t parentId) { m_parentId = parentId; }          // 42
    virtual void SetLaunchFromHeight(uint8_t flag) { m_launchFromHeightFlag = flag; } // 43
    virtual uint16_t GetProjectileIndex() { return m_projectileIndex; }            // 44
    virtual void SetFireSound(const CResourceName& name) { m_fireSound = name; }   // 45
    virtual void SetArrivalSound(const CResourceName& name) { m_arrivalSound = name; } // 46
    virtual int32_t GetLaunchHeight(CGameObject* source);                          // 47
    virtual void SetIncludeSelector(const CAIObjectType& selector) { m_includeSelector = selector; } // 48
    virtual CAIObjectType& GetIncludeSelector() { return m_includeSelector; }      // 49
    virtual void SetExcludeSelector(const CAIObjectType& selector) { m_excludeSelector = selector; } // 50
    virtual CAIObjectType& GetExcludeSelector() { return m_excludeSelector; }      // 51
    virtual void SetMatchUntyped(int32_t flag) { m_matchUntypedFlag = flag; }      // 52
    virtual int32_t GetMatchUntyped() { return m_matchUntypedFlag; }               // 53
    virtual int32_t GetMirrorFarDirections() { return m_mirrorFlag; }             // 54
    virtual int32_t GetExtraFlag() { return m_extraFlag; }                         // 55
    virtual void SetMirrorFarDirections(int32_t flag) { m_mirrorFlag = flag; }     // 56
    virtual void SetExtraFlag(int32_t flag) { m_extraFlag = flag; }                // 57
    // Appends a copy of each effect whose target byte t has bit (t mod 32)
    // set in the mask.
    virtual void AddEffectsByTargetMask(CEffectList& effects, int32_t mask);      // 58

    // The launch or aim point of any object (with the edge flag, a creature's
    // point moves to the edge of its animation); the registry result.
    static BYTE GetObjectPosition(int32_t objectId, POINT* point, uint8_t edge);
    // The attack roll: 1 hit, 0 miss. A target that is no creature is
    // missed and the critical flag left alone.
    static int32_t RollToHit(CGameObject* source, CGameSprite* target, int32_t* critical, int32_t bonus,
                             int8_t attackValue);
    static int32_t RollToHitById(int32_t sourceId, int32_t targetId, int32_t* critical, int32_t bonus,
                                 int8_t attackValue);
    // An area point in the flight's fixed point: x x 1024 and (y x 4/3) x
    // 1024, the division toward zero; and back (arithmetic shifts).
    static POINT ToFixedPoint(const POINT& point)
    {
        return {static_cast<LONG>(int64_t{point.x} << FIXED_SHIFT),
                static_cast<LONG>((int64_t{point.y} << FIXED_SHIFT) * 4 / 3)};
    }
    static POINT ToAreaPoint(const POINT& fixed)
    {
        return {static_cast<LONG>(fixed.x >> FIXED_SHIFT), static_cast<LONG>((int64_t{fixed.y} * 3 / 4) >> FIXED_SHIFT)};
    }
    // The factory: the configured projectile of a type 1..289, owned by the
    // caller until it fires it.
    static CProjectile* CreateProjectile(uint16_t type, CGameObject* source, int16_t value, CSpell* spell);

    uint16_t m_projectileIndex = 0;      // the projectile type minus 1
    int16_t m_speed = 0;                 // pixels per tick of the flying classes
    int32_t m_sourceId = -1;
    int32_t m_targetId = -1;             // -1 for none
    int32_t m_parentId = -1;             // notified by OnArrival
    CEffectList m_effectList{10};        // the carried effects, owned
    // Set by the caster: 1 tells the projectile to apply the effects it
    // carries to its target.
    int32_t m_applyEffectsFlag = 0;
    int16_t m_sparkleColour = 0;         // colour of the sparkle trail; some visuals keep a radius here
    // Flight in a ground plane whose y is the area y x 4/3, 10 fraction bits.
    POINT m_fixedPosition = {0, 0};
    POINT m_step = {0, 0};
    POINT m_drift = {0, 0};              // added to every step, shrinking by the drift decay
    int32_t m_driftingFlag = 0;
    POINT m_destination = {0, 0};        // area pixels
    // The standard projectile table: terrain codes 0, 10 and 13 block, the
    // others cost 5.
    uint8_t m_terrainTable[TERRAIN_TABLE_SIZE] = {255, 5, 5, 5, 5, 5, 5, 5, 5, 5, 255, 5, 5, 255, 5, 5};
    uint16_t m_driftDecay = 0;
    int32_t m_sparkleTrailFlag = 0;
    uint32_t m_drawFlags = 0;            // handed to the cell renderer
    CGameArea* m_area = nullptr;         // the area flown in (set by Fire); owns the sound
    CSoundObject m_sound;
    CResourceName m_fireSound;
    int32_t m_fireSoundLooping = 0;
    CResourceName m_arrivalSound;
    int32_t m_arrivalSoundLooping = 0;
    uint8_t m_launchFromHeightFlag = 0;
    int16_t m_launchHeight = 0;          // height to lose on the way to the target's middle
    int16_t m_remainingHeight = 0;       // the part of it still to lose
    int32_t m_startDistanceSquared = 0;  // 0: a flying projectile arrives at once
    int32_t m_coneExtents[2] = {};
    uint8_t m_lightningMark = 0;
    CAIObjectType m_includeSelector{allZeroSelector};
    CAIObjectType m_excludeSelector{all255Selector};
    // Lets a target whose selector is still the game object's default match.
    int32_t m_matchUntypedFlag = 0;
    int32_t m_sendHitTriggersFlag = 1;   // delivery first tells the target who hit it
    int32_t m_mirrorFlag = 0;            // cell projectiles mirror the directions above 8
    int32_t m_extraFlag = 0;             // stored only
};

// The projectile seen in flight: a cell animation flying in a straight or
// homing line, sinking from its launch height to the target's middle.
class CProjectileCell : public CProjectile {
public:
    // Colour ranges 0..6 of the range palette (12 entries each from entry 4).
    static constexpr int16_t RANGE_COUNT = 7;

    // Builds the main cell of the resource name; speed 10, draw flags
    // 0x20000, the standard terrain table.
    explicit CProjectileCell(const CResourceName& cell);
    ~CProjectileCell() override;

    void Update() override;                                                        // 3
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;    // 18
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    // Points the main cell's holder at a cell-animation resource.
    virtual void SetCellResource(const CResourceName& name);                       // 59
    // The image's sequence from the facing (main cell when null).
    virtual void UpdateCellSequence(CCellImage* image);                            // 60
    virtual void GetCellFrameRect(RECT* frame, POINT* centre, CCellImage* image);  // 61
    // One flight step toward an area point.
    virtual void MoveTowards(int32_t x, int32_t y);                                // 62
    virtual void ReplaceCell(const CResourceName& name);                           // 63
    virtual void SetDirectionCount(int16_t count) { m_directionCount = count; }    // 64
    virtual void SetVisible(int32_t visible) { m_visible = visible; }              // 65
    // Colour range `range` from row `colour` of the colour-gradient image.
    virtual void SetCellColour(int16_t range, int16_t colour);                     // 66
    virtual void SetLitByArea(int32_t flag) { m_litByArea = flag; }                // 67
    virtual void SetGlowBitmap(const CString& name);                               // 68
    virtual void SetFacing(int16_t facing) { m_facing = facing; }                  // 69
    virtual void SetBlendValue(int32_t value) { m_blendValue = value; }            // 70
    virtual int32_t GetBlendValue() { return m_blendValue; }                       // 71
    // 0 while the source creature is still in its release sequence.
    virtual int32_t IsSourceReleased();                                            // 72
    virtual uint32_t GetDrawFlags() { return m_drawFlags; }                        // 73

    void SetGroundGlow(int32_t flag) { m_groundGlow = flag; }

    CCellImage* m_pMainCell = nullptr;      // owned; drawn in flight
    CCellImage* m_pSecondCell = nullptr;    // owned; drawn on the ground under the main cell
    CColorPalette m_rangePalette{1};        // colour ranges of the main cell
    int32_t m_litByArea = 0;                // tinted with the area light colour
    int32_t m_heightMapOffset = 0;          // the drawn row follows the area's height map
    int32_t m_groundGlow = 0;               // a translucent glow on the ground under the cell
    int32_t m_glowHalfWidth = 0;
    int32_t m_glowHalfHeight = 0;
    uint8_t m_glowLevel = 0;                // drawn as the grey (level, level, level)
    int32_t m_secondCellFlag = 0;
    int16_t m_directionCount = 1;           // 1, 8 or 16
    int16_t m_shownFacing = 0;              // the facing the sequence was last set for
    int16_t m_facing = 0;                   // 0..15, as GetDirection numbers them
    int32_t m_visible = 1;
    CBitmapImage m_glowBitmap;              // its palette replaces the cell's while drawing
    uint8_t m_useGlowBitmap = 0;
    int32_t m_blendValue = 0;               // with draw flag 2 the translucency level
    // The gradient row each colour range was last given (-1: none).
    int16_t m_rangeColours[RANGE_COUNT] = {-1, -1, -1, -1, -1, -1, -1};
};

// The cell animations shown at one spot: none of them flies. Each hands its
// effects over as it is fired, plays its animation in its area and removes
// itself when the animation is done. They draw their cells themselves; of
// the cell projectile they use the main cell, the range palette and the
// palette bitmap.

// A spell hit on a creature: a cell recoloured by a palette bitmap when one
// is named.
class CProjectileBurst : public CProjectileCell {
public:
    CProjectileBurst(const CResourceName& cell, const CResourceName& sound, const CResourceName& bitmap,
                     uint32_t drawFlags, int32_t blendValue);

    void Update() override;                                                        // 3
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;    // 18
    // Placed on the target's point, or at (x, y) for target -1.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    CResourceName m_cell;
    CResourceName m_bitmap;                 // the palette bitmap; empty keeps the cell's colours
};

// The burst placed at the aimed point rather than on a target.
class CProjectileBurstAimed : public CProjectileBurst {
public:
    using CProjectileBurst::CProjectileBurst;

    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35
};

// A pillar of cell sequences on its target that lasts a number of ticks.
class CProjectileStrike : public CProjectileCell {
public:
    static constexpr uint8_t NO_COLOUR = 255;

    // A colour other than NO_COLOUR becomes colour range 0.
    CProjectileStrike(const CResourceName& cell, const CResourceName& sound, uint8_t colour, int32_t blendFlag,
                      int32_t randomFrameFlag, uint16_t life);

    void Update() override;                                                        // 3
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;    // 18
    // Reports its arrival to the parent as it is fired.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    CResourceName m_cell;
    int32_t m_blendFlag = 0;                // nonzero draws translucent
    int32_t m_randomFrameFlag = 0;
    uint16_t m_life = 0;                    // ticks left
    // The parent could not be held when the strike was fired: it is told
    // on a later tick.
    uint8_t m_reportPending = 0;
};

// The opening, holding and closing door of a base cell and the cell of the
// base name followed by "2".
class CProjectileDimensionDoor : public CProjectileCell {
public:
    CProjectileDimensionDoor(const CResourceName& baseName, const CResourceName& sound, const CResourceName& bitmap,
                             uint32_t drawFlags, int32_t blendValue);

    void Update() override;                                                        // 3
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;    // 18
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    CResourceName m_baseName;
    CResourceName m_cell;                   // the base name with "2"
    CResourceName m_bitmap;
    uint8_t m_stage = 0;                    // 0..5
};

// The glow of a spell school around a casting creature, shown for its
// duration in ticks after its start delay. It launches from the height of
// its creature.
class CProjectileCastingGlow : public CProjectileCell {
public:
    CProjectileCastingGlow(const CResourceName& cell, const CResourceName& sound, const CResourceName& bitmap,
                           uint32_t drawFlags, uint8_t duration, int32_t blendValue, uint8_t startDelay);

    void Update() override;                                                        // 3
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;    // 18
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    CResourceName m_cell;
    CResourceName m_bitmap;
    uint8_t m_duration = 0;                 // the lifetime it was given, in ticks
    uint8_t m_loopCounter = 0;
    uint8_t m_startDelay = 0;
};

// An explosion of the cell "SPBOOM" that plays once where it is placed; it
// never flies and never delivers what it carries.
class CProjectileBoom : public CProjectileCell {
public:
    static constexpr int16_t DEFAULT_COLOUR = 67;

    CProjectileBoom();

    // Plays the cell once and leaves; it never delivers.
    void Update() override;                                                        // 3
    // Registers it and adds it to the area at (x, y); it deletes itself when
    // there is no area or the registry refuses it.
    virtual void PlaceAt(CGameArea* area, int32_t x, int32_t y);                   // 74
};

// ---- Cell missiles ------------------------------------------------------------------------
// Weapon and spell missiles that fly as plain cell projectiles; each
// constructor picks the cell, its colours, the draw options and the speed.

class CProjectileArrow : public CProjectileCell {
public:
    CProjectileArrow();
};

class CProjectileAxe : public CProjectileCell {
public:
    CProjectileAxe();
};

class CProjectileBolt : public CProjectileCell {
public:
    CProjectileBolt();
};

class CProjectileMagicStone : public CProjectileCell {
public:
    CProjectileMagicStone();
};

class CProjectileDagger : public CProjectileCell {
public:
    CProjectileDagger();
};

class CProjectileDart : public CProjectileCell {
public:
    CProjectileDart();
};

class CProjectileSpear : public CProjectileCell {
public:
    CProjectileSpear();
};

class CProjectileAcidBlob : public CProjectileCell {
public:
    CProjectileAcidBlob();
};

// Flies, arrives and delivers, but is never seen.
class CProjectileHiddenCell : public CProjectileCell {
public:
    CProjectileHiddenCell();
};

// A cell drawn with a translucent glow on the ground under it.
class CProjectileTranslucentCell : public CProjectileCell {
public:
    explicit CProjectileTranslucentCell(const CResourceName& cell);
};

class CProjectileMagicMissile : public CProjectileCell {
public:
    // Option 0 keeps the cell's colours, 1 recolours range 0; any other
    // option is a caller's error.
    explicit CProjectileMagicMissile(int16_t colourOption);
};

// An orb lifted by its height over a second image of itself on the ground.
class CProjectileChromaticOrb : public CProjectileCell {
public:
    CProjectileChromaticOrb();
};
// (end of cell missiles)

// ---- Area burst ---------------------------------------------------------------------------
// A cell projectile that flies to a point and turns into a stationary
// burst there: every burst delay it fires a child projectile (made by the
// factory, carrying copies of its effects) at every suitable object in its
// radius, and between bursts at objects that have newly come into it.
class CProjectileCellGroup : public CProjectileCell {
public:
    static constexpr uint16_t NO_CHILD_LIMIT = 0xFFFF;
    static constexpr uint8_t NO_AREA_VISUAL = 255;

    explicit CProjectileCellGroup(const CResourceName& cell);
    ~CProjectileCellGroup() override;

    void Update() override;                                                        // 3
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;    // 18
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35
    // Explodes where it is: nothing is delivered and it stays.
    void OnArrival() override;                                                     // 36

    virtual void SetChildType(int16_t type) { m_childType = static_cast<uint16_t>(type); } // 74
    virtual void SetBurstCount(int16_t count) { m_burstsLeft = count; }            // 75
    virtual void SetBurstDelay(int16_t delay) { m_burstDelay = delay; }            // 76
    // One burst; whether it went ahead.
    virtual bool Burst(bool newcomersOnly);                                        // 77
    // Called after a burst that fired; a subclass may install
    // FireColourBurst here.
    virtual void OnBurst() {}                                                      // 78
    virtual void SetTriggerRadius(int16_t radius) { m_triggerRadius = radius; }    // 79
    virtual void SetTriggerOnly(int32_t flag) { m_triggerOnly = flag; }            // 80
    virtual void SetExplosionCell(const CResourceName& name);                      // 81
    virtual void SetSecondExplosionCell(const CResourceName& name);                // 82
    virtual void SetAreaVisual(uint8_t kind)                                       // 83
    {
        m_areaVisualKind = kind;
        m_areaVisualOn = 1;
    }
    virtual void SetBurstRadius(int16_t radius) { m_burstRadius = radius; }        // 84

    void SetChildLimit(uint16_t limit) { m_childLimit = limit; }
    // Fires one coloured burst projectile, chosen by the sparkle colour, at
    // the target.
    void FireColourBurst();

    int16_t m_burstRadius = 256;
    int16_t m_triggerRadius = 256;
    uint16_t m_childType = 78;              // the children's projectile type minus 1
    int16_t m_burstsLeft = 1;
    int32_t m_exploded = 0;
    int16_t m_burstDelay = 100;
    int16_t m_countdown = 0;
    int32_t m_triggerOnly = 0;
    uint8_t m_areaVisualOn = 0;
    uint8_t m_areaVisualKind = NO_AREA_VISUAL;
    int32_t m_explosionCellFlag = 0;
    CCellImage* m_pExplosionCell = nullptr;        // owned
    int32_t m_secondExplosionCellFlag = 0;
    CCellImage* m_pSecondExplosionCell = nullptr;  // owned; drawn on the ground
    uint16_t m_objectsHandled = 0;
    uint16_t m_childLimit = NO_CHILD_LIMIT;
};
// (end of area burst)

// ---- Instant projectiles ------------------------------------------------------------------
// No image and no flight: firing it hands its effects to the target at
// once and deletes it.
class CProjectileInstant : public CProjectile {
public:
    // Arrives where it is fired: the target receives the effects at once,
    // no parent is told, and the projectile is gone before it returns
    // (it answers false).
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35
};

// A cell that starts as high above its target as the view is tall and sinks
// onto it by its speed each tick, following it.
class CProjectileDescending : public CProjectileCell {
public:
    explicit CProjectileDescending(const CResourceName& cell) : CProjectileCell(cell) {}

    void Update() override;                                                        // 3
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35
};

// An area burst that follows every burst that fired with one coloured burst
// at its target.
class CProjectileCellGroupBurst : public CProjectileCellGroup {
public:
    explicit CProjectileCellGroupBurst(const CResourceName& cell) : CProjectileCellGroup(cell) {}

    void OnBurst() override { FireColourBurst(); }                                 // 78
};
// (end of instant projectiles)

// ---- Smoke-trail missiles and burst traps -------------------------------------------
// Fire missiles that leave three smoke puffs behind them every tick in
// flight, and the trap that lies unseen until somebody comes near, then
// bursts once and throws fragments.

// Flies to a point leaving smoke, then bursts with a fire cloud every burst
// delay ticks.
class CProjectileFireball : public CProjectileCellGroup {
public:
    static constexpr int32_t PUFF_COLOUR_COUNT = 7;
    static constexpr uint8_t DEFAULT_PUFF_COLOUR = 65;

    CProjectileFireball();

    void Update() override;                                                        // 3
    void OnBurst() override;                                                       // 78

    uint8_t m_puffColours[PUFF_COLOUR_COUNT] = {65, 65, 65, 65, 65, 65, 65};
    uint8_t m_puffCounter = 0;
};

// The fireball's flight and bursts, homing on its target while it flies; a
// target that is gone or in another area ends it without a burst.
class CProjectileFlameArrowBurst : public CProjectileCellGroup {
public:
    CProjectileFlameArrowBurst();

    void Update() override;                                                        // 3
    void OnBurst() override;                                                       // 78

    uint8_t m_puffColours[CProjectileFireball::PUFF_COLOUR_COUNT] = {65, 65, 65, 65, 65, 65, 65};
    uint8_t m_puffCounter = 0;
};

// A single fire missile that leaves smoke.
class CProjectileFlameArrow : public CProjectileCell {
public:
    CProjectileFlameArrow();

    void Update() override;                                                        // 3

    uint8_t m_puffColours[CProjectileFireball::PUFF_COLOUR_COUNT] = {65, 65, 65, 65, 65, 65, 65};
    uint8_t m_puffCounter = 0;
};

// A trap: flies as a burst, lies unseen where it lands until somebody is
// within its trigger radius, then bursts once, plays its burst sound, throws
// 10 to 25 fragments of its fragment animation and is gone. The explosion
// cell's first frame is drawn on the ground under the flying cell.
class CProjectileCellGroupDebris : public CProjectileCellGroup {
public:
    CProjectileCellGroupDebris(const CResourceName& flightCell, const CResourceName& explosionCell,
                               int16_t fragmentAnimation);

    void Update() override;                                                        // 3
    void OnBurst() override;                                                       // 78

    uint16_t m_fragmentAnimation = 0;
    CResourceName m_burstSound;
};
// (end of smoke-trail missiles)

// ---- Lightning ----------------------------------------------------------------------
// A cell missile that, as it hands its effects over, starts a chain going on
// in its direction from where it struck, carrying copies of its effects.
class CProjectileLightning : public CProjectileCell {
public:
    CProjectileLightning();

    BYTE DeliverEffects() override;                                                // 38
};

// Flies straight for 60 ticks, rebounding off impassable cells, and hands
// copies of its effects to every scriptable object it passes over on even
// ticks from its second even tick on. It ends when its life runs out or it
// leaves the area's rectangle. Only the bolt makes it, and gives it the
// bolt's projectile index.
class CProjectileLightningChain : public CProjectileCell {
public:
    static constexpr int32_t LIFE = 60;

    CProjectileLightningChain();

    void Update() override;                                                        // 3
    // Goes on from the from object's position toward (x, y); a zero distance
    // aims from the source's point instead.
    bool Fire(CGameArea* area, int32_t fromId, int32_t sourceId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    int32_t m_life = LIFE;                  // ticks left
};
// (end of lightning)

// ---- Beam, colour spray and burning hands -------------------------------------------
// Cell projectiles that stay at their caster for a number of ticks, turning
// it toward the target, and deliver at once when fired.

// A row of cells from the caster's edge to the target, re-aimed every tick.
class CProjectileBeam : public CProjectileCell {
public:
    static constexpr uint8_t LIFE = 30;
    static constexpr uint8_t MAX_SEGMENTS = 255;

    CProjectileBeam();

    void Update() override;                                                        // 3
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;    // 18
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    uint8_t m_ticksLeft = LIFE;
    uint8_t m_segmentCount = 0;
    int32_t m_heightDifference = 0;         // the target's height less the beam's
};

// A spray at the caster that, fired, also hits every scriptable object in a
// triangle in front of it.
class CProjectileColourSpray : public CProjectileCell {
public:
    static constexpr int16_t LIFE = 55;

    CProjectileColourSpray();

    void Update() override;                                                        // 3
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    int16_t m_ticksLeft = LIFE;
};

// Flames at the caster that hit only the target; they keep showing when the
// target is gone.
class CProjectileBurningHands : public CProjectileCell {
public:
    static constexpr int16_t LIFE = 30;

    CProjectileBurningHands();

    void Update() override;                                                        // 3
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    int16_t m_ticksLeft = LIFE;
};
// (end of beam and spray)

// ---- Missile fan, sparkle trail and cones -------------------------------------------
// Makes its children when built and, fired, launches them all at its target
// in a symmetric fan; it never enters an area and is gone after Fire
// (Fire answers false). Children not yet fired are its own.
class CProjectileFan : public CProjectileCell {
public:
    // Colour option 0 keeps the cell's colours, 1 recolours range 0; any
    // other option is a caller's error.
    CProjectileFan(int16_t childType, const CResourceName& cell, int16_t count, int16_t colourOption);
    ~CProjectileFan() override;

    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    int16_t m_count = 0;
    CPtrList m_children{10};                // CProjectile*, owned until fired
    uint16_t m_childType = 0;               // the children's projectile type minus 1
};

// The fan of magic missiles.
class CProjectileFanMagmiss : public CProjectileFan {
public:
    CProjectileFanMagmiss(int16_t count, int16_t colourOption);
};

// No image: homes on its target and drops a sparkle every tick.
class CProjectileSparkleTrail : public CProjectile {
public:
    explicit CProjectileSparkleTrail(int16_t sparkleColour);

    void Update() override;                                                        // 3
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35
};

// A stationary cell animation that plays until its life runs out.
class CProjectileConeCell : public CProjectileCell {
public:
    CProjectileConeCell(const CResourceName& cell, const CColorPalette& palette, int16_t facing, int16_t life);

    void Update() override;                                                        // 3
    // Registers it and adds it to the area; it deletes itself when the
    // registry refuses it.
    virtual void PlaceAt(CGameArea* area, const POINT& point, int32_t height);    // 74

    int16_t m_life = 0;
};

// The cone-shaped spell: fired, it hands copies of its effects to every
// object in a triangle opening from the caster toward the aimed point,
// delivers to its own target, leaves the cone animation at the caster and
// is gone, all within Fire (which answers false).
class CProjectileCone : public CProjectileCell {
public:
    explicit CProjectileCone(CGameObject* source);

    void Update() override;                                                        // 3
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35
    // Two cone cells in front of the point, then the same from each of them
    // while depth is at least 2.
    void Spread(const POINT& point, int16_t depth, int16_t facing);

    int16_t m_life = 0;
};
// (end of fan and cones)

// ---- Volleys ------------------------------------------------------------------------
// An unseen launcher standing at the aimed point: it fires children of one
// projectile type one after another, the first at its target, each later one
// at the nearest object matching its include selector around the previous
// target, each once the previous child has reported its arrival and the
// interval has run out. Every child carries copies of the volley's effects;
// the volley delivers nothing itself.
class CProjectileVolley : public CProjectileCell {
public:
    CProjectileVolley(uint16_t childTypeIndex, const CResourceName& cell, int16_t shots, int16_t interval,
                      int32_t keepSource, const CAIObjectType& includeSelector);
    // A child still pending dies with the volley.
    ~CProjectileVolley() override;

    void Update() override;                                                        // 3
    void Render(CGameArea* /*area*/, CDisplayMode* /*mode*/, int32_t /*surface*/) override {} // 18
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35
    void OnChildArrived() override { m_armed = 1; }                                // 41

    int16_t m_shotsLeft = 0;
    int16_t m_interval = 0;                 // updates to wait once a child has arrived
    int32_t m_keepSource = 0;               // 0: a later child starts from the previous target
    uint16_t m_childTypeIndex = 0;          // the children's projectile type minus 1
    CProjectile* m_pPendingChild = nullptr; // owned until fired; null when the type has no class
    int32_t m_armed = 0;                    // the last child fired has arrived
    int32_t m_childHeight = 0;              // handed to every child
    int16_t m_childExtra = 0;
    int32_t m_searchFlag = 0;               // the nearest-object search checks sight
    int16_t m_countdown = 0;

protected:
    // The look both kinds share.
    void SetUnseenLauncher();
    // The next child from the factory, carrying copies of the effects.
    CProjectile* MakeChild();
    // Tells the parent and leaves; false when the parent is busy, to be
    // tried again on the next update.
    bool End();
};

// Sky bolts called down every 300 updates on objects of the chosen side
// near the first target.
class CProjectileVolleySkybolt : public CProjectileVolley {
public:
    CProjectileVolleySkybolt(int16_t shots, int16_t unused);
};

// Magic missiles every 30 updates.
class CProjectileVolleyMagmiss : public CProjectileVolley {
public:
    CProjectileVolleyMagmiss(int16_t shots, int16_t unused);
};
// (end of volleys)
