// visual/: the visual sequences of single spells. Each class is the
// projectile a spell sends, built with its picture's resource name.
//
// The raising visual keeps a record of its launches (the projectile spell's
// tests read it). Made and fired on the game-tick thread.
#pragma once

#include "projectile/CProjectile.h"
#include "projectile/NewSpellEffects.h"

#include <vector>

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

// The raising visual ("SP62RDED"): brings a dead party member (any dead
// creature during a cut scene) back. Fired at one it applies what it carries
// at once, then plays its cell once over the body in two layers (sequence 0
// in front, sequence 1 behind) while the view rests on it; part-way through
// the body starts to rise (creature sequence 35). Fired at anything else it
// fizzles and applies nothing. It runs whether or not it got the mode and
// has no abort.
class CSpellVisualBless : public CSpellVisualCell {
public:
    static constexpr int16_t RISE_FRAME = 44;
    static constexpr int16_t RISE_SEQUENCE = 35;

    explicit CSpellVisualBless(const CResourceName& cell);

    void Update() override;                                                        // 3
    // False once it has deleted itself: the target is gone or may not be
    // raised (after the fizzle), or the registry refused it.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35
};

// The four checking instant projectiles (types 204, 263, 288 and 289):
// each tests its target when fired and hands it its effects at once, or
// shows the fizzle instead; each is gone after Fire (which answers false).
// 204: the caster shouts a taunt from its list and the target, a live
// creature outside the party that can be provoked, is told twice who
// provoked it. 288 and 263 (which first excludes general type 4): an attack
// roll, bonus 1 and 0; a miss fizzles at the fired point. 289: only a live
// creature with the animation-kind mark or of general type 4.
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
    // The body goes with the head, however the head ends.
    void RemoveAndDelete() override;                                               // 37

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

// The force missile: a homing missile carrying the effects of its own spell
// ("SPWI405" with the mirror flag, else "SPWI410") chosen by the caster's
// level, striking every living creature near its target on arrival. A party
// member gets further shots by its level; each arrival re-arms the target
// picking while shots remain. Game tick only; Render runs inside the area's
// draw. Its launch and wobble are the homing missile's; its constructor
// draws after the missile's three: speed, pattern, phase and phase step.
class CSpellVisualForce : public CSpellVisualMmiss {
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

    int16_t level = 0;
    int32_t applyAtFire = 0;
    int32_t sourceIsCreature = 0;
    int32_t sourceIsPartyMember = 0;
};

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
// It launches and wobbles as the homing missile does.
class CSpellVisualStori : public CSpellVisualMmiss {
public:
    CSpellVisualStori();

    void Update() override;                                                        // 3
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    int32_t arrived = 0;                     // reached the target: it only fades and then acts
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
// The figure launches as the homing missile does and uses its wobble
// fields its own way: wobblePattern is the role and state (0 a figure
// without effects, -1 the leader carrying them, -2 the leader once it delivered),
// wobbleAmplitude the distance from the creature, amplitudeDecay its change
// per update (negative: it grows), wobbleAngle and wobbleStep the angle
// about the creature and its turn per update.
class CSpellVisualShrou : public CSpellVisualMmiss {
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

    uint8_t pairCount = 0;                   // half the figures of a group; the armour effect's duration

private:
    // The point at the figure's angle and distance from (x, y), inside the area.
    POINT PointAbout(CGameArea* area, int32_t x, int32_t y) const;
};

// (end of shroud)

// ---- Cloud sweep and howl --------------------------------------------------------------------

// One drifting cloud the sweep drops: a luminance cell of "S056CKLL" showing
// a sequence drawn at random, flying slowly along the sweep's course and
// gone once its sequence has played. Game tick only; drawn as a spell
// visual cell.
class CSpellVisualCkll : public CSpellVisualCell {
public:
    // Draws the sequence (sequence 0 when the cell has none).
    CSpellVisualCkll();

    // The cell projectile's step, then the end on the sequence's last frame.
    void Update() override;                                                        // 3
};

// The cloud sweep: an unseen traveller that takes the spell-visual mode,
// tints the view green, moves the view to the point it was fired at and
// crosses the view from upper right to lower left, dropping a cloud every
// eleventh update. The creatures it picked around the point at its start
// are hit one per update as its travelled distance reaches theirs, each by a
// plain projectile carrying copies of the sweep's effects. At its end it
// turns the tint back, gives the view following back and leaves the mode.
// Game tick only; it draws nothing.
class CSpellVisualCkllSweep : public CProjectileCell {
public:
    static constexpr int16_t CLOUD_INTERVAL = 10;       // the countdown's start; it drops at 0
    static constexpr int16_t TARGET_RADIUS = 400;
    static constexpr int32_t HOLD_LIMIT = 400;          // travelled this far, a far entry no longer holds

    // One picked creature: its straight distance from the start, its id.
    struct Target {
        int32_t distance = 0;
        int32_t objectId = -1;
    };

    // The caster (may be null): a creature aims at its enemies, anything
    // else at everything.
    explicit CSpellVisualCkllSweep(CGameObject* caster);
    // Frees the entries still listed.
    ~CSpellVisualCkllSweep() override;

    void Update() override;                                                        // 3
    // (x, y) is the point; the target id, height and extra are not used.
    // False once it has deleted itself (the registry refused it, or it
    // arrived at once).
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    // Lists the living creatures among the ids, nearest to the sweep
    // first (Manhattan order, straight distance kept), and points
    // nextTarget at the first.
    void OrderTargets(const CPtrList& ids);

    // Where the next cloud falls, relative to the sweep, less (320, 204);
    // one pair for every sweep of the program, never reset.
    static POINT cloudOffset;

    POSITION nextTarget = nullptr;           // in targets; null once used up
    int16_t cloudCountdown = CLOUD_INTERVAL;
    int32_t holdDistance = -1;               // the distance of the entry waited for
    POINT startPoint = {0, 0};
    POINT targetPoint = {0, 0};
    int32_t travelDone = 0;
    int32_t started = 0;
    int32_t tintStarted = 0;
    int32_t cutSceneAtStart = 0;
    CTypedPtrList<CPtrList, Target*> targets{10};   // owned entries, nearest first
    int32_t viewFollowSuspended = 0;         // it took the view following and owes it back

private:
    // The start's camera and the picking of the targets.
    void Start();
    // Turns the tint back, gives back the view and the mode, and goes.
    void End();
    void DropCloud();
    // At most one creature hit per update, as far as the sweep has come.
    void Hit();
    void FreeTargets();
};

// The howl: a sequence with no cell of its own that takes the spell-visual
// mode, moves the view to the point, shows the casting cell with a howl,
// darkens the screen through an effect on its caster and, 50 updates on,
// sends at least eight homing missiles from the point at the creatures of
// the other side around it, the first of each creature carrying the stun
// and the confusion. 100 updates later it gives the view and the mode back.
// Game tick only; it draws nothing.
class CSpellVisualHowl : public CProjectile {
public:
    static constexpr int32_t START_COUNTDOWN = 150;
    static constexpr int32_t SWARM_COUNTDOWN = 100;
    static constexpr int16_t SWARM_RADIUS = 400;
    static constexpr int32_t LEAST_MISSILES = 8;
    // Override colours at most this luminance are dark already.
    static constexpr int32_t DARK_LUMINANCE = 19284;

    // (the caster's level, the caster's allegiance, the missiles' cell).
    CSpellVisualHowl(int16_t casterLevel, uint8_t casterAllegiance, const CResourceName& cell);

    void Update() override;                                                        // 3
    // (x, y) is the point; height and extra are not used. False once it has
    // deleted itself (the registry refused it).
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    int16_t level = 0;
    CResourceName missileCell;
    int32_t countdown = START_COUNTDOWN;
    int32_t started = 0;
    int32_t darkened = 0;
    int32_t cutSceneAtStart = 0;
    int32_t viewFollowSuspended = 0;         // it took the view following and owes it back

private:
    void Start();
    // Sends the darkening effect to the caster.
    void Darken();
    // The missiles at the creatures found; false when nobody was found.
    bool Swarm();
};

// (end of sweep and howl)

// ---- Blade storm and following strike --------------------------------------------------------

// The blade storm: fired at a point, it takes the spell-visual mode, fades
// the widened view to black, puts up a full-screen picture with eight blades
// and, once faded back in, spins the blades outward in a growing ring while
// it strikes the creatures around the point, nearest first, as the ring
// reaches them. It fades out again, takes picture and blades down and gives
// view, view following and mode back. Game tick only; Render runs inside the
// area's draw.
class CSpellVisualBlade : public CProjectile {
public:
    enum : uint8_t { STARTING = 0, FADING_OUT = 1, FADING_IN = 2, STORM = 3, CLOSING = 4, REOPENING = 5 };

    // One creature to strike: its straight distance from the point in
    // pixels and its id.
    struct Target {
        int32_t distance = 0;
        int32_t id = -1;
    };

    // (dice count of each strike, the caster (may be null), a resource name
    // that is not used). A creature caster strikes its enemies; otherwise
    // anything matches.
    CSpellVisualBlade(int16_t nLevel, CGameObject* caster, const CResourceName& unused);
    // Deletes the picture and the target entries; the blades belong to the
    // area.
    ~CSpellVisualBlade() override;

    void Update() override;                                                        // 3
    // The picture over the whole view while it is shown.
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;    // 18
    // Stands at (x, y) and picks its targets; false once it has deleted
    // itself (no area, a full registry).
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    int16_t level = 0;
    uint8_t phase = STARTING;
    uint8_t stepCountdown = 0;               // updates until the next ring step
    uint8_t stepInterval = 8;
    int32_t showBackground = 0;
    int32_t ringRadius = 70;                 // pixels
    CBitmapImage* background = nullptr;      // owned
    CVantorix* viewport = nullptr;
    POSITION nextTarget = nullptr;           // in targets; null once used up
    int32_t holdDistance = -1;               // the distance the strikes wait for
    uint16_t phaseTicks = 0;                 // updates since the phase began
    int32_t cutSceneAtStart = 0;
    CTypedPtrList<CPtrList, Target*> targets{10};   // nearest first, owned entries
    CTypedPtrList<CPtrList, CSpellVisualCell*> blades{10};

private:
    void StrikeNext();
    void StrikeEntry(const Target& entry);
    void StepRing();
    void RemoveBlades();
    void FreeTargets();
    void Abort();
};

// The following strike: a cell that sits on an enemy of the caster and
// follows it. Holding the spell-visual mode it plays its first sequence, in
// which five frames strike the target with a flash and a hit, and a sixth
// delivers what it carries; then a second cell chosen by the level, and at
// its end one random extra effect, by the level, for the target. A target
// that is no enemy gets a fizzle instead. Game tick only.
class CSpellVisualAxofv : public CSpellVisualCell {
public:
    // (level; the caster's selector, copied; the first cell).
    CSpellVisualAxofv(int16_t nLevel, const CAIObjectType& casterSelector, const CResourceName& cell);

    void Update() override;                                                        // 3
    // Placed on its target, hidden until its start delay has run; false
    // once it has deleted itself (the target cannot be had, it is no enemy,
    // the visual cannot be placed).
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t listType) override;                                          // 35

    // The random extra effect at the end of the second cell, sent to the
    // target through the message queue, with a shake of twice the level.
    void SendExtraEffect();

    // The first cell plays in phase 0, the second in phase 1; kept in the
    // sparkle-colour field.
    int16_t Phase() const { return m_sparkleColour; }

    int16_t level = 0;
    CAIObjectType casterSelector;
    int32_t started = 0;                     // the mode was granted and the view moved
    int32_t cutSceneAtStart = 0;

private:
    // Reverses the showing tint, leaves the mode when held, removes itself.
    void End();
};

// (end of blade storm and following strike)

// ---- Falling strike and bomb volleys ---------------------------------------------------------

// One falling strike of a volley: it waits unseen for its delay, drops from
// two view-heights above its point, lands with a burst cell, a flash of its
// colour, a shake and a sound, and on the next update sends a projectile
// carrying its effects to every living creature within its burst radius but
// its caster. The strike marked last (trigger radius -1) gives the view, the
// tint and the spell-visual mode back when it lands, or when the game aborts
// it (death countdown, cut-scene change) before it lands.
class CSpellVisualStrike : public CSpellVisualLargeCellGroup {
public:
    static constexpr int16_t LAST_TO_FALL = -1;   // the trigger radius of the last one

    // (drop delay in updates, the cut-scene flag of the volley, cell, flash
    // colour).
    CSpellVisualStrike(int16_t delay, int32_t cutSceneFlag, const CResourceName& cell, uint8_t red, uint8_t green,
                       uint8_t blue);

    void Update() override;                                                        // 3
    // Enters the area two view-heights above (x, y), unseen; false once it
    // has deleted itself (the registry refused it).
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    uint8_t flashColour[3] = {0, 0, 0};      // red, green, blue
    int32_t cutSceneAtStart = 0;
    // Set by the volley when it suspended the view following for the fall;
    // the last one to fall gives it back.
    int32_t viewFollowTaken = 0;

protected:
    // The abort of the game's death countdown or a cut-scene change: the last
    // one restores first. True when the object is gone.
    bool AbortIfNeeded();
    // One step of the wait or the fall; true when it reached its point on
    // this update (the landing is the caller's).
    bool WaitOrFall();
    // The sound of the start of the fall.
    virtual void PlayFallSound();
    // The restore of the last one to fall (scroll back to the source, the
    // following, the tint and the mode).
    virtual void RestoreView();
    bool IsLast() const { return m_triggerRadius == LAST_TO_FALL; }
};

// The falling strike volley: unseen, it takes the spell-visual mode, waits
// 40 updates and drops its eight strikes onto a diamond of points around its
// target point, one every 15 updates clockwise from a random point, while
// the view looks on. Strikes never launched die with it.
class CSpellVisualStrikeVolley : public CProjectile {
public:
    static constexpr int STRIKE_COUNT = 8;

    CSpellVisualStrikeVolley(uint8_t red, uint8_t green, uint8_t blue);
    ~CSpellVisualStrikeVolley() override;

    void Update() override;                                                        // 3
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    uint8_t launchCountdown = 40;
    int32_t started = 0;
    int32_t cutSceneAtStart = 0;
    CPtrList strikes{10};                    // CSpellVisualStrike*, owned until launched

protected:
    // The base and the fields, without strikes.
    explicit CSpellVisualStrikeVolley(uint8_t countdown);
    // The wait for the mode and the countdown; true when the launch is due.
    bool LaunchDue();
    // The include selector from the source; whether the source is a creature
    // and where it stands, when it exists.
    bool ReadSource(POINT& sourceAt, bool& sourceIsCreature);
    // Whether the launch suspends the view following: the source is a
    // creature and no cut scene runs.
    static bool TakesViewFollow(bool sourceIsCreature);
    // The view stops following and scrolls to `at` at a speed of the search
    // cells between the source and `at`.
    static void ScrollToward(const POINT& sourceAt, const POINT& at);
};

// One bomb of a bomb volley: it falls as a strike does, shakes the screen
// on landing and then rolls to hit its target: a hit bursts in the bomb's
// colour, hands the target the carried effects and splashes fire on every
// living creature within 80 pixels but the caster; a miss fizzles.
class CSpellVisualElyst : public CSpellVisualStrike {
public:
    static constexpr COLORREF OWN_COLOURS = 0xFF2020;  // (32, 32, 255): cells keep their colours

    CSpellVisualElyst(int16_t delay, int32_t cutSceneFlag, const CResourceName& cell, uint8_t red, uint8_t green,
                      uint8_t blue);

    void Update() override;                                                        // 3

    COLORREF PackedColour() const { return RGB(flashColour[0], flashColour[1], flashColour[2]); }

protected:
    void PlayFallSound() override;
    void RestoreView() override;
};

// The falling bomb volley: as the strike volley, but up to ten bombs, 45
// updates of wait, and every bomb falls on the target's point.
class CSpellVisualElystVolley : public CSpellVisualStrikeVolley {
public:
    static constexpr int16_t MAX_BOMBS = 10;

    // (bombs asked for, at least 1; the bombs' colour).
    CSpellVisualElystVolley(int16_t count, uint8_t red, uint8_t green, uint8_t blue);

    void Update() override;                                                        // 3
};

// (end of strike and bomb volleys)

// ---- Abyss -----------------------------------------------------------------------------------

#include "animation/ObjAnimation.h"

// The crevice that opens under the abyss's target: an after-image cell that
// the abyss moves about and closes. It shakes the screen wherever it comes
// to rest and stays until its end phase has played. Game tick only.
class CSpellVisualCrvs : public CSpellVisualCellPulse {
public:
    CSpellVisualCrvs();

    // Stops and shakes the screen; it neither delivers nor leaves.
    void OnArrival() override;                                                     // 36
};

// A staged scene around one creature, run while the sequence holds the
// spell-visual mode: the view darkens, every other creature near the target
// is hidden, a crevice opens and the target (drawn as a copy of its own
// animation) sinks into it. A target that saves, or one with a character
// animation, is hurled up, falls back and takes a pool of blows; the others
// sink for good while the crevice wanders across the view, and die. Then
// the hidden creatures come back, the tint fades and the mode is left; a
// caster with state flag 0x400000 goes on to cast "SPWI912" at the target.
// Game tick only; Render runs inside the area's draw.
class CSpellVisualAbyss : public CProjectile {
public:
    static constexpr uint8_t STATE_WAITING = 0;
    static constexpr uint8_t STATE_DARKENING = 1;
    static constexpr uint8_t STATE_OPENING = 2;
    static constexpr uint8_t STATE_SINKING = 3;
    static constexpr uint8_t STATE_HURLED = 4;
    static constexpr uint8_t STATE_FALLING = 5;
    static constexpr uint8_t STATE_BLOWS = 6;
    static constexpr uint8_t STATE_SWALLOWED = 7;
    static constexpr uint8_t STATE_RESTORE = 8;
    static constexpr uint8_t STATE_FINISH = 9;
    static constexpr int32_t MOST_TRAIL = 10;

    CSpellVisualAbyss();
    // The copy animation goes with the holder; the crevice ends itself.
    ~CSpellVisualAbyss() override;

    void Update() override;                                                        // 3
    // The copy of the target's animation at the destination, cut off below
    // the crevice's rim while it sinks or rises, with its motion trail.
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;    // 18
    // Registered and added at (x, y) with height 0 in list 0; height and
    // list are ignored. False once it has deleted itself.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    // The crevice while it is still registered (placed and not yet ended).
    CSpellVisualCrvs* LiveCrevice();

    uint8_t state = STATE_WAITING;
    int32_t stepCounter = 0;                 // passes within a state; a depth or a speed in some
    int32_t copyActive = 0;                  // the copy is advanced and drawn
    CVantorix* viewport = nullptr;           // the area's viewport, set by Fire
    int32_t savedThrow = 0;
    int32_t hitPool = 0;                     // damage still to deal, or crevice moves still to make
    POINT lastDrawPoint = {0, 0};            // the destination at the previous pass
    uint8_t trailActive = 0;
    int32_t trailLength = 1;                 // copies drawn for the trail, 1..MOST_TRAIL
    int32_t sinkDepth = 0;                   // seven eighths of the target's frame height
    int32_t tintStarted = 0;
    int32_t cutSceneAtStart = 0;
    CSpellVisualCrvs* crevice = nullptr;     // the area's once placed; reached through LiveCrevice
    int32_t creviceId = -1;
    CGameAnimation copyAnimation;            // owns the copy of the target's animation
    int32_t targetLost = 0;
    std::vector<int32_t> hiddenCreatures;    // ids of the creatures this scene hid

private:
    void RunWaiting();
    void StartTint();
    // The state's step; the target is held by the caller.
    void RunState(CGameSprite& target);
    void RunDarkening(CGameSprite& target);
    void RunOpening(CGameSprite& target);
    void RunSinking(CGameSprite& target);
    void RunFalling(CGameSprite& target);
    void RunBlows(CGameSprite& target);
    void RunSwallowed(CGameSprite& target);
    // States 8 and 9; true once the visual has deleted itself.
    bool EndOfPass();
    void CastFollowUp();
};

// (end of abyss)

// ---- Three-form missile and picture sequence -------------------------------------------------

// The three-form missile: placed on a free side of its target, inside the
// view, it takes its form from its level. Up to 7 a sling stone and up to 10
// an arrow, each waiting while its launcher plays beside it, then speeding
// into the target to deliver what it carries. From 11 a blade thrower that
// stays a while, turns toward each pick and throws a blade at it; only one
// thrower runs at a time. Game tick only; drawn as a spell visual.
class CSpellVisualSlbl : public CSpellVisualCell {
public:
    static constexpr int16_t LARGEST_SMALL_FORM = 7;
    static constexpr int16_t LARGEST_MIDDLE_FORM = 10;

    explicit CSpellVisualSlbl(int16_t nLevel);

    void Update() override;                                                        // 3
    // False once it has deleted itself: the source gone, a second thrower
    // while one runs, no free side in the view, or the placing failed.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35
    void OnArrival() override;                                                     // 36
    void RemoveAndDelete() override;                                               // 37

    // A blade thrown from the thrower's position at the target.
    void ThrowBlade(int32_t sourceId, int32_t targetId, int32_t x, int32_t y);

    int16_t level = 0;
    int32_t sourceIsPartyMember = 0;
};

// The full-screen picture sequence ("S055DSRT"): it takes the screen, fades
// to black behind a flash, puts up the picture, fades back in, swings the
// display's gamma twice and strikes every creature near its point that its
// selector takes and that fire does not leave unharmed; after a long pause
// it fades out, takes the picture down and gives the screen back. It has no
// cell: Render draws only the picture. Game tick only; Render in the area's
// draw.
class CSpellVisualDeser : public CProjectile {
public:
    // (the include selector; the picture's name, not used: the picture is
    // always "S055DSRT").
    CSpellVisualDeser(const CAIObjectType& selector, const CResourceName& unused);
    ~CSpellVisualDeser() override;                                                 // 0

    void Update() override;                                                        // 3
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;    // 18
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    uint8_t state = 0;                       // 0 waiting for the screen .. 6 fading in at the end
    int32_t showBackground = 0;              // Render draws the picture
    uint16_t phaseTicks = 0;                 // updates of the running fade
    uint16_t holdTicks = 0;                  // updates of the running hold
    CBitmapImage* background = nullptr;      // owned
    CVantorix* viewport = nullptr;
    uint8_t savedGamma = 0;                  // put back on an abort
    uint8_t savedBrightness = 0;
    int32_t cutSceneAtStart = 0;
};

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

// ---- Globe, meteor and the sequences that strike an area -----------------------------------

// The target selector of the sequences that strike an area, from their
// caster's selector: the one that matches anything for a caster of EA 128
// and class 255, else the caster's enemy selector.
namespace sequencetargets {
CAIObjectType FromCaster(const CAIObjectType& caster);
} // namespace sequencetargets

// The globe: a cell placed on a creature for five seconds of game time per
// level. Every 52 updates it strikes every object within 120 pixels that
// matches its selector with an instant projectile carrying copies of its
// effects; its cell plays once with three sounds and holds its last frame;
// at its end time it leaves a last cell and goes. It never takes the screen.
class CSpellVisualGlobe : public CSpellVisualCell {
public:
    static constexpr int16_t PULSE_UPDATES = 51;      // counted down to 0, then a strike
    static constexpr int16_t STRIKE_RADIUS = 120;

    CSpellVisualGlobe(int16_t level, const CResourceName& cell);

    void Update() override;                                                        // 3
    // Placed on the target (in the front list); gone, unplaced, when the
    // target cannot be taken.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t listType) override;                                          // 35

    int16_t pulseCountdown = PULSE_UPDATES;

private:
    void Strike();
};

class CSpellVisualMeteo;

// One falling rock of the meteor: a large-cell burst on a random sequence
// of its cell, falling at its own speed. Its flight and landing come with
// the meteor's update.
class CSpellVisualMeteoRock : public CSpellVisualLargeCellGroup {
public:
    // Draws its speed (30..90), then its sequence.
    CSpellVisualMeteoRock(CSpellVisualMeteo* owner, const CResourceName& cell);

    // Falls onto (x, y) from two view sizes up and to the right, in a list
    // drawn at random; it lands at once when already there. False once it
    // has deleted itself (the registry refused it).
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35
    // The landing: a small shake, a splash, perhaps a brighter screen; the
    // rock then hides and waits, still, for its meteor to remove it. Later
    // passes over the destination count nothing.
    void OnArrival() override;                                                     // 36

    CSpellVisualMeteo* meteo = nullptr;
    CVantorix* viewport = nullptr;
    CDisplayMode* displayMode = nullptr;     // the display mode current at construction
};

// The meteor: a beam from the caster, the screen darkened, a movie, then 40
// to 60 rocks falling round the point it was fired at, and the creatures
// its selector matches near that point struck. Built with all its rocks,
// which it fires round the point, waits for and removes; it holds the
// spell-visual mode from its start to its end.
class CSpellVisualMeteo : public CProjectile {
public:
    static constexpr int32_t MIN_ROCKS = 40;
    static constexpr int32_t ROCK_SPREAD = 21;       // 40..60 rocks
    // The view origin that centres a point on the standard view.
    static constexpr int32_t VIEW_CENTRE_X = 640;
    static constexpr int32_t VIEW_CENTRE_Y = 364;

    // The caster's selector (the all-zero one without a caster). Draws the
    // rock count, then each rock's speed and sequence.
    explicit CSpellVisualMeteo(const CAIObjectType& caster);
    // Deletes the rocks still its own (never fired); fired rocks belong to
    // their area.
    ~CSpellVisualMeteo() override;

    // Registered and placed at (x, y), height 0, list 0; the destination is
    // the view origin that centres the point. Height and list are not used.
    // False once it has deleted itself (the registry refused it).
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35
    void Update() override;                                                        // 3

    uint8_t state = 0;
    uint16_t phaseTicks = 0;
    CVantorix* viewport = nullptr;
    uint8_t savedGamma = 0;
    uint8_t savedBrightness = 0;
    uint8_t rocksLanded = 0;
    uint8_t rockCount = 0;
    int32_t cutSceneAtStart = 0;
    CSpellVisualCell* beam = nullptr;
    int32_t beamId = -1;                     // the beam's id while it is placed
    CPtrList rocks{10};                      // CSpellVisualMeteoRock*, in creation order

private:
    void Start();
    void Rain();
    void Strike();
    void Finale();
    // Gives back what it took and goes.
    void Abort();
    // Removes every rock still registered and forgets them all.
    void RemoveRocks();
};

// The black wave ("S041WAVE"): under the spell-visual mode a casting cell
// ("S041CAST") rides on the caster, shaking the view on its frame 10 from
// level 10 on; at its frame 20 the wave shows at the point, translucent,
// and when it has played once every living creature of the other side in
// sight within 360 pixels (480 from level 10) receives the caster's effects
// and the wave's own damage; then the wave fades out and gives the mode
// back. It moves neither the view nor the interface.
class CSpellVisualBlack : public CSpellVisualCell {
public:
    static constexpr int32_t WAVE_FRAME = 20;        // of the casting cell
    static constexpr int32_t SHAKE_FRAME = 10;
    static constexpr int16_t WIDE_LEVEL = 10;        // wider reach and the shake from here on
    static constexpr int16_t REACH = 360;
    static constexpr int16_t WIDE_REACH = 480;

    // The caster (may be null) and its level. With a caster the selector
    // takes the other side by the 30/31 split.
    CSpellVisualBlack(CGameObject* caster, int16_t level);
    // Deletes the casting cell when it was built but never placed.
    ~CSpellVisualBlack() override;

    void Update() override;                                                        // 3
    // Adds its damage after the caster's effects and stands at the point in
    // the back list; false once it has deleted itself.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    int16_t casterLevel = 0;
    int32_t started = 0;
    int32_t cutSceneAtStart = 0;
    CSpellVisualCell* castingCell = nullptr; // owned until placed, then the area's
    int32_t castingCellId = -1;              // its id once placed

private:
    void Start();
    void Strike();
    // The casting cell's frame; -1 once it is gone (or never showed).
    int32_t CastingFrame();
};

// The fire and ice orbs: a ball of fire ("S056FRBL") rises on an ellipse
// round the target point, flies to it and bursts ("S056FEXP"); a ball of ice
// ("S056ICBL") follows from further along the ellipse and bursts
// ("S056ICBM"). Each burst shakes the view and gives its own damage effect
// (fire, then cold) to everything within 360 pixels of the burst but the
// caster. The speed tells the phase: 0 rising, 30 flying, -1 ending; the
// sparkle value counts the bursts. Holds the spell-visual mode while it
// runs.
class CSpellVisualFirea : public CSpellVisualCell {
public:
    static constexpr uint32_t START_DELAY = 15;
    static constexpr uint32_t ICE_START_DELAY = 45;
    static constexpr int16_t FLIGHT_SPEED = 30;
    static constexpr int16_t BURST_REACH = 360;
    static constexpr uint16_t MOST_ENDING_UPDATES = 75;
    static constexpr int32_t FIRE_DAMAGE_BIT = 0x2000000;
    static constexpr int32_t COLD_DAMAGE_BIT = 0x4000000;

    // Draws its start angle.
    CSpellVisualFirea();
    // Deletes the damage effect when it still has it.
    ~CSpellVisualFirea() override;

    void Update() override;                                                        // 3
    // Placed on the ellipse round the target point (clamped into the area),
    // heading for that point; asks for the mode at once when nobody holds
    // it. False once it has deleted itself (nothing to place it in).
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    CResourceName burstCell;
    CResourceName launchSound;
    CGameEffect* damageEffect = nullptr;     // owned; copied to every victim
    uint16_t radiusX = 0;                    // 320 less the ball's frame width
    uint16_t radiusY = 0;                    // 204 less the height offset
    int32_t angle = 0;                       // degrees, 0..359
    uint16_t endingCounter = 0;
    int32_t started = 0;
    int32_t cutSceneAtStart = 0;

private:
    // The height offset and the ellipse radii from the current cell's first
    // frame of sequence 1, raised by the given lift.
    void MeasureBall(int32_t lift);
    // The ellipse point of the angle round the destination, clamped into
    // the area.
    POINT EllipsePoint() const;
    void Rise();
    void Fly();
    void Burst();
    void StartIceBall();
    void Finish();
};

// The chain lightning: glows lit round its point while a bolt hops among
// the living creatures its selector matches there, then one strike an
// update, nearest first, and a flash. It holds the spell-visual mode and
// the view while it runs.
class CSpellVisualChain : public CProjectile {
public:
    static constexpr int32_t GLOW_COUNT = 9;          // eight on the ring, the last in the centre
    static constexpr int32_t CENTRE_GLOW = 8;
    static constexpr int16_t STRIKE_RANGE = 400;

    explicit CSpellVisualChain(const CAIObjectType& caster);

    void Update() override;                                                        // 3
    // The bolt, while the glows light and the strikes land.
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;    // 18
    // Gathers the living creatures its selector matches in sight within 400
    // pixels of (x, y), nearest first; with none it fizzles at the caster and
    // deletes itself. False once it has deleted itself.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    uint8_t state = 0;
    int16_t phaseTicks = 0;
    POINT boltStart = {0, 0};                // screen points
    POINT boltEnd = {0, 0};
    POINT screenOffset = {0, 0};             // world less screen, 45 more in y
    POSITION memberCursor = nullptr;         // null once past the tail
    CVantorix* viewport = nullptr;
    uint8_t glowsLit = 0;
    uint8_t savedGamma = 0;
    uint8_t savedBrightness = 0;
    int32_t cutSceneAtStart = 0;
    CSpellVisualCell* upperStreak = nullptr;
    CSpellVisualCell* lowerStreak = nullptr;
    int32_t upperStreakId = -1;
    int32_t lowerStreakId = -1;
    CSpellVisualCell* glows[GLOW_COUNT] = {};
    int32_t glowIds[GLOW_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    CPtrList members{10};                    // creature ids (intptr_t), nearest first

private:
    void Start();
    void Flicker();
    void LightGlows();
    void Deliver();
    void Finish();
    void Abort();
    // Takes the member at the cursor as the target and moves the cursor on;
    // the member's position when it can still be found.
    bool NextMember(POINT& at);
};

class CGameSparkleDrift;

// The sky bolt: the view pans up into a gathering storm, its own cell (start,
// loop and end) strikes down into the bottom of the view and rages there,
// and the view pans back down before the spell's effects reach the target.
// While it runs every other creature within reach is out of the picture and
// the area's sight range is cut short.
class CSpellVisualDbolt : public CSpellVisualCell {
public:
    static constexpr uint32_t LOOP_COUNT = 1000;
    static constexpr int DROP_COUNT = 64;
    static constexpr int CLOUD_COUNT = 2;
    static constexpr int16_t CUT_SIGHT_RANGE = 4;
    static constexpr int32_t HIDE_RANGE = 1000;

    explicit CSpellVisualDbolt(const CResourceName& cell);
    // Deletes the great cloud when it was built but never placed.
    ~CSpellVisualDbolt() override;

    void Update() override;                                                        // 3
    // The bolt shows only while visible; the flash is hidden after every draw.
    void Render(CGameArea* area, CDisplayMode* mode, int32_t surface) override;    // 18
    // Placed at the point in the sorted list; false once it has deleted
    // itself.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    // Flipped by every jitter step of every sky bolt.
    static uint8_t jitterPhase;

    uint8_t state = 0;                       // 0..8
    int16_t phaseTicks = 0;                  // updates of the state, counted at the end of each
    CSpellVisualDrift* clouds[CLOUD_COUNT] = {nullptr, nullptr};
    int32_t cloudIds[CLOUD_COUNT] = {-1, -1};
    CGameSparkleDrift* drops[DROP_COUNT] = {};
    int32_t dropIds[DROP_COUNT] = {};
    CSpellVisualCell* greatCloud = nullptr;  // built on leaving the pan up, placed later
    int32_t greatCloudId = -1;
    CSpellVisualCell* flash = nullptr;
    int32_t flashId = -1;
    int16_t savedSightRange = 0;
    int32_t homeViewY = 0;
    int16_t jitter = 0;
    int32_t homeX = 0;
    int32_t setUpDone = 0;
    int32_t cutSceneAtStart = 0;
    int32_t viewTaken = 0;                   // the view's follow is suspended
    int32_t sightCut = 0;                    // the sight range is cut and not yet given back
    int32_t interfaceHidden = 0;             // the sequence flag is set and the pointer hidden
    std::vector<int32_t> hiddenCreatures;

private:
    void SetUp();
    void LeavePanUp(const RECT& view);
    void RunState(const RECT& view);
    void RestoreSight();
    void Finish();
};

// The companion burst: an unseen sequence that takes the view to its point,
// darkens the screen while the companion's burst cell plays there, then
// damages every enemy of the caster in sight within 400 pixels (the
// caster's effects and one damage of the caster's level each) and lets the
// light come back. The burst's cell and sound are named after the caster's
// script name. States 0 (waiting for the mode), 1 (burst and darkness), 3
// (the strike, one update) and 4 (the light returning).
class CSpellVisualCompanionBurst : public CProjectile {
public:
    static constexpr int16_t STRIKE_RANGE = 400;
    static constexpr uint16_t MOST_TINT_UPDATES = 75;

    CSpellVisualCompanionBurst(const CAIObjectType& caster, int16_t level);

    void Update() override;                                                        // 3
    // Stands at the point (sorted list) with the view's corner kept as its
    // destination; false once it has deleted itself.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    uint8_t state = 0;
    uint16_t phaseTicks = 0;
    int16_t casterLevel = 0;
    CVantorix* viewport = nullptr;
    int32_t started = 0;                     // the burst has begun (and the view is borrowed)
    int32_t cutSceneAtStart = 0;
    CResourceName burstCell;
    CResourceName burstSound;

private:
    void Begin();
    void Strike();
    void Finish();
    void Abort();
};

// The cannon: the screen darkens round its target while the view drifts
// right and up, a movie plays, then the blast stands on the target with a
// tremor and the spell's effects reach the target as the blast ends. A
// target that is or falls dead ends it at once with nothing delivered. Its
// cell is chosen when it runs (the name given is not used). Game tick only;
// Render runs inside the area's draw.
class CSpellVisualMecha : public CSpellVisualCell {
public:
    enum : uint8_t { START = 0, DRIFT = 1, MOVIE = 2, PAUSE = 3, BLAST = 5 };
    // The view's corner lies this far up and left of the target point.
    static constexpr int32_t VIEW_OFFSET_X = 640;
    static constexpr int32_t VIEW_OFFSET_Y = 409;
    static constexpr int32_t DRIFT_RIGHT = 16;
    static constexpr int32_t DRIFT_UP = 12;
    static constexpr int16_t MOST_DRIFT_UPDATES = 64;
    static constexpr int16_t PAUSE_UPDATES = 45;     // the blast shows once exceeded
    static constexpr int16_t SOUND_FRAME = 34;

    explicit CSpellVisualMecha(const CResourceName& unused);

    void Update() override;                                                        // 3
    // Stands one pixel left of and one below the point, in the front list.
    // False once it has deleted itself.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    uint8_t state = START;
    int16_t phaseTicks = 0;                  // raised at the start of every update
    int32_t setUpDone = 0;                   // the darkness started, the view taken
    int32_t cutSceneAtStart = 0;

private:
    void SetUp();
    void Drift();
    void EndMovie();
    // The light comes back to the viewport's own, over a held tint or, when
    // the darkness has already run out, over a new one.
    void GiveLightBack();
    void Abort();
};

class CVisibility;

// The winged figure of the gate procession: its after-images grow while it
// moves and shrink while it stands, it plays its sequence once and holds the
// last frame, and with a speed it flies to its point and hides there.
class CSpellVisualCelhPulse : public CSpellVisualCellPulse {
public:
    using CSpellVisualCellPulse::CSpellVisualCellPulse;

    void Update() override;                                                        // 3
};

// The gate procession: the caster fades out, the screen darkens, a gate
// opens and a winged figure rises, crosses the view twice and strikes the
// enemies; a rider hatches, a sun climbs through falling light, arrows fall,
// a movie plays and a blast loops with the display pulsing; then every enemy
// in reach receives the spell's effects and the caster fades back in. It
// holds the spell-visual mode, the view and the interface while it runs, and
// takes the onlookers out of the picture.
class CSpellVisualCelh : public CProjectile {
public:
    static constexpr int DROP_COUNT = 64;
    static constexpr int16_t ENEMY_RANGE = 400;
    static constexpr int16_t ONLOOKER_RANGE = 1000;

    // The caster may be null; a creature caster's enemies are its targets.
    explicit CSpellVisualCelh(CGameObject* caster);
    // Deletes the children it built but never placed.
    ~CSpellVisualCelh() override;

    void Update() override;                                                        // 3
    // Only in the caster's area; false once it has deleted itself.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    // Flipped by every rail step of every gate procession: a rail cell is
    // left only while it is set.
    static uint8_t railToggle;

    uint8_t state = 0;                       // 26 and above: the caster returns
    uint16_t phaseTicks = 0;
    CVantorix* viewport = nullptr;
    POINT figureStop = {0, 0};
    int16_t savedSightRange = 0;
    uint8_t savedGamma = 0;
    uint8_t savedBrightness = 0;
    int32_t savedTranslucency = 0;           // the caster's, 0 opaque .. 255 invisible
    int32_t casterTranslucency = 0;
    POINT casterCorner = {0, 0};             // the view's corner over the caster
    int32_t cutSceneAtStart = 0;
    CVisibility* sight = nullptr;
    CPtrList enemies{10};                    // ids (intptr_t)
    CPtrList onlookers{10};                  // ids (intptr_t) taken out of the picture
    POINT figureHome = {0, 0};
    CSpellVisualCelhPulse* figure = nullptr;
    CSpellVisualCell* gate = nullptr;
    CSpellVisualCell* shell = nullptr;
    CSpellVisualCell* rider = nullptr;
    CSpellVisualCell* sun = nullptr;
    CSpellVisualCell* approach = nullptr;    // built with the sun, placed later
    CSpellVisualCell* glory = nullptr;       // built with the sun, placed later
    CSpellVisualCell* arrows = nullptr;
    CGameSparkleDrift* drops[DROP_COUNT] = {};
    CSpellVisualCell* blast = nullptr;
    int32_t figureId = -1;
    int32_t gateId = -1;
    int32_t shellId = -1;
    int32_t riderId = -1;
    int32_t sunId = -1;
    int32_t approachId = -1;
    int32_t gloryId = -1;
    int32_t arrowsId = -1;
    int32_t dropIds[DROP_COUNT] = {};
    int32_t blastId = -1;
    int32_t viewTaken = 0;                   // the view's follow is suspended
    int32_t interfaceHidden = 0;
    int32_t enemiesHidden = 0;               // hidden and not yet given back
    int32_t glorySoundPlayed = 0;

private:
    void Start();
    void RunState();
    void FadeOut();
    void OpenGate();
    void ReturnFigure();
    void StrikeFromAbove();
    void HatchRider();
    void RaiseSun();
    void EndGlory();
    void PlaceBlast();
    void ReturnCaster();
    void Abort();
    // Both waits count the update and answer true while the sequence waits.
    bool WaitDark();
    bool WaitLight();
    void DarkenView();
    void DimSight();
    void RestoreSight();
    void HideEnemies();
    void RestoreEnemies();
    void RemoveChildren();
    void Finish();
};

// The rune: the light turns a dark green and a movie plays; then a great
// rune draws itself at the point, four globes round it light one by one, a
// central globe bursts with a flash of the display corrections and a heavy
// shake, and everything its selector matches within reach in sight
// receives the spell's effects.
class CSpellVisualRune : public CSpellVisualCell {
public:
    static constexpr int16_t FIRST_PHASE = -2;   // waiting for the darkness
    static constexpr int16_t MOVIE_PHASE = -1;
    static constexpr int GLOBE_COUNT = 4;
    static constexpr int16_t STRIKE_RADIUS = 400;

    CSpellVisualRune(const CAIObjectType& caster, const CResourceName& unused);

    void Update() override;                                                        // 3
    // Placed a little below the point, in the back list; false once it has
    // deleted itself.
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    int16_t phase = FIRST_PHASE;
    int16_t waitTicks = 0;
    int16_t globesLit = 0;
    int32_t started = 0;
    int32_t setUpDone = 0;
    uint8_t savedGamma = 0;
    uint8_t savedBrightness = 0;
    int32_t cutSceneAtStart = 0;
    CSpellVisualCell* centralGlobe = nullptr;
    int32_t centralGlobeId = -1;
    CSpellVisualCell* globes[GLOBE_COUNT] = {};
    int32_t globeIds[GLOBE_COUNT] = {-1, -1, -1, -1};

private:
    void SetUp();
    void PlaceGlobes();
    void Strike();
    void RemoveGlobes(bool central);
};

// The spirit: plays on its target, riding on it, under the spell-visual
// mode; on its strike frame the screen flashes, the ground shakes by 8 per
// strike and the target is struck a number of times that grows with the
// level (kept in the repeat count), each strike its own attack roll with the
// power as bonus. A last strike that misses shows the fizzle. An abort only
// gives the mode back.
class CSpellVisualSpiri : public CSpellVisualCell {
public:
    static constexpr int16_t STRIKE_FRAME = 70;
    static constexpr int32_t SHAKE_PER_STRIKE = 8;

    CSpellVisualSpiri(int16_t level, const CResourceName& cell);

    void Update() override;                                                        // 3
    // Adds its own damage after the caster's effects, stands on the target's
    // point and asks for the mode when nobody holds it. False once it has
    // deleted itself (the registry refused it).
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    uint8_t power = 0;                       // 1..3
    int32_t started = 0;
    int32_t cutSceneAtStart = 0;

private:
    void Strike();
};

// The point strike ("SP31CLLT"), with its own sound and its arrival sound:
// one cell at a point that, on its strike frame, damages every object in
// sight within 120 pixels (friends and the caster too: its selector matches
// anything) with a damage of its own, never with what the caster gave it,
// and flashes and shakes the view. It takes no mode and has no abort; it
// moves the view only for a creature target outside a cut scene (the
// sparkle-colour field keeps that flag).
class CSpellVisualCalll : public CSpellVisualCell {
public:
    static constexpr int16_t STRIKE_FRAME = 5;
    static constexpr int16_t STRIKE_RADIUS = 120;

    explicit CSpellVisualCalll(int16_t level);

    void Update() override;                                                        // 3
    // False once it has deleted itself (the registry refused it).
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    bool TakesView() const { return m_sparkleColour != 0; }

    int16_t casterLevel = 0;

private:
    void Strike();
};

// The conflagration: the view spirals in round its caster while a whirl
// plays about it, the screen goes dark, the onlookers near the target
// vanish, a movie plays, then its own cell burns on the target (which turns
// half translucent) and, on the cell's fiftieth frame, the caster's effects
// reach it. The sight range falls to 4 during the spiral and comes back with
// the fire. An abort gives back what the sequence took.
class CSpellVisualConfl : public CSpellVisualCell {
public:
    static constexpr int16_t LEAST_SIGHT_RANGE = 4;
    static constexpr int32_t HIDE_RANGE = 1000;
    static constexpr uint8_t WAIT_MASK = 180;

    // Draws the spiral's start angle.
    explicit CSpellVisualConfl(const CResourceName& cell);
    // Deletes the whirl when it was built but never placed.
    ~CSpellVisualConfl() override;

    void Update() override;                                                        // 3
    // Placed at the point in the back list; the spiral turns the other way
    // for a caster of alignment 0x13, 0x23 or 0x33. False once it has
    // deleted itself (no caster, or the registry refused it).
    bool Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;                                             // 35

    uint8_t state = 0;                       // 0, 1, 2, 3, 4, 6, 7
    uint16_t phaseTicks = 0;
    int32_t spiralRadius = 0;
    int32_t spiralAngle = 0;                 // degrees, 0..359
    int32_t angleStep = 0;                   // +15 or -15 degrees an update
    int16_t savedSightRange = 0;
    int32_t tintWaitDone = 0;
    int32_t cutSceneAtStart = 0;
    CSpellVisualCell* whirl = nullptr;       // built on starting, placed in state 1
    int32_t whirlId = -1;
    int32_t viewTaken = 0;                   // the view's follow is suspended
    int32_t interfaceHidden = 0;             // the sequence flag is set and the pointer hidden
    int32_t viewRectChanged = 0;             // the view rectangle is the whole screen
    std::vector<int32_t> hiddenCreatures;

private:
    void Start();
    void PlaceWhirl();
    void Spiral();
    void Darken();
    void HideOnlookersAndPlayMovie();
    void Ignite();
    void Burn();
    void Finish();
    void Abort();
    void RestoreSight();
    void RestoreHidden();
    void RemoveWhirl();
};

// (end of globe, meteor and the sequences that strike an area)
