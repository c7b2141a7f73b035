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

// ---- Cloud sweep and howl rows ------------------------------------------------------------
namespace ckllhowlrows {

CProjectile* CloudSweep(uint16_t, CGameObject* source, int16_t, CSpell*)
{
    return new CSpellVisualCkllSweep(source);
}

// The howl aims at the side opposite its caster's allegiance (0 without a
// caster).
CProjectile* Howl(uint16_t, CGameObject* source, int16_t value, CSpell*)
{
    const uint8_t allegiance = source != nullptr ? source->GetAIType().m_allegiance : 0;
    return new CSpellVisualHowl(value, allegiance, CResourceName("S055PSKL"));
}

} // namespace ckllhowlrows

std::vector<Row> CkllHowlRows()
{
    return {{230, 230, &ckllhowlrows::CloudSweep}, {231, 231, &ckllhowlrows::Howl}};
}
// (end of sweep and howl rows)

// ---- Blade storm and following strike rows ------------------------------------------------
namespace bladeaxofvrows {

// The storm strikes with the caster's level as its dice count.
CProjectile* BladeStorm(uint16_t, CGameObject* source, int16_t value, CSpell*)
{
    return new CSpellVisualBlade(value, source, CResourceName("S057BACK"));
}

// The strike keeps a copy of the caster's selector for its enemy test.
CProjectile* FollowingStrike(uint16_t, CGameObject* source, int16_t value, CSpell*)
{
    const CAIObjectType selector = source != nullptr ? source->GetAIType() : CProjectile::allZeroSelector;
    return new CSpellVisualAxofv(value, selector, CResourceName("S031AXST"));
}

} // namespace bladeaxofvrows

std::vector<Row> BladeAxofvRows()
{
    return {{232, 232, &bladeaxofvrows::BladeStorm}, {241, 241, &bladeaxofvrows::FollowingStrike}};
}
// (end of blade storm and following strike rows)

// ---- Falling strike and bomb volleys rows -------------------------------------------------
namespace volleyrows {

CProjectile* StrikeVolley(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return new CSpellVisualStrikeVolley(255, 128, 0);
}

// The value is the number of bombs.
CProjectile* BlueBombVolley(uint16_t, CGameObject*, int16_t value, CSpell*)
{
    return new CSpellVisualElystVolley(value, 32, 32, 255);
}

CProjectile* OrangeBombVolley(uint16_t, CGameObject*, int16_t value, CSpell*)
{
    return new CSpellVisualElystVolley(value, 240, 147, 16);
}

} // namespace volleyrows

std::vector<Row> VolleyRows()
{
    using namespace volleyrows;
    return {
        {233, 233, &StrikeVolley},
        {239, 239, &BlueBombVolley},
        {280, 280, &OrangeBombVolley},
    };
}
// (end of strike and bomb volleys rows)

// ---- Abyss rows ---------------------------------------------------------------------------
namespace abyssrows {

CProjectile* Abyss(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return new CSpellVisualAbyss;
}

} // namespace abyssrows

std::vector<Row> AbyssRows()
{
    return {{234, 234, &abyssrows::Abyss}};
}
// (end of abyss rows)

// ---- Three-form missile and picture sequence rows -----------------------------------------
namespace slbldeserrows {

CProjectile* ThreeFormMissile(uint16_t, CGameObject*, int16_t value, CSpell*)
{
    return new CSpellVisualSlbl(value);
}

CProjectile* PictureSequence(uint16_t, CGameObject* source, int16_t, CSpell*)
{
    auto* pSequence = new CSpellVisualDeser(CProjectile::allZeroSelector, CResourceName("S055DSRT"));
    projectilefactory::ApplyEnemySelectorRule(*pSequence, source);
    return pSequence;
}

} // namespace slbldeserrows

std::vector<Row> SlblDeserRows()
{
    return {{238, 238, &slbldeserrows::ThreeFormMissile}, {244, 244, &slbldeserrows::PictureSequence}};
}
// (end of three-form missile and picture sequence rows)

// ---- Darkening sequence and power words rows ----------------------------------------------
namespace stygipowerwordrows {

// Aimed at the caster's enemies (the factory's enemy-selector rule).
CProjectile* Darkening(uint16_t, CGameObject* source, int16_t, CSpell*)
{
    auto* pDarkening = new CSpellVisualStygi(CProjectile::allZeroSelector, CResourceName("S075WDSH"));
    projectilefactory::ApplyEnemySelectorRule(*pDarkening, source);
    return pDarkening;
}

// A source that is no creature counts as allegiance 0.
CProjectile* BlindingBurst(uint16_t, CGameObject* source, int16_t, CSpell*)
{
    const uint8_t nAllegiance = source != nullptr && source->GetObjectType() == CGameObject::TYPE_CREATURE
                                    ? source->GetAIType().m_allegiance
                                    : uint8_t{0};
    return new CSpellVisualPwbli(nAllegiance, CResourceName("S085PWBD"));
}

CProjectile* SingleTargetStrike(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return new CSpellVisualPwkil(CResourceName("S099BLAD"));
}

} // namespace stygipowerwordrows

std::vector<Row> StygiPowerWordRows()
{
    using namespace stygipowerwordrows;
    return {{248, 248, &Darkening}, {252, 252, &BlindingBurst}, {265, 265, &SingleTargetStrike}};
}
// (end of darkening sequence and power words rows)

// ---- Globe, meteor and the sequences that strike an area: rows ---------------------------
namespace globemeteorows {

// A copy of the source's own selector, or the all-zero one without a source.
CAIObjectType SourceSelector(CGameObject* source)
{
    return source != nullptr ? source->GetAIType() : CProjectile::allZeroSelector;
}

CProjectile* BlackWave(uint16_t, CGameObject* source, int16_t value, CSpell*)
{
    return new CSpellVisualBlack(source, value);
}

CProjectile* FireOrbs(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return new CSpellVisualFirea;
}

CProjectile* ChainLightning(uint16_t, CGameObject* source, int16_t, CSpell*)
{
    return new CSpellVisualChain(SourceSelector(source));
}

CProjectile* Meteor(uint16_t, CGameObject* source, int16_t, CSpell*)
{
    return new CSpellVisualMeteo(SourceSelector(source));
}

CProjectile* SkyBolt(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return new CSpellVisualDbolt(CResourceName("S083BOLT"));
}

CProjectile* CompanionBurst(uint16_t, CGameObject* source, int16_t value, CSpell*)
{
    return new CSpellVisualCompanionBurst(SourceSelector(source), value);
}

CProjectile* Cannon(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return new CSpellVisualMecha(CResourceName("S087BLST"));
}

CProjectile* GateProcession(uint16_t, CGameObject* source, int16_t, CSpell*)
{
    return new CSpellVisualCelh(source);
}

CProjectile* Rune(uint16_t, CGameObject* source, int16_t, CSpell*)
{
    return new CSpellVisualRune(SourceSelector(source), CResourceName("S914RUNE"));
}

CProjectile* Spirit(uint16_t, CGameObject*, int16_t value, CSpell*)
{
    return new CSpellVisualSpiri(value, CResourceName("SP24SPHM"));
}

CProjectile* PointStrike(uint16_t, CGameObject*, int16_t value, CSpell*)
{
    return new CSpellVisualCalll(value);
}

CProjectile* Globe(uint16_t, CGameObject*, int16_t value, CSpell*)
{
    return new CSpellVisualGlobe(value, CResourceName("S062GLOB"));
}

CProjectile* Raising(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return new CSpellVisualBless(CResourceName("SP62RDED"));
}

CProjectile* Conflagration(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return new CSpellVisualConfl(CResourceName("S092CONF"));
}

} // namespace globemeteorows

std::vector<Row> GlobeMeteoRows()
{
    using namespace globemeteorows;
    return {
        {242, 242, &BlackWave},
        {245, 245, &FireOrbs},
        {246, 246, &ChainLightning},
        {249, 249, &Meteor},
        {250, 250, &SkyBolt},
        {251, 251, &CompanionBurst},
        {253, 253, &Cannon},
        {254, 254, &GateProcession},
        {255, 255, &Rune},
        {260, 260, &Spirit},
        {261, 261, &PointStrike},
        {266, 266, &Globe},
        {268, 268, &Raising},
        {270, 270, &Conflagration},
    };
}
// (end of globe, meteor and the sequences that strike an area: rows)

} // namespace factoryrowssequences

std::span<const projectilefactory::Row> projectilefactory::SequenceRows()
{
    using namespace factoryrowssequences;
    static const std::vector<Row> rows = [] {
        std::vector<Row> all;
        for (const std::vector<Row>& section :
             {MissileRows(), SkullRows(), SwarmOrbRows(), KnifeForceRows(), SleepStrengthBurstRows(),
              RingShadowRows(), ShroudRows(), CkllHowlRows(), BladeAxofvRows(), VolleyRows(), AbyssRows(),
              SlblDeserRows(), StygiPowerWordRows(), GlobeMeteoRows()})
            all.insert(all.end(), section.begin(), section.end());
        return all;
    }();
    return rows;
}
