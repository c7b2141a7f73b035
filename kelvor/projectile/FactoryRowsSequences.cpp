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
namespace knifeforcerows {

CProjectile* MakeIceKnife(uint16_t /*type*/, CGameObject* /*source*/, int16_t /*value*/, CSpell* /*spell*/)
{
    return new CSpellVisualIcekn(1, CResourceName("S025PROJ"));
}

CProjectile* MakeForceMissile(uint16_t /*type*/, CGameObject* /*source*/, int16_t /*value*/, CSpell* /*spell*/)
{
    return new CSpellVisualForce(1, CResourceName("S045FMSL"), 16, 1);
}

CProjectile* MakeGreenGrenade(uint16_t /*type*/, CGameObject* /*source*/, int16_t /*value*/, CSpell* /*spell*/)
{
    return new CSpellVisualForce(1, CResourceName("FRBLGREN"), 1, 0);
}

} // namespace knifeforcerows

std::vector<Row> KnifeForceRows()
{
    using namespace knifeforcerows;
    return {{221, 221, &MakeIceKnife}, {227, 227, &MakeForceMissile}, {281, 281, &MakeGreenGrenade}};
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
