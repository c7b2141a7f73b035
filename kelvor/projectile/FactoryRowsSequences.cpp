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
namespace skullrows {

// The leader's value is the caster's level.
CProjectile* MakeSkullLeader(uint16_t, CGameObject*, int16_t value, CSpell*)
{
    return new CSpellVisualSkull(value);
}

CProjectile* MakeSkull(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return new CSpellVisualSkmb;
}

} // namespace skullrows

std::vector<Row> SkullRows()
{
    return {
        {216, 216, &skullrows::MakeSkullLeader},
        {217, 217, &skullrows::MakeSkull},
    };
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
namespace sleeprows {

// The classes built with the factory's value alone.
template <class T>
CProjectile* ByValue(uint16_t, CGameObject*, int16_t value, CSpell*)
{
    return new T(value);
}

CProjectile* HoldBurst(uint16_t, CGameObject*, int16_t value, CSpell*)
{
    return new CSpellVisualHoldu(value, CResourceName("S037HOLD"), 2);
}

// Aimed at the other side of the source; without a source, allegiance 0.
CProjectile* SpreadBurst(uint16_t, CGameObject* source, int16_t, CSpell*)
{
    return new CSpellVisualTravelGroup(source != nullptr ? source->GetAIType().m_allegiance : 0);
}

} // namespace sleeprows

std::vector<Row> SleepStrengthBurstRows()
{
    using namespace sleeprows;
    return {
        {222, 222, &ByValue<CSpellVisualPacif>},
        {223, 223, &ByValue<CSpellVisualStrength>},
        {228, 228, &ByValue<CSpellVisualIstm>},
        {237, 237, &HoldBurst},
        {240, 240, &SpreadBurst},
        {287, 287, &ByValue<CSpellVisualStrengthScaled>},
    };
}
// (end of sleep, strength and burst rows)

// ---- Ball ring and spiralling shadow -------------------------------------------------
std::vector<Row> RingShadowRows()
{
    return {};
}
// (end of ring and shadow rows)

// ---- Converging shroud ---------------------------------------------------------------
namespace shroudrows {

CProjectile* Shroud(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return new CSpellVisualShrou(CResourceName("S048CRTR"));
}

} // namespace shroudrows

std::vector<Row> ShroudRows()
{
    return {{229, 229, &shroudrows::Shroud}};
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
