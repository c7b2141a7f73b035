// visual/: the visual sequences of single spells. Each class is the
// projectile a spell sends, built with its picture's resource name.
//
// The raising visual is a least body until it is built: firing it records
// the launch (for the tests to read) before it goes the way of any fired
// projectile. Made and fired on the game-tick thread.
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

// The thrown ice knife: a spell visual flying at its target with a trail of
// glitter, carrying the effects of the spell "SPWI207" chosen by the
// caster's level. A hit delivers them and bursts into cold around the
// target; a miss flies on, drops to the ground and lies there as a trap
// that bursts at the first living creature within its reach, until it melts.
// A party member of a high enough level gets further throws. Game tick only.
class CSpellVisualIcekn : public CSpellVisualCell {
public:
    // (1: the effects are loaded and the knife flies when fired; 0: it waits,
    // hidden, for its caster's throwing animation; the cell).
    CSpellVisualIcekn(int32_t nLaunchAtOnce, const CResourceName& cell);

    void Update() override;                                                        // 3
    // False once it has deleted itself.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35
    void OnArrival() override;                                                     // 36

    // Loads the ability of the spell for the caster's level: the effects
    // aimed at the caster go to it at once, the others are carried.
    void LoadKnifeEffects(int32_t sourceId, int32_t targetId, int32_t x, int32_t y);
    // Sends a copy of what the knife carries, with cold damage and a
    // to-hit loss, to every living creature within the radius; true when
    // the range query found any object at all.
    bool ColdBurst(int16_t radius);

    int16_t casterLevel = 0;
    int32_t launchAtOnce = 0;
    SIZE frameSize = {0, 0};                 // the main cell's frame; the larger side is the trap's reach
    int32_t sourceIsCreature = 0;
    int32_t sourceIsPartyMember = 0;
};

// The force missile: a homing missile carrying the effects of its own spell
// ("SPWI405" with the mirror flag, else "SPWI410") chosen by the caster's
// level, striking every living creature near its target on arrival. A party
// member gets further shots by its level; each arrival re-arms the target
// picking while shots remain. Game tick only; Render runs inside the area's
// draw.
class CSpellVisualForce : public CSpellVisualLargeCell {
public:
    // (1: the spell is applied and it flies when fired; 0: it waits, hidden,
    // for the caster's casting animation; the cell; direction count; mirror
    // flag).
    CSpellVisualForce(int32_t nApplyAtFire, const CResourceName& cell, int16_t nDirectionCount, int32_t nMirror);

    void Update() override;                                                        // 3
    // False once it has deleted itself.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35
    // The burst around the arrival point, and the next shot's target picking.
    void OnChildArrived() override;                                                // 41

    // Loads the spell's ability for the caster's level: the effects aimed at
    // the caster go to it at once, the others are carried.
    void ApplySpell(int32_t sourceId, int32_t targetId, int32_t x, int32_t y);

    // The wobble of the homing flight.
    int32_t wobbleAngle = 0;
    int32_t wobbleStep = 30;
    int32_t wobbleAmplitude = 45;
    int32_t amplitudeDecay = 0;
    int32_t wobblePattern = 4;
    int32_t limitAmplitudeToDistance = 0;
    uint8_t wobbleShiftX = 0;
    uint8_t wobbleShiftY = 0;

    int16_t level = 0;
    int32_t applyAtFire = 0;
    int32_t sourceIsCreature = 0;
    int32_t sourceIsPartyMember = 0;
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

// (end of shroud)
