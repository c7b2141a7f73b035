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

// An unseen launcher: fired, it sets its balls out on a ring around the
// caster, launches them all at the target and is gone (Fire answers false).
class CSpellVisualBalllRing : public CProjectileFan {
public:
    explicit CSpellVisualBalllRing(int16_t count);

    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35
};

// One ball of the ring: it hovers and bobs on its ring point, tied to the
// ring's centre by a bolt, until its caster's casting lets it go; then it
// flies to the target at a random speed and delivers what it carries.
class CSpellVisualBalll : public CSpellVisualCell {
public:
    CSpellVisualBalll();

    void Update() override;                                                        // 3
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;    // 18

    POINT ringCentre = {0, 0};               // the far end of the bolt
    int8_t bobStep = 1;                      // +1 or -1: added to the height every update
    int8_t bobOffset = 0;                    // how far it has bobbed from its middle height
};

// The spiralling shadow ("S003SHDW"): it starts far out on an ellipse around
// its target, spirals in onto it while following it, fades out there and
// then, once per game, hands the target the marker effect guarded by the
// global "Speak_with_Dead"; otherwise it fizzles. It delivers nothing it
// carries.
//
// It launches and wobbles as the homing missile does; the members under
// "homing launch and wobble" are that missile's, kept here for the shadow
// alone until it derives from the missile's class (they then go, and Fire
// calls the missile's launch).
class CSpellVisualStori : public CSpellVisualLargeCell {
public:
    CSpellVisualStori();

    void Update() override;                                                        // 3
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35
    void MoveTowards(int32_t x, int32_t y) override;                               // 62

    int32_t arrived = 0;                     // reached the target: it only fades and then acts

    // ---- homing launch and wobble
    // The missile's launch at the target from the source's launch point;
    // false once it has deleted itself (target gone, not a living creature,
    // source gone, registry full).
    bool LaunchMissile(CGameArea* area, int32_t sourceId, int32_t targetId, int16_t listType);
    int32_t wobbleAngle = 0;                 // phase in degrees, 0..359
    int32_t wobbleStep = 30;                 // degrees added every update
    int32_t wobbleAmplitude = 0;             // pixels
    int32_t amplitudeDecay = 0;              // taken off the amplitude every update
    POINT coursePoint = {0, 0};              // the undisplaced course, pixels
    POINT coursePointFixed = {0, 0};         // the same in the flight's fixed point
    int32_t wobblePattern = 4;               // which displacement the wobble applies
    int32_t limitAmplitudeToDistance = 0;    // the amplitude never exceeds the distance left
    uint8_t wobbleShiftX = 0;                // right shifts of the amplitude per axis
    uint8_t wobbleShiftY = 0;
};

// (end of ring and shadow)

// ---- Converging shroud -----------------------------------------------------------------------

// (end of shroud)
