// The projectile factory's rows of the spell visual sequences. Until a type
// has its row here, the factory builds it as the plain instant projectile
// (see ProjectileFactory.h). Each section gives the rows of one family of
// sequences; the table joins them on first use.
#include "projectile/ProjectileFactory.h"

#include "visual/SpellVisualSequences.h"

#include "creature/ObjCreature.h"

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
namespace swarmorbrows {

CProjectile* Swarm(uint16_t, CGameObject* source, int16_t value, CSpell*)
{
    return new CSpellVisualSwarm(CResourceName("S030SWPR"), value, source);
}

CProjectile* SwarmProjectile(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return new CSpellVisualSwpr(CResourceName("S030SWPR"));
}

// A creature throws with its strength and exceptional strength, each a
// signed byte of its computed statistics; type 279 makes its orb the third
// colour. Anything else throws with the value as its strength.
CProjectile* Orb(uint16_t type, CGameObject* source, int16_t value, CSpell*)
{
    constexpr uint16_t kOrangeOrbType = 279;
    constexpr int16_t kOrangeLevel = 3;
    if (source != nullptr && source->GetObjectType() == CGameObject::TYPE_CREATURE) {
        const CComputedStats& stats = static_cast<CGameSprite*>(source)->GetDerivedStats();
        return new CSpellVisualChrom(type == kOrangeOrbType ? kOrangeLevel : value,
                                     static_cast<int16_t>(static_cast<int8_t>(stats.m_strength)),
                                     static_cast<int16_t>(static_cast<int8_t>(stats.m_strengthExtra)));
    }
    return new CSpellVisualChrom(value, value, 0);
}

} // namespace swarmorbrows

std::vector<Row> SwarmOrbRows()
{
    return {{24, 24, &swarmorbrows::Orb},
            {218, 218, &swarmorbrows::Swarm},
            {219, 219, &swarmorbrows::SwarmProjectile},
            {279, 279, &swarmorbrows::Orb}};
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
