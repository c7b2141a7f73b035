// The factory's rows of the missiles, smoke-trail groups, burst groups,
// cones, fans, volleys, strikes, glows and bursts of types 1 to 144: the class
// each type builds and the settings and sounds it is given.
#include "kelvor/projectile/ProjectileHarness.h"

#include "creature/ObjCreature.h"
#include "video/DkVidImage.h"

#include <memory>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace factoryrowslowtest {

using Owned = std::unique_ptr<CProjectile>;

// Builds one projectile through the factory and takes ownership, so it is deleted when the
// caller's variable, or the temporary in a one-line check, goes away. With no source given the
// factory gets null, which the selector tests use as their unsourced case.
Owned Make(uint16_t type, CGameObject* source = nullptr)
{
    // The third argument is 1 for every projectile built here. The fan test relies on it, since it
    // expects the fans to come out recoloured.
    return Owned(CProjectile::CreateProjectile(type, source, 1, nullptr));
}

// Gives the class the object really has, not the CProjectile it is held as. It dereferences the
// pointer, so a caller that may hold null must check first.
std::type_index ClassOf(const Owned& projectile)
{
    // typeid looks up the dynamic class only for an expression of the object's own polymorphic
    // type; given the pointer it would name the pointer's static type for every row.
    const CProjectile& object = *projectile;
    return std::type_index(typeid(object));
}

// The flight cell's name, or a default name when the projectile is not a cell class or has no main
// cell. A wrong class then shows up as a failed name comparison and not as a null dereference.
CResourceName MainCellName(CProjectile& projectile)
{
    auto* pCell = dynamic_cast<CProjectileCell*>(&projectile);
    if (pCell == nullptr || pCell->m_pMainCell == nullptr)
        return CResourceName();
    return pCell->m_pMainCell->GetResourceName();
}

// The selector expected for a target allegiance: the all-zero selector with that single field set.
// Comparing with it therefore also expects the factory to leave the other compared fields as they
// are in the all-zero one.
CAIObjectType OfEa(uint8_t allegiance)
{
    // A copy, because allZeroSelector is shared and the tests also compare against it directly.
    CAIObjectType selector(CProjectile::allZeroSelector);
    selector.m_allegiance = allegiance;
    return selector;
}

// Marks a column that a row does not check. It must stay outside the real values of both columns
// using it: the launch flag's 0 and 1, and the puff colours 65 to 69.
constexpr int kAny = -1;

// The scene with the flight cells the rows name, so that each cell keeps its
// name.
class FactoryRowsLowTest : public ProjectileTest {
protected:
    // Adds one small cell file for each listed name to the scene. A row that expects a further
    // weapon cell needs its name here too. One sequence is enough, as these tests read names and
    // settings and draw nothing.
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        std::vector<std::pair<std::string, std::string>> files;
        for (const char* cell : {"AXE", "BOLT", "MAGICSTN", "DAGGER", "DART", "SPEAR", "SKLT", "GLPHWRDT", "SPMAGMIS"})
            files.emplace_back(std::string(cell) + ".BAM", projectiletest::CellFile(1, 1));
        return files;
    }
};

} // namespace factoryrowslowtest

using factoryrowslowtest::FactoryRowsLowTest;

using factoryrowslowtest::ClassOf;
using factoryrowslowtest::kAny;
using factoryrowslowtest::MainCellName;
using factoryrowslowtest::Make;
using factoryrowslowtest::OfEa;
using factoryrowslowtest::Owned;

// Every type of the rows: its class, its index, its sounds and whether it
// launches from its source's height.
TEST_F(FactoryRowsLowTest, FactoryRowsLowBuildEachTypesClassAndSounds)
{
    // One row covers the types first to last, both included, which must agree in every column. A
    // type that differs in a single sound needs a row of its own, as 50 does between 49 and 51.
    struct Case {
        uint16_t first;
        uint16_t last;
        // type_index and not type_info, because type_info cannot be copied into a table.
        std::type_index type;
        const char* fire;
        const char* arrival;
        int launchFromHeight;    // kAny: the class's own
    };
    using std::type_index;
    // Numbers without a row, such as 6, 9 and 14, are not built by the loop below, so this test
    // says nothing about them.
    const Case cases[] = {
        {1, 1, typeid(CProjectileInstant), "", "", 0},
        {2, 2, typeid(CProjectileArrow), "", "", 1},
        {3, 3, typeid(CProjectileFlameArrowBurst), "", "", 1},
        {4, 4, typeid(CProjectileFlameArrow), "", "", 1},
        {5, 5, typeid(CProjectileArrow), "", "", 1},
        {7, 7, typeid(CProjectileAxe), "", "", 1},
        {8, 8, typeid(CProjectileFireball), "", "", 1},
        {10, 11, typeid(CProjectileAxe), "", "", 1},
        {12, 12, typeid(CProjectileBolt), "", "", 1},
        {13, 13, typeid(CProjectileFireball), "", "", 1},
        {15, 16, typeid(CProjectileBolt), "", "", 1},
        {17, 17, typeid(CProjectileMagicStone), "", "", 1},
        {18, 18, typeid(CProjectileFireball), "", "", 1},
        {20, 20, typeid(CProjectileMagicStone), "", "", 1},
        {22, 22, typeid(CProjectileBurningHands), "EFF_M20", "", 1},
        {23, 23, typeid(CProjectileStrike), "EFF_P19", "", kAny},
        {25, 25, typeid(CProjectileCone), "TRA_08", "", 1},
        {26, 26, typeid(CProjectileCone), "EFF_M20", "", 1},
        {27, 27, typeid(CProjectileDagger), "", "", 1},
        {28, 28, typeid(CProjectileFireball), "", "", 1},
        {30, 30, typeid(CProjectileDagger), "", "", 1},
        {32, 32, typeid(CProjectileDart), "", "", 1},
        {33, 33, typeid(CProjectileFireball), "", "", 1},
        {35, 35, typeid(CProjectileDart), "", "", 1},
        {37, 37, typeid(CProjectileMagicMissile), "TRA_02", "", 1},
        {38, 38, typeid(CProjectileFireball), "TRA_06", "", 1},
        {40, 40, typeid(CProjectileLightning), "TRA_09", "", 1},
        {41, 41, typeid(CProjectileMagicStone), "", "", 1},
        {42, 42, typeid(CProjectileCellGroupBurst), "TRA_04C", "EFF_M05", 1},
        {45, 45, typeid(CProjectileBurstAimed), "", "", kAny},
        {47, 47, typeid(CProjectileMagicMissile), "TRA_04A", "", 1},
        {48, 48, typeid(CProjectileMagicMissile), "TRA_04C", "", 1},
        {49, 49, typeid(CProjectileMagicMissile), "", "", 1},
        {50, 50, typeid(CProjectileMagicMissile), "TRA_01", "", 1},
        {51, 54, typeid(CProjectileMagicMissile), "", "", 1},
        {55, 55, typeid(CProjectileMagicMissile), "TRA_04D", "", 1},
        {56, 56, typeid(CProjectileSpear), "", "", 1},
        {57, 57, typeid(CProjectileFireball), "", "", 1},
        {59, 59, typeid(CProjectileSpear), "", "", 1},
        {65, 65, typeid(CProjectileMagicMissile), "TRA_04C", "", 1},
        {66, 67, typeid(CProjectileStrike), "", "", kAny},
        {68, 78, typeid(CProjectileFanMagmiss), "", "", 1},
        {79, 79, typeid(CProjectileHiddenCell), "", "", 0},
        {80, 80, typeid(CProjectileTranslucentCell), "TRA_06", "", 1},
        {81, 91, typeid(CProjectileVolleySkybolt), "", "", 0},
        {92, 92, typeid(CProjectileFireball), "", "", 1},
        {96, 96, typeid(CProjectileCellGroupDebris), "EFF_M36a", "", 1},
        {97, 97, typeid(CProjectileColourSpray), "TRA_05", "", 1},
        {100, 100, typeid(CProjectileCellGroupDebris), "EFF_P22a", "", 1},
        {102, 103, typeid(CProjectileFlameArrow), "TRA_10", "", 1},
        {104, 104, typeid(CProjectileFireball), "TRA_06", "", 1},
        {105, 105, typeid(CProjectileTranslucentCell), "TRA_06", "", 1},
        {108, 108, typeid(CProjectileAcidBlob), "", "", 1},
        {109, 109, typeid(CProjectileBeam), "EFF_M20", "", 1},
        {110, 110, typeid(CProjectileDimensionDoor), "EFF_M09", "", kAny},
        {111, 118, typeid(CProjectileCastingGlow), "", "", 1},
        {119, 142, typeid(CProjectileBurst), "", "", kAny},
        {143, 144, typeid(CProjectileBoom), "", "", kAny},
    };
    // A single creature is the source for all rows. It only has to exist here; what a source
    // changes in the selector is checked in the later tests.
    CGameSprite& caster = NewCreature({300, 240}, 2);
    for (const Case& c : cases) {
        for (uint16_t type = c.first; type <= c.last; ++type) {
            // Each type is built without and with a source, and both must give the same results.
            // The casts give the braced list one element type, which nullptr and a sprite pointer
            // would not have by themselves.
            for (CGameObject* source : {static_cast<CGameObject*>(nullptr), static_cast<CGameObject*>(&caster)}) {
                Owned projectile = Make(type, source);
                // Ends the test on null, since each check after it dereferences the projectile.
                ASSERT_NE(projectile, nullptr) << type;
                EXPECT_EQ(ClassOf(projectile), c.type) << type;
                // The index counts from 0 and the type from 1: type 144 must report 143.
                EXPECT_EQ(projectile->GetProjectileIndex(), type - 1) << type;
                EXPECT_EQ(projectile->m_fireSound, CResourceName(c.fire)) << type;
                EXPECT_EQ(projectile->m_arrivalSound, CResourceName(c.arrival)) << type;
                if (c.launchFromHeight != kAny)
                    EXPECT_EQ(projectile->m_launchFromHeightFlag, c.launchFromHeight) << type;
                // The factory itself attaches no effects, with or without a source.
                EXPECT_TRUE(projectile->m_effectList.IsEmpty()) << type;
            }
        }
    }
}

// The instant of type 1 is the plain class, and the axes of 7, 10 and 11 are
// one missile under three numbers.
TEST_F(FactoryRowsLowTest, FactoryRowsLowInstantAndTheThreeAxes)
{
    Owned instant = Make(1);
    EXPECT_EQ(ClassOf(instant), std::type_index(typeid(CProjectileInstant)));
    EXPECT_EQ(instant->GetProjectileIndex(), 0);
    EXPECT_TRUE(instant->m_fireSound.IsEmpty());
    EXPECT_TRUE(instant->m_arrivalSound.IsEmpty());

    // All three stay alive together because the later ones are compared with the first.
    Owned axes[] = {Make(7), Make(10), Make(11)};
    const uint16_t indexes[] = {6, 9, 10};
    // The pass with i = 0 compares the first axe with itself, so there only the name, index and
    // launch flag checks can fail. The comparisons tell something from i = 1 on.
    for (size_t i = 0; i < 3; ++i) {
        auto* pAxe = dynamic_cast<CProjectileAxe*>(axes[i].get());
        ASSERT_NE(pAxe, nullptr) << i;
        EXPECT_EQ(pAxe->GetProjectileIndex(), indexes[i]);
        // The cast to a reference would throw on a wrong class, but the pass with i = 0 has
        // already asserted that axes[0] is an axe.
        auto& first = dynamic_cast<CProjectileAxe&>(*axes[0]);
        EXPECT_EQ(MainCellName(*pAxe), CResourceName("AXE"));
        EXPECT_EQ(pAxe->GetSpeed(), first.GetSpeed());
        EXPECT_EQ(pAxe->m_directionCount, first.m_directionCount);
        EXPECT_EQ(pAxe->m_drawFlags, first.m_drawFlags);
        EXPECT_EQ(pAxe->m_litByArea, first.m_litByArea);
        EXPECT_EQ(pAxe->m_visible, first.m_visible);
        EXPECT_EQ(pAxe->m_launchFromHeightFlag, 1);
        // Compares the axes with each other and not with fixed colours, so a recolouring passes as
        // long as all three types get it.
        for (int r = 0; r < CProjectileCell::RANGE_COUNT; ++r)
            EXPECT_EQ(pAxe->m_rangeColours[r], first.m_rangeColours[r]) << r;
    }
}

// The missiles' recolourings: the cell's range, and for the fire missiles
// every smoke puff as well.
TEST_F(FactoryRowsLowTest, FactoryRowsLowColourTheCellsAndThePuffs)
{
    // range is the slot of m_rangeColours to look at; the row's other slots are not checked.
    struct Case {
        uint16_t type;
        int16_t range;
        int16_t colour;
        int puffs;    // kAny: no puffs
    };
    // Type 5 is the one row that looks at slot 2. Cell and puffs can differ: 4 and 38 have 67 on
    // the cell but 65 on the puffs, while 102 has 69 on both.
    const Case cases[] = {
        {5, 2, 57, kAny},   {41, 0, 28, kAny},  {80, 0, 67, kAny},  {105, 0, 68, kAny},
        {102, 0, 69, 69},   {103, 0, 68, 68},   {104, 0, 69, 69},   {4, 0, 67, 65},
        {38, 0, 67, 65},    {143, 0, 67, kAny}, {144, 0, 65, kAny},
    };
    for (const Case& c : cases) {
        Owned projectile = Make(c.type);
        auto* pCell = dynamic_cast<CProjectileCell*>(projectile.get());
        ASSERT_NE(pCell, nullptr) << c.type;
        EXPECT_EQ(pCell->m_rangeColours[c.range], c.colour) << c.type;
        if (c.puffs == kAny)
            continue;
        // The flame arrow and the fireball are reached through separate casts to get at their puff
        // colours. A row that expects puffs from another class leaves this null and stops at the
        // assertion. The pointer leads into the projectile and is good only for this pass.
        const uint8_t* puffs = nullptr;
        if (auto* pArrow = dynamic_cast<CProjectileFlameArrow*>(pCell))
            puffs = pArrow->m_puffColours;
        else if (auto* pFireball = dynamic_cast<CProjectileFireball*>(pCell))
            puffs = pFireball->m_puffColours;
        ASSERT_NE(puffs, nullptr) << c.type;
        // The fireball's count bounds the loop for the flame arrow too, so the arrow's array must
        // hold at least as many entries.
        for (int i = 0; i < CProjectileFireball::PUFF_COLOUR_COUNT; ++i)
            EXPECT_EQ(puffs[i], c.puffs) << c.type << " puff " << i;
    }
    // The boom is seen from one side only.
    EXPECT_EQ(dynamic_cast<CProjectileCell&>(*Make(143)).m_directionCount, 1);
}

// The fireballs in a thrown weapon's shape fly with that weapon's cell; 92
// bursts into magic missiles.
TEST_F(FactoryRowsLowTest, FactoryRowsLowFireballCellsAndChildren)
{
    struct Case {
        uint16_t type;
        const char* cell;
        uint16_t childType;
    };
    // Eight of the nine rows have child 78. Type 92 shares its cell with 38 and 104, and among
    // these columns differs from them only in its child, 37.
    const Case cases[] = {
        {8, "AXE", 78},     {13, "BOLT", 78},  {18, "MAGICSTN", 78}, {28, "DAGGER", 78},
        {33, "DART", 78},   {57, "SPEAR", 78}, {38, "SPFIREBL", 78}, {92, "SPFIREBL", 37},
        {104, "SPFIREBL", 78},
    };
    for (const Case& c : cases) {
        Owned projectile = Make(c.type);
        auto* pFireball = dynamic_cast<CProjectileFireball*>(projectile.get());
        ASSERT_NE(pFireball, nullptr) << c.type;
        EXPECT_EQ(MainCellName(*pFireball), CResourceName(c.cell)) << c.type;
        EXPECT_EQ(pFireball->m_childType, c.childType) << c.type;
    }
}

// The travelling magic missiles: their sparkle colours, and 65 unseen at
// twice the plain missile's speed.
TEST_F(FactoryRowsLowTest, FactoryRowsLowSparkleMissiles)
{
    // Indexed by type - 47, one entry for each type from 47 to 55: type 50 reads entry 3, colour
    // 9. Widening the loop without adding entries would read past the end.
    const int16_t colours[] = {2, 4, 6, 9, 10, 1, 3, 7, 5};
    for (uint16_t type = 47; type <= 55; ++type) {
        Owned projectile = Make(type);
        // A cast to a reference needs no null check: a wrong class throws std::bad_cast, which
        // GoogleTest by default reports as a failure.
        auto& missile = dynamic_cast<CProjectileMagicMissile&>(*projectile);
        EXPECT_EQ(MainCellName(missile), CResourceName("TRAVEL")) << type;
        EXPECT_EQ(missile.m_sparkleTrailFlag, 1) << type;
        EXPECT_EQ(missile.m_sparkleColour, colours[type - 47]) << type;
        EXPECT_EQ(missile.m_visible, 1) << type;
    }
    // Kept to the end of the test because its speed is the measure for type 65.
    Owned plain = Make(37);
    EXPECT_EQ(MainCellName(*plain), CResourceName("SPMAGMIS"));
    EXPECT_EQ(plain->m_sparkleTrailFlag, 0);
    Owned fast = Make(65);
    auto& missile = dynamic_cast<CProjectileMagicMissile&>(*fast);
    EXPECT_EQ(MainCellName(missile), CResourceName("TRAVEL"));
    // Only the cell is hidden: the sparkle trail is still on, in the same colour 10 that type 51
    // has.
    EXPECT_EQ(missile.m_visible, 0);
    EXPECT_EQ(missile.m_sparkleTrailFlag, 1);
    EXPECT_EQ(missile.m_sparkleColour, 10);
    // Relative on purpose of the rule being tested: changing the speed of 37 must change that of
    // 65 with it.
    EXPECT_EQ(missile.GetSpeed(), 2 * plain->GetSpeed());
}

// 42's burst group replaces the class's draw flags with 8 and aims at a
// given source's opponents; without a source it strikes anybody.
TEST_F(FactoryRowsLowTest, FactoryRowsLowBurstGroupOfTheOpponents)
{
    // The sources differ in the number after their position. The factory must answer 30 with a
    // selector for allegiance 200, and 255 with one for 199.
    CGameSprite& good = NewCreature({300, 240}, 30);
    CGameSprite& enemy = NewCreature({400, 240}, 255);
    Owned plain = Make(42);
    auto& group = dynamic_cast<CProjectileCellGroupBurst&>(*plain);
    // The whole value is compared, so a flag left over from the class's own settings would fail
    // here, not just a missing 8.
    EXPECT_EQ(group.m_drawFlags, 8u);
    EXPECT_EQ(group.m_sparkleTrailFlag, 1);
    EXPECT_EQ(group.m_sparkleColour, 4);
    EXPECT_EQ(group.m_litByArea, 0);
    // The group and its child have different sparkles: the group has colour 4, while type 47
    // itself has colour 2.
    EXPECT_EQ(group.m_childType, 47);
    EXPECT_EQ(MainCellName(group), CResourceName("TRAVEL"));
    EXPECT_TRUE(group.m_includeSelector == CProjectile::allZeroSelector);
    EXPECT_TRUE(Make(42, &good)->m_includeSelector == OfEa(200));
    EXPECT_TRUE(Make(42, &enemy)->m_includeSelector == OfEa(199));
}

// The fans and volleys carry their count in the type; the volleys aim at a
// given source's opponents.
TEST_F(FactoryRowsLowTest, FactoryRowsLowFansAndVolleysCountTheirShots)
{
    CGameSprite& good = NewCreature({300, 240}, 30);
    CGameSprite& enemy = NewCreature({400, 240}, 255);
    for (uint16_t type = 68; type <= 78; ++type) {
        Owned projectile = Make(type);
        auto& fan = dynamic_cast<CProjectileFanMagmiss&>(*projectile);
        // Type 68 has a count of 1 and type 78 a count of 11.
        EXPECT_EQ(fan.m_count, type - 67) << type;
        // The children exist as soon as the factory returns, before the fan is launched.
        EXPECT_EQ(fan.m_children.GetCount(), type - 67) << type;
        // Recoloured as option 1 asks.
        EXPECT_NE(fan.m_rangeColours[0], -1) << type;
    }
    for (uint16_t type = 81; type <= 91; ++type) {
        Owned projectile = Make(type, &good);
        auto& volley = dynamic_cast<CProjectileVolleySkybolt&>(*projectile);
        // The counter is still full right after building: 1 for type 81, 11 for type 91.
        EXPECT_EQ(volley.m_shotsLeft, type - 80) << type;
        EXPECT_TRUE(volley.m_includeSelector == OfEa(200)) << type;
        EXPECT_TRUE(Make(type, &enemy)->m_includeSelector == OfEa(199)) << type;
        EXPECT_TRUE(Make(type)->m_includeSelector == CProjectile::allZeroSelector) << type;
    }
}

// The cells shown at a target: which cell, palette bitmap, draw flags and
// life each type gives.
TEST_F(FactoryRowsLowTest, FactoryRowsLowStrikesGlowsAndBursts)
{
    struct StrikeCase {
        uint16_t type;
        const char* cell;
        int32_t blend;
    };
    // The blend flag is what sets 67 apart; the other settings checked below are the same for all
    // three types.
    const StrikeCase strikes[] = {{23, "SKYBOLT", 1}, {66, "HLYMITE", 1}, {67, "FlmStrk", 0}};
    for (const StrikeCase& c : strikes) {
        Owned projectile = Make(c.type);
        auto& strike = dynamic_cast<CProjectileStrike&>(*projectile);
        EXPECT_EQ(strike.m_cell, CResourceName(c.cell)) << c.type;
        EXPECT_EQ(strike.m_blendFlag, c.blend) << c.type;
        EXPECT_EQ(strike.m_randomFrameFlag, 0) << c.type;
        EXPECT_EQ(strike.m_life, 30) << c.type;
        // -1 is the value the fans must not have in this slot: the strikes are built with the same
        // option 1 but keep their own colours.
        EXPECT_EQ(strike.m_rangeColours[0], -1) << c.type;
    }

    // Indexed by type - 111, so type 114 reads entry 3, CGAbjura. The order of the names is the
    // order of the types.
    const char* glows[] = {"CGNecrom", "CGAltera", "CGEnchan", "CGAbjura",
                           "CGIllusi", "CGConjur", "CGInvoca", "CGDivina"};
    for (uint16_t type = 111; type <= 118; ++type) {
        Owned projectile = Make(type);
        auto& glow = dynamic_cast<CProjectileCastingGlow&>(*projectile);
        EXPECT_EQ(glow.m_cell, CResourceName(glows[type - 111])) << type;
        EXPECT_TRUE(glow.m_bitmap.IsEmpty()) << type;
        EXPECT_EQ(glow.m_duration, 50) << type;
        EXPECT_EQ(glow.m_drawFlags, 8u) << type;
        EXPECT_EQ(glow.m_startDelay, 0) << type;
    }

    struct BurstCase {
        uint16_t type;
        const char* cell;
        const char* bitmap;
    };
    // The rows follow a pattern of three cells. With n = type - 119, n % 3 picks air, earth or
    // water, and n / 3 is the bitmap's number, 0 meaning none. For 139, n is 20: remainder 2 gives
    // SHWater and quotient 6 gives SHWater6.
    const BurstCase bursts[] = {
        {119, "SHAir", ""},      {120, "SHEarth", ""},      {121, "SHWater", ""},
        {122, "SHAir", "SHAir1"}, {123, "SHEarth", "SHEarth1"}, {124, "SHWater", "SHWater1"},
        {131, "SHAir", "SHAir4"}, {139, "SHWater", "SHWater6"}, {140, "SHAir", "SHAir7"},
        {142, "SHWater", "SHWater7"},
    };
    for (const BurstCase& c : bursts) {
        Owned projectile = Make(c.type);
        auto& burst = dynamic_cast<CProjectileBurst&>(*projectile);
        EXPECT_EQ(burst.m_cell, CResourceName(c.cell)) << c.type;
        EXPECT_EQ(burst.m_bitmap, CResourceName(c.bitmap)) << c.type;
        // The flag must be on exactly for the rows that name a bitmap, so it is worked out from
        // the name and has no column.
        EXPECT_EQ(burst.m_useGlowBitmap, c.bitmap[0] != '\0' ? 1 : 0) << c.type;
        EXPECT_EQ(burst.m_drawFlags, 8u) << c.type;
        EXPECT_EQ(burst.m_blendValue, 0) << c.type;
    }

    Owned aimed = Make(45);
    auto& smoke = dynamic_cast<CProjectileBurstAimed&>(*aimed);
    EXPECT_EQ(smoke.m_cell, CResourceName("Spsmkjet"));
    EXPECT_TRUE(smoke.m_bitmap.IsEmpty());
    EXPECT_EQ(smoke.m_drawFlags, 8u);

    Owned door = Make(110);
    auto& dimensionDoor = dynamic_cast<CProjectileDimensionDoor&>(*door);
    // The base name and the cell are separate fields with different values; the cell has a 2 at
    // its end.
    EXPECT_EQ(dimensionDoor.m_baseName, CResourceName("SPDimDr"));
    EXPECT_EQ(dimensionDoor.m_cell, CResourceName("SPDimDr2"));
    EXPECT_EQ(dimensionDoor.m_drawFlags, 0u);
    EXPECT_EQ(dimensionDoor.m_blendValue, 0);
}

// The two traps: their cells, fragments, radii and the looping fire sound.
TEST_F(FactoryRowsLowTest, FactoryRowsLowDebrisTraps)
{
    struct Case {
        uint16_t type;
        const char* flight;
        uint16_t fragments;
        const char* burstSound;
    };
    // The burst sounds pair with the fire sounds of the first test: EFF_M36a with EFF_M36b,
    // EFF_P22a with EFF_P22b.
    const Case cases[] = {{96, "sklT", 1024, "EFF_M36b"}, {100, "glphwrdT", 1040, "EFF_P22b"}};
    for (const Case& c : cases) {
        Owned projectile = Make(c.type);
        auto& trap = dynamic_cast<CProjectileCellGroupDebris&>(*projectile);
        EXPECT_EQ(MainCellName(trap), CResourceName(c.flight)) << c.type;
        EXPECT_EQ(trap.m_fragmentAnimation, c.fragments) << c.type;
        EXPECT_EQ(trap.m_burstSound, CResourceName(c.burstSound)) << c.type;
        EXPECT_EQ(trap.m_burstRadius, 200) << c.type;
        // The trigger radius is smaller than the burst radius, 150 against 200.
        EXPECT_EQ(trap.m_triggerRadius, 150) << c.type;
        // Looping applies to the fire sound, a different field from the burst sound checked above.
        EXPECT_EQ(trap.m_fireSoundLooping, 1) << c.type;
    }
}

// The types at the caster's hands: the cones take the source's enemies, 26
// is recoloured; the missiles that stay at the caster keep their classes'
// settings.
TEST_F(FactoryRowsLowTest, FactoryRowsLowConesTakeTheSourcesEnemies)
{
    // One source is used for both cones, so only the answer to 30, allegiance 200, is checked, and
    // only on type 25.
    CGameSprite& good = NewCreature({300, 240}, 30);
    Owned plain = Make(25, &good);
    Owned coloured = Make(26, &good);
    EXPECT_TRUE(plain->m_includeSelector == OfEa(200));
    EXPECT_EQ(dynamic_cast<CProjectileCone&>(*plain).m_rangeColours[0], -1);
    // Types 25 and 26 share a class, so the colour has to come from the factory's row: slot 0 is
    // -1 for 25 and 67 for 26.
    EXPECT_EQ(dynamic_cast<CProjectileCone&>(*coloured).m_rangeColours[0], 67);
    EXPECT_TRUE(Make(25)->m_includeSelector == CProjectile::allZeroSelector);
}
