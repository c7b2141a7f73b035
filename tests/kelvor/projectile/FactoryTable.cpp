// The factory's table of the spell visual sequences: the class each type
// builds, the index it carries, the volleys' children, the meteor's rocks and
// selector, and the classless types across the whole range.
#include "kelvor/visual/VisualHarness.h"

#include "visual/SpellVisualSequences.h"

#include "creature/ObjCreature.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace factorytabletest {

using visualtest::Owned;
using visualtest::Make;

// The class name of the object as written in the code. Compared by name so
// that the table can name every class it makes.
std::string ClassName(const CProjectile& projectile)
{
    int status = 0;
    char* pName = abi::__cxa_demangle(typeid(projectile).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && pName != nullptr ? pName : typeid(projectile).name();
    std::free(pName);
    return name;
}

struct Row {
    uint16_t first;
    uint16_t last;
    const char* cls;
};

// Every type whose class is a spell visual sequence.
const Row kSequenceRows[] = {
    {24, 24, "CSpellVisualChrom"},
    {205, 205, "CSpellVisualStori"},
    {206, 206, "CSpellVisualMmiss"},
    {207, 215, "CSpellVisualVolley"},
    {216, 216, "CSpellVisualSkull"},
    {217, 217, "CSpellVisualSkmb"},
    {218, 218, "CSpellVisualSwarm"},
    {219, 219, "CSpellVisualSwpr"},
    {220, 220, "CSpellVisualAdder"},
    {221, 221, "CSpellVisualIcekn"},
    {222, 222, "CSpellVisualPacif"},
    {223, 223, "CSpellVisualStrength"},
    {224, 224, "CSpellVisualBalllRing"},
    {225, 225, "CSpellVisualBalll"},
    {227, 227, "CSpellVisualForce"},
    {228, 228, "CSpellVisualIstm"},
    {229, 229, "CSpellVisualShrou"},
    {230, 230, "CSpellVisualCkllSweep"},
    {231, 231, "CSpellVisualHowl"},
    {232, 232, "CSpellVisualBlade"},
    {233, 233, "CSpellVisualStrikeVolley"},
    {234, 234, "CSpellVisualAbyss"},
    {237, 237, "CSpellVisualHoldu"},
    {238, 238, "CSpellVisualSlbl"},
    {239, 239, "CSpellVisualElystVolley"},
    {240, 240, "CSpellVisualTravelGroup"},
    {241, 241, "CSpellVisualAxofv"},
    {242, 242, "CSpellVisualBlack"},
    {244, 244, "CSpellVisualDeser"},
    {245, 245, "CSpellVisualFirea"},
    {246, 246, "CSpellVisualChain"},
    {248, 248, "CSpellVisualStygi"},
    {249, 249, "CSpellVisualMeteo"},
    {250, 250, "CSpellVisualDbolt"},
    {251, 251, "CSpellVisualCompanionBurst"},
    {252, 252, "CSpellVisualPwbli"},
    {253, 253, "CSpellVisualMecha"},
    {254, 254, "CSpellVisualCelh"},
    {255, 255, "CSpellVisualRune"},
    {260, 260, "CSpellVisualSpiri"},
    {261, 261, "CSpellVisualCalll"},
    {265, 265, "CSpellVisualPwkil"},
    {266, 266, "CSpellVisualGlobe"},
    {268, 268, "CSpellVisualBless"},
    {270, 270, "CSpellVisualConfl"},
    {273, 273, "CSpellVisualMmiss"},
    {274, 277, "CSpellVisualVolley"},
    {279, 279, "CSpellVisualChrom"},
    {280, 280, "CSpellVisualElystVolley"},
    {281, 281, "CSpellVisualForce"},
    {282, 282, "CSpellVisualMmiss"},
    {283, 286, "CSpellVisualVolley"},
    {287, 287, "CSpellVisualStrengthScaled"},
};

const std::set<uint16_t> kClassless = {6,  9,  14, 19, 21, 29, 31, 34,  36,  39,  43,  44,
                                       46, 58, 60, 61, 62, 63, 99, 106, 107, 258, 262};

} // namespace factorytabletest

using factorytabletest::ClassName;
using factorytabletest::Make;

// Each type of the table builds its class carrying its index, without a
// source and with a creature source alike.
TEST_F(ProjectileTest, FactoryTableBuildsEachSequenceTypesClass)
{
    CGameSprite& caster = NewCreature({300, 240}, 2);
    for (CGameObject* source : {static_cast<CGameObject*>(nullptr), static_cast<CGameObject*>(&caster)}) {
        SCOPED_TRACE(source != nullptr ? "creature source" : "no source");
        for (const factorytabletest::Row& row : factorytabletest::kSequenceRows)
            for (uint16_t type = row.first; type <= row.last; ++type) {
                factorytabletest::Owned projectile = Make(type, source);
                ASSERT_NE(projectile, nullptr) << type;
                EXPECT_EQ(projectile->GetProjectileIndex(), type - 1) << type;
                const std::string name = ClassName(*projectile);
                EXPECT_EQ(name, row.cls) << type;
            }
    }
}

// Across the whole range: the 23 classless types build nothing, every other
// type its projectile with its index (type 271 reads its class from the
// spell, which is not given here).
TEST_F(ProjectileTest, FactoryTableCoversEveryTypeOrNoneForTheClassless)
{
    for (uint16_t type = 1; type <= CProjectile::TYPE_COUNT; ++type) {
        factorytabletest::Owned projectile = Make(type);
        if (factorytabletest::kClassless.count(type) != 0 || type == 271) {
            EXPECT_EQ(projectile, nullptr) << type;
            continue;
        }
        ASSERT_NE(projectile, nullptr) << type;
        EXPECT_EQ(projectile->GetProjectileIndex(), type - 1) << type;
    }
    EXPECT_EQ(factorytabletest::kClassless.size(), 23u);
}

// The volleys: type - 205 children of type 206, each carrying its index.
TEST_F(ProjectileTest, FactoryTableVolleysCarryTheirCountOfMissiles)
{
    struct Case {
        uint16_t type;
        int children;
        uint16_t childIndex;
    };
    for (const Case& c : {Case{207, 2, 205}, Case{215, 10, 205}, Case{274, 2, 272}, Case{286, 5, 281}}) {
        factorytabletest::Owned projectile = Make(c.type);
        auto* pVolley = dynamic_cast<CSpellVisualVolley*>(projectile.get());
        ASSERT_NE(pVolley, nullptr) << c.type;
        EXPECT_EQ(pVolley->childCount, c.children) << c.type;
        ASSERT_EQ(pVolley->children.GetCount(), c.children) << c.type;
        for (POSITION pos = pVolley->children.GetHeadPosition(); pos != nullptr;)
            EXPECT_EQ(static_cast<CProjectile*>(pVolley->children.GetNext(pos))->GetProjectileIndex(), c.childIndex)
                << c.type;
    }
}

// Type 249: a meteor of 40 to 60 rocks, aimed at EA 200 without a source and
// at everything for a source of EA 128 and class 255.
TEST_F(ProjectileTest, FactoryTableMeteorHoldsItsRocksAndAimsByTheSourcesSelector)
{
    for (unsigned seed = 1; seed <= 8; ++seed) {
        crt::srand(seed);
        factorytabletest::Owned projectile = Make(249);
        auto* pMeteo = dynamic_cast<CSpellVisualMeteo*>(projectile.get());
        ASSERT_NE(pMeteo, nullptr);
        EXPECT_GE(pMeteo->rockCount, 40);
        EXPECT_LE(pMeteo->rockCount, 60);
        EXPECT_EQ(pMeteo->rocks.GetCount(), pMeteo->rockCount);
        EXPECT_EQ(pMeteo->m_includeSelector.m_allegiance, 200);
    }
    CGameSprite& anything = NewCreature({300, 240}, 128);
    CAIObjectType selector = anything.m_typeAI;
    selector.m_class = 255;
    anything.SetSelectors(selector, TRUE, TRUE);
    factorytabletest::Owned projectile = Make(249, &anything);
    EXPECT_TRUE(projectile->m_includeSelector == CProjectile::allZeroSelector);
}

// Sequences whose class takes its arguments from its row are made with what
// the row passes.
TEST_F(ProjectileTest, FactoryTableMakesSequencesWithTheirRowsArguments)
{
    CGameSprite& caster = NewCreature({300, 240}, 2);
    {
        factorytabletest::Owned p = Make(242, &caster, 9);
        auto& wave = dynamic_cast<CSpellVisualBlack&>(*p);
        EXPECT_EQ(wave.casterLevel, 9);
        EXPECT_EQ(wave.m_includeSelector.m_allegiance, 31);
        EXPECT_EQ(wave.m_cell, CResourceName("S041WAVE"));
        EXPECT_EQ(Make(242)->m_includeSelector.m_allegiance, 0);
    }
    EXPECT_EQ(dynamic_cast<CSpellVisualDbolt&>(*Make(250)).m_cell, CResourceName("S083BOLT"));
    EXPECT_EQ(dynamic_cast<CSpellVisualCompanionBurst&>(*Make(251, &caster, 7)).casterLevel, 7);
    EXPECT_EQ(Make(251, &caster)->m_includeSelector.m_allegiance, 200);
    EXPECT_EQ(Make(246, &caster)->m_includeSelector.m_allegiance, 200);
    EXPECT_EQ(Make(255, &caster)->m_includeSelector.m_allegiance, 200);
    EXPECT_EQ(Make(254, &caster)->m_includeSelector.m_allegiance, 200);
    EXPECT_TRUE(Make(254)->m_includeSelector == CProjectile::allZeroSelector);
    EXPECT_EQ(dynamic_cast<CSpellVisualMecha&>(*Make(253)).m_cell, CResourceName("TRAVEL"));
    EXPECT_EQ(dynamic_cast<CSpellVisualRune&>(*Make(255)).m_cell, CResourceName("TRAVEL"));
    {
        factorytabletest::Owned p = Make(260, nullptr, 13);
        auto& spirit = dynamic_cast<CSpellVisualSpiri&>(*p);
        EXPECT_EQ(spirit.m_cell, CResourceName("SP24SPHM"));
        EXPECT_EQ(spirit.power, 3);
        EXPECT_EQ(spirit.repeatCount, 5u);
        EXPECT_EQ(dynamic_cast<CSpellVisualSpiri&>(*Make(260, nullptr, 5)).power, 1);
    }
    EXPECT_EQ(dynamic_cast<CSpellVisualCalll&>(*Make(261, nullptr, 4)).casterLevel, 4);
    EXPECT_EQ(dynamic_cast<CSpellVisualConfl&>(*Make(270)).m_cell, CResourceName("S092CONF"));
    EXPECT_EQ(dynamic_cast<CSpellVisualBless&>(*Make(268)).m_cell, CResourceName("SP62RDED"));
    EXPECT_EQ(dynamic_cast<CSpellVisualFirea&>(*Make(245)).m_cell, CResourceName("S056FRBL"));
    {
        factorytabletest::Owned p = Make(266, nullptr, 2);
        auto& globe = dynamic_cast<CSpellVisualGlobe&>(*p);
        EXPECT_EQ(globe.m_cell, CResourceName("S062GLOB"));
        EXPECT_EQ(globe.endTime, m_game->m_clock.m_gameTime + 150);
    }
}

// The coloured orb: without a source type 24 passes (value, value, 0); with
// a creature source its strength and exceptional strength (type 279 the
// third colour).
TEST_F(ProjectileTest, FactoryTableOrbTakesItsStrengthFromACreatureSource)
{
    CGameSprite& caster = NewCreature({300, 240}, 2);
    caster.GetDerivedStats().m_strength = 18;
    caster.GetDerivedStats().m_strengthExtra = 76;
    struct Case {
        uint16_t type;
        CGameObject* source;
        int16_t value;
        CSpellVisualChrom expected;
    };
    const Case cases[] = {
        {24, nullptr, 5, CSpellVisualChrom(5, 5, 0)},
        {24, &caster, 5, CSpellVisualChrom(5, 18, 76)},
        {279, nullptr, 6, CSpellVisualChrom(6, 6, 0)},
        {279, &caster, 6, CSpellVisualChrom(3, 18, 76)},
    };
    for (const Case& c : cases) {
        factorytabletest::Owned p = Make(c.type, c.source, c.value);
        auto& orb = dynamic_cast<CSpellVisualChrom&>(*p);
        EXPECT_EQ(orb.colourIndex, c.expected.colourIndex) << c.type;
        EXPECT_EQ(orb.throwKick, c.expected.throwKick) << c.type;
    }
    EXPECT_EQ(dynamic_cast<CSpellVisualChrom&>(*Make(24, nullptr, 5)).throwKick, 20 << 10);
}
