// The projectile factory's rows of the projectile classes from type 145 on:
// the class and look of every row, the burst groups and their sides, the
// recoloured rows, the companion's bolt, the missile visual read from a
// spell, the unseen bursts with their selectors, limits and effects, and the
// instant projectile that carries a hit-point transfer.
#include "kelvor/projectile/ProjectileHarness.h"

#include "fixtures/GameFormatWriter.h"

#include "app/KvResTypes.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "effect/EffectOpcodes.h"
#include "game/CSpell.h"
#include "projectile/NewSpellEffects.h"
#include "video/DkVidImage.h"
#include "visual/SpellVisualSequences.h"

#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace factoryrowshigh {

using Owned = std::unique_ptr<CProjectile>;

// Hands the arguments straight to the factory and takes ownership of the raw pointer it returns,
// so each projectile is deleted when its Owned goes out of scope. A null result stays a null
// Owned, which the spell tests below compare with nullptr.
Owned Make(uint16_t type, CGameObject* source = nullptr, int16_t value = 1, CSpell* spell = nullptr)
{
    return Owned(CProjectile::CreateProjectile(type, source, value, spell));
}

// Starts from a copy of the all-zero selector and sets the allegiance alone, so a comparison with
// it expects a row to have left the other fields at zero.
CAIObjectType OfEa(uint8_t allegiance)
{
    CAIObjectType selector(CProjectile::allZeroSelector);
    selector.m_allegiance = allegiance;
    return selector;
}

CAIObjectType OfGeneral(uint8_t general)
{
    CAIObjectType selector(CProjectile::allZeroSelector);
    selector.m_general = general;
    return selector;
}

// Flattens the projectile's effect list into a vector in list order, so that tests can check the
// count and index the entries. The pointers are borrowed from the list, so the projectile has to
// stay alive while they are used.
std::vector<CGameEffect*> Effects(CProjectile& projectile)
{
    std::vector<CGameEffect*> effects;
    // GetNext returns the current entry and moves pos on to the next one, which is why the loop
    // header has no step of its own. An empty list gives a null head position and an empty vector.
    for (POSITION pos = projectile.m_effectList.GetHeadPosition(); pos != nullptr;)
        effects.push_back(projectile.m_effectList.GetNext(pos));
    return effects;
}

// Gives the resource name of the main cell, or a default name both when the projectile is not a
// cell projectile and when it has no main cell. Tests that need to tell those two cases apart
// check the class separately.
CResourceName CellOf(CProjectile& projectile)
{
    auto* pCell = dynamic_cast<CProjectileCell*>(&projectile);
    return pCell != nullptr && pCell->m_pMainCell != nullptr ? pCell->m_pMainCell->GetResourceName()
                                                              : CResourceName();
}

// The cells the rows name, so that the images keep their names; the demo
// data holds "TRAVEL" and "SPBOOM" already.
const char* const kRowCells[] = {"FlmStrk",  "HLYMITE",  "SHAir",    "SHAREA",   "ACOWG1",   "FRBLYLLO",
                                 "S213HRHD", "S215KNOC", "S015HWAV", "SPAgScho", "ACIDBLOB", "SPFLMARR",
                                 "BOLT",     "BRYNBOLT"};

// The missile visual's spells: one per sequence count of its cell, each
// with the names at 0x3A and 0x58 and the casting sound.
constexpr int kSequenceCounts[] = {1, 5, 8, 9, 16};

// Builds the cell name for a sequence count, for example "SEQ8" for 8. The file list and the
// expectations both go through it, so the names cannot drift apart.
std::string SequenceCell(int count)
{
    return "SEQ" + std::to_string(count);
}

// Writes the bytes of a spell with one ability, each value placed where the test of type 271 later
// looks for it: the ability's icon becomes the main cell, the header's icon the second cell, the
// name at 0x58 the fire sound and the casting sound the arrival sound.
std::string SpellFor(const std::string& cell, uint16_t flags, uint16_t drawChoice, uint16_t radiusUnits)
{
    fixtures::AbilityFileWriter writer = fixtures::AbilityFileWriter::Spell();
    fixtures::AbilityFileWriter::SpellHeader header;
    header.castingSound = "CASTSND";
    header.icon = "SECOND";
    writer.SetSpellHeader(header);
    writer.SetHeaderName(0x58, "FIRESND");
    fixtures::AbilityFileWriter::SpellAbility ability;
    // The tests use 0, 1 and 2 here: only 1 makes the missile arrive at once, while 2 leaves
    // atOnce at 0.
    ability.flags = flags;
    // The choice is turned into draw flags by the factory: the tests expect 2 to give 8, 3 to give
    // 64, and 7, which lies past the table, to give 1.
    ability.location = drawChoice;
    ability.icon = cell;
    // Given in radius units, not pixels: 3 here must come out as 3 * PIXELS_PER_RADIUS_UNIT in the
    // missile's radius.
    ability.range = radiusUnits;
    ability.projectileType = 271;
    writer.AddSpellAbility(ability);
    return writer.Bytes();
}

// Writes a spell that has a header but no ability. Its resource still loads, so a null projectile
// made from it is due to the missing ability and not to a missing file.
std::string SpellWithoutAbility()
{
    fixtures::AbilityFileWriter writer = fixtures::AbilityFileWriter::Spell();
    fixtures::AbilityFileWriter::SpellHeader header;
    header.icon = "SECOND";
    writer.SetSpellHeader(header);
    return writer.Bytes();
}

} // namespace factoryrowshigh

class FactoryRowsHighTest : public ProjectileTest {
protected:
    // Supplies the name and content of each extra resource the tests here rely on. A row that
    // names a new cell needs that cell added to kRowCells, or CellOf may not give back the
    // expected name.
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        std::vector<std::pair<std::string, std::string>> files;
        for (const char* cell : factoryrowshigh::kRowCells)
            files.emplace_back(std::string(cell) + ".BAM", projectiletest::CellFile(1, 1));
        for (int count : factoryrowshigh::kSequenceCounts) {
            // Each count gets a matching pair: for 5, the cell SEQ5.BAM with five sequences and
            // the spell SPM5.SPL that names it. The test rebuilds both names from the count, so
            // the prefixes must agree with the ones used there.
            const std::string cell = factoryrowshigh::SequenceCell(count);
            files.emplace_back(cell + ".BAM", projectiletest::CellFile(count, 1));
            files.emplace_back("SPM" + std::to_string(count) + ".SPL", factoryrowshigh::SpellFor(cell, 0, 2, 3));
        }
        // At once, radius 2, the last draw-flag choice; and a choice past
        // the table.
        files.emplace_back("SPMNOW.SPL", factoryrowshigh::SpellFor("SEQ8", 1, 3, 2));
        // Flags 2 and radius 0 are used along with the choice past the table, so this spell must
        // give atOnce 0, radius 0 and draw flags 1.
        files.emplace_back("SPMPAST.SPL", factoryrowshigh::SpellFor("SEQ8", 2, 7, 0));
        files.emplace_back("SPMNONE.SPL", factoryrowshigh::SpellWithoutAbility());
        return files;
    }
};

using factoryrowshigh::CellOf;
using factoryrowshigh::Make;
using factoryrowshigh::OfEa;
using factoryrowshigh::Owned;

// Every row's class, cell, sounds and the settings it makes. A value of
// kSkip (or a null name) is one the row leaves to its class.
TEST_F(FactoryRowsHighTest, EveryHighRowBuildsItsClassWithItsLook)
{
    // Must differ from every value a row can really expect. In particular -1 cannot serve, because
    // the colour column uses it for a range that was never given a colour.
    constexpr int kSkip = -99;
    struct Case {
        uint16_t type;
        // A type_index can be copied into the table and compared, which a plain type_info object
        // cannot.
        std::type_index cls;
        // A null does more than skip the name check: the projectile must then not be a cell
        // projectile at all.
        const char* cell;     // null: no cell of its own
        const char* fire;     // null: not set by the row
        const char* arrival;
        int launchFromHeight;
        int colour;           // of range 0; -1 never given one
        int directions;
        int sparkleColour;    // with a sparkle trail; kSkip none
    };
    const std::type_index kBoom = typeid(CProjectileBoom), kStrike = typeid(CProjectileStrike),
                          kBurst = typeid(CProjectileBurst), kGroup = typeid(CProjectileCellGroupBurst),
                          kMissile = typeid(CProjectileMagicMissile), kBlob = typeid(CProjectileAcidBlob),
                          kDual = typeid(CSpellVisualDualCell);
    // The order of the rows does not matter, since each one builds a projectile of its own. Of the
    // area bursts only the ends, 196 and 203, stand here; the palette test goes through the whole
    // run. The groups 160 to 181 are sampled in the burst group test.
    const Case cases[] = {
        {145, kBoom, "SPBOOM", "", "", kSkip, 69, 1, kSkip},
        {146, kStrike, "FlmStrk", "", "", kSkip, -1, kSkip, kSkip},
        {147, kStrike, "HLYMITE", "", "", kSkip, -1, kSkip, kSkip},
        {148, kBurst, "SHAir", "", "", kSkip, kSkip, kSkip, kSkip},
        {149, kGroup, "TRAVEL", "TRA_04A", "CAS_M08", 1, kSkip, kSkip, 2},
        {150, kGroup, "TRAVEL", "TRA_04C", "EFF_M05", 1, kSkip, kSkip, 4},
        {151, kGroup, "TRAVEL", "TRA_04B", "CAS_P03", 1, kSkip, kSkip, 6},
        {152, kGroup, "TRAVEL", "", "", 1, kSkip, kSkip, 9},
        {153, kGroup, "TRAVEL", "", "", 1, kSkip, kSkip, 10},
        {154, kGroup, "TRAVEL", "", "", 1, kSkip, kSkip, 1},
        {155, kGroup, "TRAVEL", "", "", 1, kSkip, kSkip, 3},
        {156, kGroup, "TRAVEL", "", "", 1, kSkip, kSkip, 7},
        {157, kGroup, "TRAVEL", "TRA_04A", "CAS_P02", 1, kSkip, kSkip, 5},
        {182, kGroup, "TRAVEL", "", "", 1, kSkip, kSkip, 11},
        {183, kGroup, "TRAVEL", "TRA_03", "EFF_M04", 1, kSkip, kSkip, 12},
        {184, kMissile, "TRAVEL", "TRA_04A", "", 1, kSkip, kSkip, 11},
        {185, kMissile, "TRAVEL", "TRA_03", "", 1, kSkip, kSkip, 12},
        {188, typeid(CProjectileFlameArrow), "SPFLMARR", "TRA_10", "", 1, 71, kSkip, kSkip},
        {189, typeid(CProjectileDescending), "ACOWG1", "AMB_E42A", "AMB_E42A", 1, kSkip, 1, kSkip},
        {191, typeid(CProjectileBeam), "SPAgScho", "TRA_08", "", 1, 71, kSkip, kSkip},
        {192, kBlob, "ACIDBLOB", "", "", 1, 86, kSkip, kSkip},
        {193, kBlob, "ACIDBLOB", "", "", 1, 110, kSkip, kSkip},
        {194, kBlob, "ACIDBLOB", "", "", 1, 26, kSkip, kSkip},
        {195, kStrike, "HLYMITE", "EFF_M10", "", kSkip, -1, kSkip, kSkip},
        {196, kBurst, "SHAREA", "", "", kSkip, kSkip, kSkip, kSkip},
        {203, kBurst, "SHAREA", "", "", kSkip, kSkip, kSkip, kSkip},
        {204, typeid(CProjectileTaunt), nullptr, "", "", kSkip, kSkip, kSkip, kSkip},
        {226, typeid(CProjectileInstant), nullptr, "", "", kSkip, kSkip, kSkip, kSkip},
        {235, kDual, "TRAVEL", nullptr, nullptr, kSkip, kSkip, kSkip, kSkip},
        {236, kDual, "TRAVEL", nullptr, nullptr, kSkip, kSkip, kSkip, kSkip},
        {243, typeid(CProjectileCone), "TRAVEL", nullptr, nullptr, kSkip, kSkip, kSkip, kSkip},
        {259, kDual, "TRAVEL", nullptr, nullptr, kSkip, kSkip, kSkip, kSkip},
        {263, typeid(CProjectileHitRollGeneral4), nullptr, "", "", kSkip, kSkip, kSkip, kSkip},
        {264, kDual, "TRAVEL", nullptr, nullptr, kSkip, kSkip, kSkip, kSkip},
        {267, typeid(CProjectileBolt), "BOLT", "SWI_10", "", 0, kSkip, kSkip, kSkip},
        {269, kDual, "TRAVEL", nullptr, nullptr, kSkip, kSkip, kSkip, kSkip},
        {272, typeid(CSpellVisualCell), "FRBLYLLO", "", "", 1, kSkip, kSkip, kSkip},
        {278, kDual, "TRAVEL", nullptr, nullptr, kSkip, kSkip, kSkip, kSkip},
        {288, typeid(CProjectileHitRoll), nullptr, "", "", kSkip, kSkip, kSkip, kSkip},
        {289, typeid(CProjectileMarkedTarget), nullptr, "", "", kSkip, kSkip, kSkip, kSkip},
    };
    for (const Case& c : cases) {
        Owned projectile = Make(c.type);
        // Stops the test here, because the next line dereferences the pointer.
        ASSERT_NE(projectile, nullptr) << c.type;
        CProjectile& p = *projectile;
        // typeid on a reference to a polymorphic object gives its exact class, so a row that built
        // a derived class would fail here, where a dynamic_cast would let it pass.
        EXPECT_EQ(std::type_index(typeid(p)), c.cls) << c.type;
        // Callers ask by type, but the projectile keeps an index one lower: type 145 must report
        // 144.
        EXPECT_EQ(p.GetProjectileIndex(), c.type - 1) << c.type;
        auto* pCell = dynamic_cast<CProjectileCell*>(&p);
        // Checks both ways: a row with a cell must build a cell projectile, and a row without one
        // must not. A failed EXPECT does not end the test, so the cell checks below test pCell
        // again before using it.
        EXPECT_EQ(pCell != nullptr, c.cell != nullptr) << c.type;
        if (c.cell != nullptr)
            EXPECT_EQ(CellOf(p), CResourceName(c.cell)) << c.type;
        if (c.fire != nullptr)
            EXPECT_EQ(p.m_fireSound, CResourceName(c.fire)) << c.type;
        if (c.arrival != nullptr)
            EXPECT_EQ(p.m_arrivalSound, CResourceName(c.arrival)) << c.type;
        if (c.launchFromHeight != kSkip)
            EXPECT_EQ(p.m_launchFromHeightFlag, c.launchFromHeight) << c.type;
        if (c.colour != kSkip && pCell != nullptr)
            EXPECT_EQ(pCell->m_rangeColours[0], c.colour) << c.type;
        if (c.directions != kSkip && pCell != nullptr)
            EXPECT_EQ(pCell->m_directionCount, c.directions) << c.type;
        if (c.sparkleColour != kSkip) {
            EXPECT_EQ(p.m_sparkleTrailFlag, 1) << c.type;
            EXPECT_EQ(p.m_sparkleColour, c.sparkleColour) << c.type;
        }
        // The dual cell rows are let through because they may aim even without a source: 264 made
        // this way already includes EA 31. Their selectors have a test of their own below.
        EXPECT_TRUE(p.m_includeSelector == CProjectile::allZeroSelector || c.cls == kDual) << c.type;
    }
}

// The bursts' palette bitmaps: the air burst of the last level, and the
// area bursts, two of them keeping the cell's colours.
TEST_F(FactoryRowsHighTest, BurstRowsNameTheirPaletteBitmaps)
{
    struct Case {
        uint16_t type;
        const char* bitmap;
    };
    const Case cases[] = {{148, "SHAir7"},  {196, ""},        {197, "SHAREA1"}, {198, ""},       {199, "SHAREA3"},
                          {200, "SHAREA4"}, {201, "SHAREA5"}, {202, "SHAREA6"}, {203, "SHAREA2"}};
    for (const Case& c : cases) {
        Owned projectile = Make(c.type);
        auto* pBurst = dynamic_cast<CProjectileBurst*>(projectile.get());
        ASSERT_NE(pBurst, nullptr) << c.type;
        EXPECT_EQ(pBurst->m_bitmap, CResourceName(c.bitmap)) << c.type;
        // The glow flag has to follow the name: 1 for "SHAir7", 0 for the rows 196 and 198 that
        // name no bitmap.
        EXPECT_EQ(pBurst->m_useGlowBitmap, c.bitmap[0] != '\0' ? 1 : 0) << c.type;
        EXPECT_EQ(pBurst->m_drawFlags, 8u) << c.type;
        EXPECT_EQ(pBurst->m_blendValue, 0) << c.type;
    }
    // The strikes last two seconds of ticks; the light is translucent, the
    // flames are not, and only 195 is tinted (red).
    for (uint16_t type : {uint16_t{146}, uint16_t{147}, uint16_t{195}}) {
        Owned projectile = Make(type);
        // A cast to a reference throws std::bad_cast when the class is wrong, which fails the
        // test, so there is no null to check for.
        auto& strike = dynamic_cast<CProjectileStrike&>(*projectile);
        // Thirty ticks for two seconds means 15 ticks a second.
        EXPECT_EQ(strike.m_life, 30) << type;
        EXPECT_EQ(strike.m_blendFlag, type == 146 ? 0 : 1) << type;
        EXPECT_EQ(strike.m_randomFrameFlag, 0) << type;
        // The red tint is 0x0000FF, so colours here keep red in the lowest byte. 0xFFFFFF is the
        // value of a cell without a tint.
        EXPECT_EQ(strike.m_pMainCell->m_imageState.GetTintColor(), type == 195 ? 0x0000FFu : 0xFFFFFFu) << type;
    }
}

// The burst groups: their child missile types, the draw flag 8 added to the
// class's own, and the types 160 to 181 that aim them at one side.
TEST_F(FactoryRowsHighTest, BurstGroupsCarryTheirChildTypeAndAddDrawFlag8)
{
    // The class's own flags are read from a group built directly, without the factory, so the
    // expectation follows the class if its default changes.
    const uint32_t nDefault = CProjectileCellGroupBurst(CResourceName("TRAVEL")).m_drawFlags;
    // If the class already had bit 8, the comparison with nDefault | 8 below would pass even for a
    // row that adds nothing.
    ASSERT_EQ(nDefault & 8u, 0u);
    // From 149 to 157 the child is the type less 103, so 149 gives 46 and 157 gives 54. The last
    // two break the pattern: 182 shares 54 with 157, and 183 has 184.
    const std::pair<uint16_t, uint16_t> childTypes[] = {{149, 46}, {150, 47}, {151, 48}, {152, 49},
                                                        {153, 50}, {154, 51}, {155, 52}, {156, 53},
                                                        {157, 54}, {182, 54}, {183, 184}};
    for (const auto& [type, child] : childTypes) {
        Owned projectile = Make(type);
        auto& group = dynamic_cast<CProjectileCellGroupBurst&>(*projectile);
        EXPECT_EQ(group.m_childType, child) << type;
        EXPECT_EQ(group.m_drawFlags, nDefault | 8u) << type;
    }

    CGameSprite& good = NewCreature({300, 240}, 30);
    CGameSprite& other = NewCreature({400, 240}, 128);
    // Type 160 aims at the source's own side: a source of EA 30 gives the selector 30, and one of
    // EA 128 gives 31. Type 169 below turns this round, giving 31 for the source of EA 30.
    Owned forGood = Make(160, &good);
    Owned forOther = Make(160, &other);
    auto* pGroup = dynamic_cast<CProjectileCellGroupBurst*>(forGood.get());
    ASSERT_NE(pGroup, nullptr);
    // Apart from the index and the selector, the values checked for 160 are those of row 149:
    // sparkle colour 2, child 46 and the same two sounds.
    EXPECT_EQ(pGroup->GetProjectileIndex(), 159);
    EXPECT_EQ(pGroup->m_sparkleColour, 2);
    EXPECT_EQ(pGroup->m_childType, 46);
    EXPECT_EQ(pGroup->m_fireSound, CResourceName("TRA_04A"));
    EXPECT_EQ(pGroup->m_arrivalSound, CResourceName("CAS_M08"));
    EXPECT_TRUE(pGroup->m_includeSelector == OfEa(30));
    EXPECT_TRUE(forOther->m_includeSelector == OfEa(31));
    // The temporary projectile lives until the end of the full expression, so its selector can
    // still be read in the comparison.
    EXPECT_TRUE(Make(169, &good)->m_includeSelector == OfEa(31));
    // The groups themselves aim at nobody in particular.
    EXPECT_TRUE(Make(149, &good)->m_includeSelector == CProjectile::allZeroSelector);
}

// The rows that recolour more than the cell: the flame arrow's puffs and
// the pulsing tint of 278, whose strength is one draw of rand.
TEST_F(FactoryRowsHighTest, RecolouringRowsColourPuffsAndTint)
{
    Owned arrow = Make(188);
    for (uint8_t puff : dynamic_cast<CProjectileFlameArrow&>(*arrow).m_puffColours)
        EXPECT_EQ(puff, 71);

    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        // Works out the expected draw ahead of time: the first number gives the strength, rand() %
        // 4 + 2, so 2 to 5, and the second is kept to show afterwards how far the factory advanced
        // the generator.
        crt::srand(seed);
        const int nStrength = crt::rand() % 4 + 2;
        const int nNext = crt::rand();
        // The same seed again puts the generator back to the start, so the factory draws the
        // number that nStrength was computed from.
        crt::srand(seed);
        Owned projectile = Make(278);
        // If the next number is the second of the sequence, the row took one draw. This check must
        // come right after Make, before anything else can draw.
        EXPECT_EQ(crt::rand(), nNext) << seed;
        auto& burst = dynamic_cast<CSpellVisualDualCell&>(*projectile);
        const CImageEffects& effects = burst.m_pMainCell->m_imageState.m_effects;
        // With red in the lowest byte this is red 200 (0xC8), with green and blue at 30 (0x1E).
        EXPECT_EQ(effects.m_tintColor, 0x1E1EC8u) << seed;
        ASSERT_NE(effects.m_tintEffects[0], nullptr) << seed;
        // The strength ends up as the period of the tint effect in slot 0, the same slot checked
        // on the line before.
        EXPECT_EQ(effects.m_tintPeriods[0], nStrength) << seed;
    }
    // 235 is the same burst untinted.
    Owned plain = Make(235);
    EXPECT_EQ(dynamic_cast<CSpellVisualDualCell&>(*plain).m_pMainCell->m_imageState.m_effects.m_tintColor, 0xFFFFFFu);
}

// The companion's own bolt: it flies drifting from the ground, its far
// directions mirrored, with the cell named after a companion source.
TEST_F(FactoryRowsHighTest, CompanionBoltTakesTheCompanionsCell)
{
    CGameSprite& companion = NewCreature({300, 240}, 2);
    std::strcpy(companion.m_scriptName, "Brynne");
    // The stranger has the same allegiance as the companion, so the script name is what tells the
    // two sources apart.
    CGameSprite& stranger = NewCreature({350, 240}, 2);
    std::strcpy(stranger.m_scriptName, "Guard");
    // A source with another name and no source at all must both fall back to the plain cell.
    const std::pair<CGameObject*, const char*> cases[] = {
        {&companion, "BRYNBOLT"}, {&stranger, "BOLT"}, {nullptr, "BOLT"}};
    for (const auto& [source, cell] : cases) {
        Owned projectile = Make(267, source);
        auto& bolt = dynamic_cast<CProjectileBolt&>(*projectile);
        EXPECT_EQ(CellOf(bolt), CResourceName(cell)) << cell;
        EXPECT_EQ(bolt.m_driftingFlag, 1) << cell;
        EXPECT_EQ(bolt.m_drift.x, 0) << cell;
        EXPECT_EQ(bolt.m_drift.y, 0) << cell;
        EXPECT_EQ(bolt.m_launchFromHeightFlag, 0) << cell;
        EXPECT_EQ(bolt.GetMirrorFarDirections(), 1) << cell;
    }
}

// 189 falls twice as fast as the class by itself; 272 is a drifting,
// glowing, lit visual cell at speed 50.
TEST_F(FactoryRowsHighTest, DescendingAndDriftingVisualRows)
{
    // Built without the factory to learn the speed the class sets for itself, so the test checks
    // the doubling and not a fixed number.
    CProjectileDescending plain{CResourceName("ACOWG1")};
    Owned descending = Make(189);
    EXPECT_EQ(descending->GetSpeed(), plain.GetSpeed() * 2);

    Owned projectile = Make(272);
    auto& visual = dynamic_cast<CSpellVisualCell&>(*projectile);
    EXPECT_EQ(visual.GetSpeed(), 50);
    EXPECT_EQ(visual.m_driftingFlag, 1);
    EXPECT_EQ(visual.m_groundGlow, 1);
    EXPECT_EQ(visual.m_litByArea, 1);
    EXPECT_EQ(visual.wallOcclusion, 1);
    // An exact comparison: luminance must be the only draw flag. The dual cell test below masks
    // the flags instead and allows others beside it.
    EXPECT_EQ(visual.GetDrawFlags(), CSpellVisualCell::DRAW_LUMINANCE);
    EXPECT_EQ(visual.blitFlags, 0);
    EXPECT_EQ(visual.GetBlendValue(), 0);
    EXPECT_EQ(visual.playMode, 2);
}

// The missile visual takes everything from the spell: its cell and second
// cell, whether it arrives at once, its radius, its draw flags, its two
// sounds, and its directions from the cell's sequence count. The spell is
// held only while it is read.
TEST_F(FactoryRowsHighTest, SpellMissileIsReadFromTheSpell)
{
    struct Directions {
        int sequences;
        int16_t count;
        int32_t mirror;
    };
    // Cells with 5 or 9 sequences hold half the circle plus one: 5 serve 8 directions and 9 serve
    // 16, the remaining 3 or 7 being mirrored. With 1, 8 or 16 sequences each direction has its
    // own and nothing is mirrored.
    const Directions directions[] = {{1, 1, 0}, {5, 8, 1}, {8, 8, 0}, {9, 16, 1}, {16, 16, 0}};
    for (const Directions& d : directions) {
        CSpell spell(CResourceName(("SPM" + std::to_string(d.sequences)).c_str()));
        // The spell must have loaded, since its resource is used on the next line and a missing
        // one would make the factory return null for another reason.
        ASSERT_NE(spell.m_pResource, nullptr) << d.sequences;
        const int32_t nDemands = spell.m_pResource->GetDemandCount();
        Owned projectile = Make(271, nullptr, 1, &spell);
        // The count is compared while the projectile still exists, so it shows that the factory
        // gave back its own demand and that the finished missile does not keep one.
        EXPECT_EQ(spell.m_pResource->GetDemandCount(), nDemands) << d.sequences;
        auto* pMissile = dynamic_cast<CSpellVisualAreaMissile*>(projectile.get());
        ASSERT_NE(pMissile, nullptr) << d.sequences;
        EXPECT_EQ(pMissile->GetProjectileIndex(), 270);
        EXPECT_EQ(CellOf(*pMissile), CResourceName(factoryrowshigh::SequenceCell(d.sequences).c_str()));
        EXPECT_EQ(pMissile->m_pMainCell->GetSequenceCount(), d.sequences);
        EXPECT_EQ(pMissile->m_directionCount, d.count) << d.sequences;
        EXPECT_EQ(pMissile->GetMirrorFarDirections(), d.mirror) << d.sequences;
        EXPECT_EQ(pMissile->secondCellName, CResourceName("SECOND")) << d.sequences;
        EXPECT_EQ(pMissile->m_fireSound, CResourceName("FIRESND")) << d.sequences;
        EXPECT_EQ(pMissile->m_arrivalSound, CResourceName("CASTSND")) << d.sequences;
        EXPECT_EQ(pMissile->atOnce, 0) << d.sequences;
        EXPECT_EQ(pMissile->radius, 3 * CSpellVisualAreaMissile::PIXELS_PER_RADIUS_UNIT) << d.sequences;
        // The spells named after their counts were written with draw choice 2, which stands for
        // the flag 8.
        EXPECT_EQ(pMissile->GetDrawFlags(), 8u) << d.sequences;
        EXPECT_EQ(pMissile->GetBlendValue(), 0) << d.sequences;
    }

    struct Fields {
        const char* spell;
        int32_t atOnce;
        int16_t radius;
        uint32_t drawFlags;
    };
    // SPMNOW was written with flags 1, choice 3 and radius 2, SPMPAST with flags 2, choice 7 and
    // radius 0. The values here are what the factory must make of them.
    const Fields fields[] = {{"SPMNOW", 1, 2 * CSpellVisualAreaMissile::PIXELS_PER_RADIUS_UNIT, 64},
                            {"SPMPAST", 0, 0, 1}};
    for (const Fields& f : fields) {
        CSpell spell{CResourceName(f.spell)};
        Owned projectile = Make(271, nullptr, 1, &spell);
        auto* pMissile = dynamic_cast<CSpellVisualAreaMissile*>(projectile.get());
        ASSERT_NE(pMissile, nullptr) << f.spell;
        EXPECT_EQ(pMissile->atOnce, f.atOnce) << f.spell;
        EXPECT_EQ(pMissile->radius, f.radius) << f.spell;
        EXPECT_EQ(pMissile->GetDrawFlags(), f.drawFlags) << f.spell;
    }

    // Nothing to read: no missile.
    CSpell noAbility{CResourceName("SPMNONE")};
    // The file itself loads, so the null result below can only come from what the spell lacks.
    ASSERT_NE(noAbility.m_pResource, nullptr);
    const int32_t nDemands = noAbility.m_pResource->GetDemandCount();
    EXPECT_EQ(Make(271, nullptr, 1, &noAbility), nullptr);
    // The demand must be given back on the way out without a missile too, not just after a
    // successful read.
    EXPECT_EQ(noAbility.m_pResource->GetDemandCount(), nDemands);
    // No file of this name is among the extra files, so this covers a spell object without data,
    // and the line after it a null spell pointer.
    CSpell missing{CResourceName("NOSUCH")};
    EXPECT_EQ(Make(271, nullptr, 1, &missing), nullptr);
    EXPECT_EQ(Make(271, nullptr, 1, nullptr), nullptr);
}

// The unseen bursts with a companion cell or none: their radius, delay,
// companion and list type, and the selectors they aim with.
TEST_F(FactoryRowsHighTest, DualCellRowsSetTheirBurstAndSelectors)
{
    struct Case {
        uint16_t type;
        const char* companion;  // null: none
        uint8_t listType;
        int16_t radius;
        int16_t delay;
        int32_t matchUntyped;
        bool excludesGeneral4;
    };
    // 235 and 278 have the same values here; what sets them apart is the pulsing tint, which the
    // recolouring test checks.
    const Case cases[] = {
        {235, "S213HRHD", 2, 360, 15, 0, true}, {236, "S215KNOC", 2, 180, 15, 1, false},
        {259, "S015HWAV", 1, 480, 0, 0, false}, {264, nullptr, 2, 720, 0, 0, false},
        {269, nullptr, 2, 360, 0, 0, true},     {278, "S213HRHD", 2, 360, 15, 0, true},
    };
    for (const Case& c : cases) {
        Owned projectile = Make(c.type);
        auto& burst = dynamic_cast<CSpellVisualDualCell&>(*projectile);
        EXPECT_EQ(burst.m_burstsLeft, 0) << c.type;
        EXPECT_EQ(burst.m_burstRadius, c.radius) << c.type;
        EXPECT_EQ(burst.m_burstDelay, c.delay) << c.type;
        EXPECT_EQ(burst.m_triggerOnly, 0) << c.type;
        EXPECT_EQ(burst.GetMatchUntyped(), c.matchUntyped) << c.type;
        // The list type is kept in the field that other rows use for the sparkle colour, so a
        // change to either use affects both.
        EXPECT_EQ(burst.m_sparkleColour, c.listType) << c.type;
        EXPECT_EQ(burst.GetDrawFlags() & CSpellVisualCell::DRAW_LUMINANCE, CSpellVisualCell::DRAW_LUMINANCE)
            << c.type;
        if (c.companion == nullptr) {
            EXPECT_EQ(burst.companion, nullptr) << c.type;
        } else {
            ASSERT_NE(burst.companion, nullptr) << c.type;
            EXPECT_EQ(CellOf(*burst.companion), CResourceName(c.companion)) << c.type;
        }
        // A row that excludes nobody carries the all-255 selector and not the all-zero one, which
        // the include side uses for "nobody in particular".
        EXPECT_TRUE(burst.m_excludeSelector ==
                    (c.excludesGeneral4 ? factoryrowshigh::OfGeneral(4) : CProjectile::all255Selector))
            << c.type;
    }

    CGameSprite& good = NewCreature({300, 240}, 30);
    CGameSprite& neutral = NewCreature({350, 240}, 128);
    CGameSprite& enemy = NewCreature({400, 240}, 255);
    const CAIObjectType none = CProjectile::allZeroSelector;
    struct Aim {
        uint16_t type;
        CGameObject* source;
        CAIObjectType include;
    };
    // The rows split the sources differently. For 269 and 264 EA 30 is one side and EA 128 belongs
    // to the other, so 269 turns 128 into 30 while 264 keeps it at 31. For 278 the source of EA
    // 128 aims at 200, just as the one of EA 30 does for 235.
    const Aim aims[] = {
        // a creature source's enemies
        {235, &good, OfEa(200)}, {235, &enemy, OfEa(30)}, {235, nullptr, none},
        {278, &neutral, OfEa(200)}, {259, &enemy, OfEa(30)}, {259, nullptr, none},
        // the other side of any source
        {269, &good, OfEa(31)}, {269, &neutral, OfEa(30)}, {269, nullptr, none},
        // the source's own side; EA 31 without one
        {264, &good, OfEa(30)}, {264, &neutral, OfEa(31)}, {264, nullptr, OfEa(31)},
        // nobody in particular
        {236, &enemy, none},
    };
    for (const Aim& a : aims) {
        Owned projectile = Make(a.type, a.source);
        // Converted to int so that the message shows a number; a uint8_t would be streamed as a
        // character.
        EXPECT_TRUE(projectile->m_includeSelector == a.include)
            << a.type << " EA " << int(projectile->m_includeSelector.m_allegiance);
    }
}

// 264 reaches value + 1 to value + 4 objects by one draw of rand.
TEST_F(FactoryRowsHighTest, CountedBurstTakesItsChildLimitFromValueAndOneRoll)
{
    std::set<uint16_t> seen;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        crt::srand(seed);
        // The 3 is the value passed to Make below, so the limit runs from 0 + 3 + 1 = 4 to 3 + 3 +
        // 1 = 7.
        const int nExpected = crt::rand() % 4 + 3 + 1;
        const int nNext = crt::rand();
        crt::srand(seed);
        Owned projectile = Make(264, nullptr, 3);
        // As with the tint of 278, an unchanged second number shows that one draw was taken.
        EXPECT_EQ(crt::rand(), nNext) << seed;
        const uint16_t nLimit = dynamic_cast<CSpellVisualDualCell&>(*projectile).m_childLimit;
        EXPECT_EQ(nLimit, nExpected) << seed;
        EXPECT_GE(nLimit, 4);
        EXPECT_LE(nLimit, 7);
        seen.insert(nLimit);
    }
    // Forty seeds are enough for each of the four limits to turn up, so the whole range is reached
    // and not just respected.
    EXPECT_EQ(seen.size(), 4u);
}

// 259's wave carries a delayed glow and a delayed armour class change of
// power 1, both lasting value x 20 after a delay of 15.
TEST_F(FactoryRowsHighTest, WaveCarriesItsTwoDelayedEffects)
{
    Owned projectile = Make(259, nullptr, 6);
    const std::vector<CGameEffect*> effects = factoryrowshigh::Effects(*projectile);
    // Must hold before the loop, which indexes the expected table with the position in this list;
    // the order of the two effects is therefore checked as well.
    ASSERT_EQ(effects.size(), 2u);
    const uint16_t kTiming = CGameEffect::TIMING_DELAYED_DURATION | CGameEffect::TIMING_DISPELLABLE;
    struct Expected {
        uint16_t opcode;
        int32_t param1;
        int32_t param2;
    };
    const Expected expected[] = {{CGameEffect::OPCODE_COLORGLOW_PULSE, 0x1FE08E00, 0x140014},
                                 {CGameEffect::OPCODE_AC, -2, 0}};
    for (size_t i = 0; i < effects.size(); ++i) {
        const CGameEffect& effect = *effects[i];
        EXPECT_EQ(effect.opcode, expected[i].opcode) << i;
        EXPECT_EQ(effect.param1, expected[i].param1) << i;
        EXPECT_EQ(effect.param2, expected[i].param2) << i;
        EXPECT_EQ(effect.timing, kTiming) << i;
        // The value passed to Make is 6, and 6 x 20 = 120.
        EXPECT_EQ(effect.duration, 120u) << i;
        // The delay travels in the special field, apart from the duration.
        EXPECT_EQ(effect.special, 15) << i;
        EXPECT_EQ(effect.power, 1) << i;
        EXPECT_EQ(effect.probability, 100) << i;
        EXPECT_EQ(effect.sourceId, -1) << i;
    }
}

// 226 carries one hit-point transfer of mode value + 2 from the source,
// made as an effect of its opcode's own class; a source that is casting
// names its spell in it.
TEST_F(FactoryRowsHighTest, HitPointTransferInstantCarriesOneTransfer)
{
    CGameSprite& caster = NewCreature({300, 240}, 2);
    CSpell castSpell{CResourceName("SPM5")};
    struct Case {
        CGameObject* source;
        bool casting;
        int16_t value;
    };
    // The values give the modes 3, 2 and 5. The middle case keeps the same source but has it
    // casting, so the spell's name is the only other thing that should change.
    const Case cases[] = {{&caster, false, 1}, {&caster, true, 0}, {nullptr, false, 3}};
    for (const Case& c : cases) {
        // Set for each case before the factory runs, since the row reads the spell from the source
        // while it builds the effect.
        caster.m_castSpell = c.casting ? &castSpell : nullptr;
        Owned projectile = Make(226, c.source, c.value);
        // Cleared as soon as the projectile is made, so the creature does not go on pointing at a
        // spell that is local to this test.
        caster.m_castSpell = nullptr;
        const std::vector<CGameEffect*> effects = factoryrowshigh::Effects(*projectile);
        ASSERT_EQ(effects.size(), 1u);
        CGameEffect& effect = *effects[0];
        EXPECT_EQ(effect.opcode, CGameEffect::OPCODE_HIT_POINT_TRANSFER);
        EXPECT_EQ(effect.param1, c.value + 2);
        EXPECT_EQ(effect.param2, 0);
        EXPECT_EQ(effect.timing, CGameEffect::TIMING_PERMANENT);
        EXPECT_EQ(effect.duration, 0u);
        EXPECT_EQ(effect.target, 2);
        EXPECT_EQ(effect.probability, 100);
        EXPECT_EQ(effect.power, 0);
        EXPECT_TRUE(effect.resource.IsEmpty());
        EXPECT_EQ(effect.diceCount, 0);
        EXPECT_EQ(effect.special, 0);
        EXPECT_EQ(effect.targetPoint.x, -1);
        EXPECT_EQ(effect.targetPoint.y, -1);
        // With a source the effect records its id and the position it was created at, 300, 240;
        // without one the id is -1 and the position 0, 0.
        if (c.source != nullptr) {
            EXPECT_EQ(effect.sourceId, caster.GetId());
            EXPECT_EQ(effect.source.x, 300);
            EXPECT_EQ(effect.source.y, 240);
        } else {
            EXPECT_EQ(effect.sourceId, -1);
            EXPECT_EQ(effect.source.x, 0);
            EXPECT_EQ(effect.source.y, 0);
        }
        EXPECT_EQ(effect.sourceResource, c.casting ? CResourceName("SPM5") : CResourceName());
        // Of its own class: it copies, as every delivered copy must.
        std::unique_ptr<CGameEffect> copy(effect.Copy());
        ASSERT_NE(copy, nullptr);
        const CGameEffect& copied = *copy;
        // Checked on the copy, through a reference, so that it is the exact class made by Copy
        // that is compared and not the base class of the pointer.
        EXPECT_EQ(std::type_index(typeid(copied)), std::type_index(typeid(CGameEffectHitPointTransfer)));
    }
}
