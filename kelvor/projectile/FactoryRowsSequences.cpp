// The projectile factory's rows of the spell visual sequences. Until a type
// has its row here, the factory builds it as the plain instant projectile
// (see ProjectileFactory.h). Each section gives the rows of one family of
// sequences; the table joins them on first use.
#include "projectile/ProjectileFactory.h"

#include "visual/SpellVisualSequences.h"

#include <vector>

namespace factoryrowssequences {

using projectilefactory::Row;

// ---- Homing missiles, volleys and the serpent ----------------------------------------
std::vector<Row> MissileRows()
{
    return {};
}
// (end of missile rows)

// ---- Skull swarm ---------------------------------------------------------------------
std::vector<Row> SkullRows()
{
    return {};
}
// (end of skull rows)

// ---- Insect swarm and coloured orb ---------------------------------------------------
std::vector<Row> SwarmOrbRows()
{
    return {};
}
// (end of swarm and orb rows)

// ---- Ice knife and force missile -----------------------------------------------------
std::vector<Row> KnifeForceRows()
{
    return {};
}
// (end of knife and force rows)

// ---- Mass sleep, strength visuals, hold and spread bursts ----------------------------
std::vector<Row> SleepStrengthBurstRows()
{
    return {};
}
// (end of sleep, strength and burst rows)

// ---- Ball ring and spiralling shadow -------------------------------------------------
namespace ringshadowrows {

CProjectile* Shadow(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return new CSpellVisualStori;
}

CProjectile* Ring(uint16_t, CGameObject*, int16_t value, CSpell*)
{
    return new CSpellVisualBalllRing(value);
}

CProjectile* Ball(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return new CSpellVisualBalll;
}

} // namespace ringshadowrows

std::vector<Row> RingShadowRows()
{
    return {{205, 205, &ringshadowrows::Shadow},
            {224, 224, &ringshadowrows::Ring},
            {225, 225, &ringshadowrows::Ball}};
}
// (end of ring and shadow rows)

// ---- Converging shroud ---------------------------------------------------------------
std::vector<Row> ShroudRows()
{
    return {};
}
// (end of shroud rows)

} // namespace factoryrowssequences

std::span<const projectilefactory::Row> projectilefactory::SequenceRows()
{
    using namespace factoryrowssequences;
    static const std::vector<Row> rows = [] {
        std::vector<Row> all;
        for (const std::vector<Row>& section :
             {MissileRows(), SkullRows(), SwarmOrbRows(), KnifeForceRows(), SleepStrengthBurstRows(),
              RingShadowRows(), ShroudRows()})
            all.insert(all.end(), section.begin(), section.end());
        return all;
    }();
    return rows;
}
