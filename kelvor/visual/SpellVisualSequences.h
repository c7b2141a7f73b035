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

class CSpellVisualSkull;

// One skull of a swarm: it closes in on the target, worries it for its bite
// count of updates, then spins off and leaves through the nearest side of
// the view, counting its arrival and its departure with its leader.
class CSpellVisualSkmb : public CProjectileCell {
public:
    enum : uint8_t { CLOSING_IN = 0, BITING = 1, LEAVING = 2 };

    // Draws its bite count, its update mask and its speed, in that order.
    CSpellVisualSkmb();

    void Update() override;                                                        // 3
    // Placed at (x, y) aiming at the target. A skull that cannot launch (no
    // living creature to aim at, a full registry) counts as arrived and
    // departed with its leader before it deletes itself, so that the leader
    // does not wait for it.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    CSpellVisualSkull* leader = nullptr;    // set by the leader before Fire; may be null
    uint8_t skullState = CLOSING_IN;
    POINT exitVelocity = {0, 0};            // pixels a step, each component -6..6
    POINT aimPoint = {0, 0};                // the target, then a point beyond the view
    int8_t biteCount = 1;                   // 1..32 updates
    uint8_t biteTicks = 0;                  // the bite's countdown, then the spin counter
};

// The unseen leader of a skull swarm: the caster calls out, the ground
// shakes, the skulls (its fan's children) gather in a corner of the view and
// dive at the target, which takes one point of damage per skull once all
// have arrived; the leader ends when every skull has left the view. Its
// skull count is the fan's count; the skulls' shared rattle countdown is
// kept in the sparkle-colour field.
class CSpellVisualSkull : public CProjectileFan {
public:
    enum : uint8_t { TURNING = 1, GATHERING = 2, LAUNCHING = 3, WAITING_FOR_ARRIVALS = 4, WAITING_FOR_DEPARTURES = 5 };

    // level to 4 x level skulls; the count is drawn before the skulls are
    // made, the leader's speed after them.
    explicit CSpellVisualSkull(int16_t level);

    void Update() override;                                                        // 3
    void Render(CGameArea*, CDisplayMode*, int32_t) override {}                    // 18
    // Fizzles (and is gone) when the caster cannot speak; otherwise it
    // stands at the caster, which calls out and faces a corner of the view.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    uint8_t sequenceState = TURNING;
    uint16_t stateTicks = 0;                // updates since the state began
    uint16_t arrivedCount = 0;              // counted by the skulls
    uint16_t departedCount = 0;             // counted by the skulls
    POINT gatherPoint = {0, 0};             // the view's corner the skulls gather at
};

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

// Puts up to eight of its caster's enemies around it to sleep, twenty
// updates after it is fired: an unseen area burst that never flies.
class CSpellVisualPacif : public CProjectileCellGroup {
public:
    explicit CSpellVisualPacif(int16_t level);

    void Update() override;                                                        // 3
    // Aims at the source's enemies, leaving out general kind 4; gone (false)
    // when the source cannot be taken.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    int16_t sleepLevel = 0;                  // the caster's level
};

// The strength visuals: instant projectiles that never enter an area. Fire
// builds the strength change and the glow for a living creature target,
// hands them over with whatever else was carried, and deletes the object
// (it always answers false). In a reversed-magic area the change is a loss.
class CSpellVisualStrength : public CProjectile {
public:
    explicit CSpellVisualStrength(int16_t level) : castLevel(level) {}

    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    int32_t castLevel = 0;
};

// Steps through the exceptional-strength bands when it crosses 18.
class CSpellVisualStrengthScaled : public CProjectile {
public:
    explicit CSpellVisualStrengthScaled(int16_t level) : castLevel(level) {}

    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    int32_t castLevel = 0;
};

// The short, strong one, with a cap by class and three sparkle cells at the
// target's point.
class CSpellVisualIstm : public CProjectile {
public:
    explicit CSpellVisualIstm(int16_t level) : castLevel(level) {}

    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    int32_t castLevel = 0;
};

// A burst that holds the creatures of general type 4 around its point, until
// the sum of their levels passes its budget or its child limit is reached.
class CSpellVisualHoldu : public CSpellVisualDualCell {
public:
    CSpellVisualHoldu(int16_t budget, const CResourceName& secondCell, uint8_t cellFlags);

    // The argument is not used; it always goes ahead.
    bool Burst(bool newcomersOnly) override;                                       // 77

    int16_t levelBudget = 0;                 // the largest sum of target levels treated
};

// An unseen burst that arrives at once and sends a hidden travelling child,
// carrying copies of its effects for the creature, to every creature of the
// other side around it, stopping at the first of low intelligence.
class CSpellVisualTravelGroup : public CProjectileCellGroup {
public:
    explicit CSpellVisualTravelGroup(uint8_t casterAllegiance);

    // The argument is not used; it always goes ahead.
    bool Burst(bool newcomersOnly) override;                                       // 77
};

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

// ---- Cloud sweep and howl --------------------------------------------------------------------

// (end of sweep and howl)

// ---- Blade storm and following strike --------------------------------------------------------

// (end of blade storm and following strike)

// ---- Falling strike and bomb volleys ---------------------------------------------------------

// (end of strike and bomb volleys)

// ---- Abyss -----------------------------------------------------------------------------------

// (end of abyss)

// ---- Three-form missile and picture sequence -------------------------------------------------

// (end of three-form missile and picture sequence)

// ---- Darkening sequence and power words ------------------------------------------------------

// The darkening: one large cell at a point. Under the spell-visual mode the
// view moves to the point and the scene darkens toward a deep blue; then the
// cell fades in, and as it turns opaque every creature within reach that
// fits the selector gets an instant projectile carrying copies of the
// visual's effects and a confusion of its own random length. The cell plays
// once, and the view, the tint, the area's polygons and the mode are given
// back some passes later. Game tick only; Render runs inside the area's draw.
class CSpellVisualStygi : public CSpellVisualCell {
public:
    enum : uint8_t { WAITING = 0, DARKENING = 1, FADING_IN = 2, PLAYING = 3, ENDING = 4 };

    // (the creatures it strikes; the cell).
    CSpellVisualStygi(const CAIObjectType& selector, const CResourceName& cell);

    // Drives the cell's frames itself: it neither follows nor steps alone.
    void Update() override;                                                        // 3
    // Placed at (x, y), asking for the spell-visual mode when it is off.
    // False once it has deleted itself.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    // The confusion sent to everyone in reach, at the moment the cell is
    // opaque.
    void Strike();
    // The end, whether it ran its course or was cut short: the tint fades
    // back, and the view following, the polygons and the mode are given
    // back as far as this visual took them; then it leaves.
    void Finish();

    uint8_t state = WAITING;
    uint16_t phaseTicks = 0;                // passes since the darkening began; never reset
    int32_t started = 0;                    // the darkening began and the view was moved
    int32_t cutSceneAtStart = 0;
};

// The blinding burst: a cell played once at a point. At its fifteenth frame
// the screen flashes white and the weakest creatures of the other side
// around the point are blinded and tinted, weakest first, while their hit
// points fit in a pool of at most 100; the smaller the pool, the longer the
// blindness. Game tick only; Render runs inside the area's draw.
class CSpellVisualPwbli : public CSpellVisualCell {
public:
    // (the caster's allegiance, 0 for a caster that is no creature; the
    // cell). The burst strikes the other side of that allegiance.
    CSpellVisualPwbli(uint8_t sourceAllegiance, const CResourceName& cell);

    void Update() override;                                                        // 3
    // False once it has deleted itself.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    void Strike();

    int32_t started = 0;                    // the mode was granted
    int32_t cutSceneAtStart = 0;
};

// The single-target strike: a cell played once on a creature. At its
// twentieth frame it hands the target the visual's effects, unless the
// target had more than 120 hit points when it was fired: then it fizzles.
// Either way, once the cell has played, the caster gets an effect that
// brings the view back to it. The too-strong mark is kept in the
// sparkle-colour field. Game tick only; Render runs inside the area's draw.
class CSpellVisualPwkil : public CSpellVisualCell {
public:
    static constexpr int16_t MAX_HIT_POINTS = 120;

    explicit CSpellVisualPwkil(const CResourceName& cell);

    // Steps the cell itself; the cell stays where it was placed.
    void Update() override;                                                        // 3
    // Placed on the target, whose hit points decide the outcome now. A
    // target that cannot be taken deletes the visual. False once it has
    // deleted itself.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    bool TargetTooStrong() const { return m_sparkleColour != 0; }

    int32_t started = 0;                    // the mode was granted, the view taken
    int32_t cutSceneAtStart = 0;
};

// (end of darkening sequence and power words)

// ---- Globe, meteor and the second share's least bodies ---------------------------------------

// (end of globe, meteor and least bodies)
