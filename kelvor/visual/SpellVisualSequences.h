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

// (end of ring and shadow)

// ---- Converging shroud -----------------------------------------------------------------------

// A translucent figure ("S048CRTR") circling a creature at a distance that
// shrinks (converging) or grows (spreading). The extra value of Fire gives
// the role: 0 or more the leader, which makes and carries four effects,
// launches its companions and delivers on reaching the creature; -2 the
// spreading burst a fading attached visual leaves, carrying nothing; -1 and
// -3 the silent companions of the two. Game tick only; drawn inside the
// area's draw as a large-frame visual, never animated.
//
// The figure keeps the homing missile's launch and wobble fields and uses
// them its own way: wobblePattern is the role and state (0 a figure without
// effects, -1 the leader carrying them, -2 the leader once it delivered),
// wobbleAmplitude the distance from the creature, amplitudeDecay its change
// per update (negative: it grows), wobbleAngle and wobbleStep the angle
// about the creature and its turn per update.
class CSpellVisualShrou : public CSpellVisualLargeCell {
public:
    static constexpr int32_t FAR_DISTANCE = 450;      // converging figures start here, spreading ones end
    static constexpr int32_t FADE_DISTANCE = 50;      // closing figures fade within it
    static constexpr int32_t MAX_BLEND = 250;
    static constexpr int16_t EXTRA_COMPANION = -1;
    static constexpr int16_t EXTRA_SPREADING = -2;
    static constexpr int16_t EXTRA_SPREADING_COMPANION = -3;
    static constexpr int32_t PATTERN_PLAIN = 0;
    static constexpr int32_t PATTERN_CARRYING = -1;
    static constexpr int32_t PATTERN_DELIVERED = -2;

    explicit CSpellVisualShrou(const CResourceName& cell);

    void Update() override;                                                        // 3
    // (x, y) is the creature's position as the caller gives it; height is
    // ignored. False when the figure is gone (target or source gone, target
    // no living creature, the registry full).
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    int32_t wobbleAngle = 0;
    int32_t wobbleStep = 30;
    int32_t wobbleAmplitude = 0;
    int32_t amplitudeDecay = 0;
    int32_t wobblePattern = 0;
    uint8_t pairCount = 0;                   // half the figures of a group; the armour effect's duration

private:
    // The homing missile's launch: registers the figure and adds it to the
    // area in `list` at its source's launch point, with its fire sound.
    // False when it deleted the figure.
    bool Launch(CGameArea* area, int32_t sourceId, int32_t targetId, uint8_t list);
    // The point at the figure's angle and distance from (x, y), inside the area.
    POINT PointAbout(CGameArea* area, int32_t x, int32_t y) const;
};

// (end of shroud)
