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
namespace missilerows {

constexpr uint32_t kLuminance = 0x40;

CProjectile* Missile(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return new CSpellVisualMmiss(CResourceName("SPMAGMIS"), kLuminance);
}

// The fire-ball missiles: one sequence, never mirrored, their own trail.
CProjectile* FireballMissile(const char* cell, int16_t sparkleColour)
{
    auto* pMissile = new CSpellVisualMmiss(CResourceName(cell), kLuminance);
    pMissile->SetSparkleColour(sparkleColour);
    pMissile->SetMirrorFarDirections(0);
    pMissile->SetDirectionCount(1);
    return pMissile;
}

CProjectile* YellowMissile(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return FireballMissile("FRBLYLLO", 4);
}

CProjectile* BlueMissile(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return FireballMissile("FRBLBLUE", 2);
}

// A run of volleys: the first type of the run (its missile's type) less one
// gives both the child index and, subtracted from the type, the count.
template <uint16_t ChildIndex>
CProjectile* Volley(uint16_t type, CGameObject*, int16_t, CSpell*)
{
    return new CSpellVisualVolley(static_cast<int16_t>(type - ChildIndex), static_cast<int16_t>(ChildIndex), 1);
}

CProjectile* Serpent(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return new CSpellVisualAdder;
}

} // namespace missilerows

std::vector<Row> MissileRows()
{
    using namespace missilerows;
    return {
        {206, 206, &Missile},
        {207, 215, &Volley<205>},
        {220, 220, &Serpent},
        {273, 273, &YellowMissile},
        {274, 277, &Volley<272>},
        {282, 282, &BlueMissile},
        {283, 286, &Volley<281>},
    };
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
std::vector<Row> RingShadowRows()
{
    return {};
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
