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
// The insect swarm: a cloud that speeds to a point, bursts there, chains
// small swarms from victim to victim of the other side within a radius that
// grows with the caster's level, stings them three times 75 updates apart
// with a flash of the view, then disperses out of the view.
class CSpellVisualSwarm : public CProjectileCellGroup {
public:
    static constexpr int16_t DURATION = 225;        // updates of stinging after the arrival
    static constexpr int16_t STING_INTERVAL = 75;
    static constexpr int16_t RADIUS_PER_LEVEL = 36;
    static constexpr int16_t RADIUS_LEVELS = 13;    // levels beyond this widen it no more

    // The caster (may be null) gives the side the swarm stings and the
    // source of its damage.
    CSpellVisualSwarm(const CResourceName& cell, int16_t level, CGameObject* caster);
    // The damage the stings copy dies with the cloud, however it ends.
    ~CSpellVisualSwarm() override;

    void Update() override;                                                        // 3
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    // The bursts-left field counts the updates of stinging left, the burst
    // radius is the victims' radius, the exploded flag marks the arrival.
    CPtrList victims{10};                    // object ids, nearest first
    CGameEffect* damageEffect = nullptr;     // owned; each sting hands out copies
    uint16_t deadSeen = 0;                   // victims found dead, counted at every sting

private:
    void Arrive();
    void Sting();
    void Disperse();
};

// The small swarm that flies between victims and out of the view,
// accelerating by one each update.
class CSpellVisualSwpr : public CSpellVisualCell {
public:
    // Every fourth launch of any small swarm plays the swarm sounds; shared
    // by all of them, 0 at program start.
    static uint8_t swarmSoundTurn;

    explicit CSpellVisualSwpr(const CResourceName& cell);

    void Update() override;                                                        // 3
    // The last argument is the arrival sound's looping value.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t listType) override;                                          // 35
};

// The coloured orb: formed at the caster in one of twelve colours chosen by
// the caster's level, thrown with an upward kick that grows with the
// caster's strength, and on arrival a splash, a roll to hit and a colour's
// effect with a colouring of the view, or a fizzle.
class CSpellVisualChrom : public CSpellVisualCell {
public:
    static constexpr int16_t COLOUR_COUNT = 12;

    CSpellVisualChrom(int16_t level, int16_t strength, int16_t strengthExtra);

    void Update() override;                                                        // 3
    void OnArrival() override;                                                     // 36

    // The colour of a colour index (0x00BBGGRR); the index must be in
    // 0..COLOUR_COUNT - 1.
    static COLORREF Colour(int16_t index);

    int16_t colourIndex = 0;                 // 0..11, the colour and the effect of a hit
    int32_t throwKick = 0;                   // upward kick at the throw, 1/1024 pixels

private:
    // Tints a cell with the orb's colour.
    void Tint(CCellImage& cell) const;
};

// (end of swarm and orb)

// ---- Ice knife and force missile helpers (the two classes above are completed in place) ------

// (end of knife and force helpers)

// ---- Mass sleep, strength visuals, hold and spread bursts ------------------------------------

// (end of sleep, strength and bursts)

// ---- Ball ring and spiralling shadow ---------------------------------------------------------

// (end of ring and shadow)

// ---- Converging shroud -----------------------------------------------------------------------

// (end of shroud)
