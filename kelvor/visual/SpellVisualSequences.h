// visual/: the visual sequences of single spells. Each class is the
// projectile a spell sends, built with its picture's resource name.
//
// Least bodies until the sequences are built: the aimed-spell classes keep
// what they were built with, and firing one records the launch (for the
// tests to read) before it goes the way of any fired projectile. Made and
// fired on the game-tick thread.
#pragma once

#include "projectile/CProjectile.h"
#include "projectile/NewSpellEffects.h"

#include <vector>

// One launch of an aimed-spell projectile, as Fire received it.
struct CSpellVisualLaunch {
    CResourceName resource;
    int32_t first = 0;
    int32_t second = 0;
    CGameArea* area = nullptr;
    int32_t sourceId = -1;
    int32_t targetId = -1;
    POINT target = {0, 0};
    int32_t height = 0;
    int16_t extra = 0;
};

// The launches of the aimed-spell projectiles, oldest first (game tick).
std::vector<CSpellVisualLaunch>& SpellVisualLaunches();

// The ice-knife projectile ("S025PROJ").
class CSpellVisualIcekn : public CProjectileInstant {
public:
    explicit CSpellVisualIcekn(const CResourceName& resource);

    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    CResourceName m_resource;
};

// The force projectile, with two values of its flight ("S045FMSL" 16 and 1,
// "FRBLGREN" 1 and 0).
class CSpellVisualForce : public CProjectileInstant {
public:
    CSpellVisualForce(const CResourceName& resource, int32_t first, int32_t second);

    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    CResourceName m_resource;
    int32_t m_first = 0;
    int32_t m_second = 0;
};

// The raising visual ("SP62RDED"): one cell played once over the target,
// draw flags 0x40. Least body: a plain spell visual on its cell; firing it
// records the launch and places it as any spell visual.
class CSpellVisualBless : public CSpellVisualCell {
public:
    explicit CSpellVisualBless(const CResourceName& cell);

    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35
};

// The four checking instant projectiles (types 204, 263, 288 and 289).
// Least bodies until their checks are built: each arrives at once as the
// instant projectile does, handing its effects to the target, and is gone
// after Fire.
class CProjectileTaunt : public CProjectileInstant {
public:
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35
};

class CProjectileHitRollGeneral4 : public CProjectileInstant {
public:
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35
};

class CProjectileHitRoll : public CProjectileInstant {
public:
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35
};

class CProjectileMarkedTarget : public CProjectileInstant {
public:
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35
};

// ---- Homing missiles, volleys and the serpent ------------------------------------------------

// The homing missile: a large-cell missile that steers at its target creature
// every tick while a wobble swings it about its course, dropping a sparkle
// at each step. Fire answers false (and the missile is gone) when the target
// is no living creature or the launch fails otherwise.
class CSpellVisualMmiss : public CSpellVisualLargeCell {
public:
    // The wobble formulas (see MoveTowards): 3 and below kick the velocity,
    // 4 and above displace the missile from an undisplaced course.
    static constexpr int32_t FIRST_DISPLACING_PATTERN = 4;
    static constexpr int32_t START_AMPLITUDE = 45;

    // Draws the speed (30..50), the wobble pattern (4..7) and the wobble
    // phase (0..359), in that order.
    CSpellVisualMmiss(const CResourceName& cell, uint32_t drawFlags);

    // The x, y and height given are not used: the missile launches from its
    // source toward the target's position, in the list given last.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t listType) override;                                          // 35
    void OnChildArrived() override {}                                              // 41
    // Homes on the point, applies the wobble, drops the trail's sparkle and
    // lets the drift die away.
    void MoveTowards(int32_t x, int32_t y) override;                               // 62

    int32_t wobbleAngle = 0;                 // degrees, 0..359
    int32_t wobbleStep = 30;                 // degrees added per step
    int32_t wobbleAmplitude = 0;             // pixels
    int32_t amplitudeDecay = 0;              // taken off the amplitude per step
    POINT coursePoint = {0, 0};              // the undisplaced course, area pixels
    POINT coursePointFixed = {0, 0};         // the same in the flight's fixed point
    int32_t wobblePattern = 0;
    int32_t limitAmplitudeToDistance = 0;    // the amplitude never exceeds the distance left
    uint8_t wobbleShiftX = 0;                // the amplitude's right shift for x
    uint8_t wobbleShiftY = 0;                // and for y
};

// An unseen launcher of several homing missiles: it makes its children when
// built and, fired at a living creature, launches them all from its source
// with a sideways drift that widens from child to child. It never enters an
// area and is gone after Fire (Fire answers false); children it did not
// launch go with it.
class CSpellVisualVolley : public CProjectileCell {
public:
    // The count of children, the children's projectile type minus 1; the
    // third value is not used.
    CSpellVisualVolley(int16_t count, int16_t childIndex, int16_t unused);
    ~CSpellVisualVolley() override;

    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    int16_t childCount = 0;
    CPtrList children{10};                   // CProjectile*, owned until fired
};

// The serpent: a head that coils out of its caster in a widening, rising
// spiral while a body of up to 20 segments grows behind it, then flies at
// its target with a swaying course, strikes on its first arrival and goes,
// with its body, twenty arrivals later. It stands still while its caster
// cannot be held.
class CSpellVisualAdder : public CSpellVisualMmiss {
public:
    static constexpr size_t MAX_SEGMENTS = 20;
    static constexpr uint8_t ARRIVALS_TO_END = 20;
    // The spiral's radius beyond which the coil turns into the flight.
    static constexpr int32_t COIL_RADIUS = 60;

    CSpellVisualAdder();

    // Coils or flies, then pulls the body along.
    void Update() override;                                                        // 3
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35
    // Counts the arrival; the first one strikes.
    void OnArrival() override;                                                     // 36

    uint8_t inFlight = 0;
    uint8_t arrivalCount = 0;
    uint8_t riseCount = 0;                   // coiling updates so far; the head rises by half of it
    POINT chainPoint = {0, 0};               // handed down the body; where a new segment goes
    POINT chainSavedPoint = {0, 0};
    int32_t chainHeight = 0;
    int32_t chainSavedHeight = 0;
    std::vector<CSpellVisualCell*> segments; // the body, head end first; the area's objects
};

// (end of missiles and serpent)

// ---- Skull swarm -----------------------------------------------------------------------------

// (end of skull swarm)

// ---- Insect swarm and coloured orb -----------------------------------------------------------

// (end of swarm and orb)

// ---- Ice knife and force missile helpers (the two classes above are completed in place) ------

// (end of knife and force helpers)

// ---- Mass sleep, strength visuals, hold and spread bursts ------------------------------------

// (end of sleep, strength and bursts)

// ---- Ball ring and spiralling shadow ---------------------------------------------------------

// (end of ring and shadow)

// ---- Converging shroud -----------------------------------------------------------------------

// (end of shroud)
