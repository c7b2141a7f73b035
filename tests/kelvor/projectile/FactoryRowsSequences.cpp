// The factory's rows of the homing missiles and volleys, the serpent, the
// skulls, the swarm, the orbs, the ice knife, the sleep and strength visuals,
// the ring, the shadow, the force missiles, the shroud and the hold and
// spread bursts: the class each type builds and the arguments it is built
// with, read back from what each class keeps of them.
#include "kelvor/visual/VisualHarness.h"

#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "effect/CGameEffect.h"
#include "video/DkVidImage.h"
#include "visual/SpellVisualSequences.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace factoryrowsseqtest {

using visualtest::Owned;
using visualtest::Make;

// Taken through a reference, typeid of a polymorphic object gives its run-time class, so a
// CSpellVisualMmiss handed in as a CProjectile still reports CSpellVisualMmiss.
std::type_index ClassOf(const CProjectile& projectile)
{
    return std::type_index(typeid(projectile));
}

// Gives the resource name of the projectile's main cell, or an empty name both for a projectile
// that is not a CProjectileCell and for one whose main cell is null. Callers can therefore compare
// the result without checking the class first.
CResourceName CellOf(const CProjectile& projectile)
{
    const auto* pCell = dynamic_cast<const CProjectileCell*>(&projectile);
    if (pCell == nullptr || pCell->m_pMainCell == nullptr)
        return CResourceName();
    return pCell->m_pMainCell->GetResourceName();
}

// The children a launcher made, in order: their class and projectile index.
std::vector<std::pair<std::type_index, uint16_t>> ChildrenOf(const CPtrList& children)
{
    std::vector<std::pair<std::type_index, uint16_t>> found;
    // GetNext returns the current entry and moves pos on, so the loop needs no step of its own.
    // The order of the list is kept, which makes a comparison of two results depend on order too.
    for (POSITION pos = children.GetHeadPosition(); pos != nullptr;) {
        const auto* pChild = static_cast<const CProjectile*>(children.GetNext(pos));
        found.emplace_back(ClassOf(*pChild), pChild->m_projectileIndex);
    }
    return found;
}

// What a projectile keeps of its constructor's arguments: the common
// settings, then each class's own.
struct Look {
    // typeid(void) is a filler, because type_index has no default constructor; no projectile's
    // class compares equal to it.
    std::type_index cls = typeid(void);
    CResourceName cell;
    int32_t speed = 0;
    int32_t sparkleColour = 0;
    int32_t mirror = 0;
    int32_t directions = 0;
    int32_t visible = 0;
    uint32_t drawFlags = 0;
    std::vector<std::pair<std::type_index, uint16_t>> children;
    // Widened to int64_t so that fields of different widths fit one vector. The order only has to
    // agree between two Looks, and it does because LookAt fills both.
    std::vector<int64_t> own;                // the class's own fields, in a fixed order
    CResourceName ownCell;                   // a second cell the class keeps
};

// Copies the common settings first, then tries a cast to each class of interest and reads its
// fields on a match. Fields of classes that don't match keep their defaults. The object's own
// projectile index is not copied, so a caller that cares must check it separately.
Look LookAt(const CProjectile& projectile)
{
    Look look;
    look.cls = ClassOf(projectile);
    look.cell = CellOf(projectile);
    look.speed = projectile.m_speed;
    look.sparkleColour = projectile.m_sparkleColour;
    look.mirror = projectile.m_mirrorFlag;
    // Direction count, visibility and draw flags belong to CProjectileCell; for other projectiles
    // they stay 0 on both sides of a comparison.
    if (const auto* pCell = dynamic_cast<const CProjectileCell*>(&projectile)) {
        look.directions = pCell->m_directionCount;
        look.visible = pCell->m_visible;
        look.drawFlags = pCell->m_drawFlags;
    }
    // This and the following branches assign to own and do not append. Should an object match
    // several casts, the last match decides what own holds, so the order of the branches matters.
    if (const auto* pFan = dynamic_cast<const CProjectileFan*>(&projectile)) {
        look.children = ChildrenOf(pFan->m_children);
        look.own = {pFan->m_count, pFan->m_childType};
    }
    if (const auto* p = dynamic_cast<const CSpellVisualVolley*>(&projectile)) {
        look.children = ChildrenOf(p->children);
        look.own = {p->childCount};
    }
    if (const auto* p = dynamic_cast<const CSpellVisualChrom*>(&projectile))
        look.own = {p->colourIndex, p->throwKick};
    // A missing damage effect is written as -2 to keep the vector at three entries, so a null
    // effect on one side shows up as a different value and is never dereferenced.
    if (const auto* p = dynamic_cast<const CSpellVisualSwarm*>(&projectile))
        look.own = {p->m_burstRadius, p->m_includeSelector.m_allegiance,
                    p->damageEffect != nullptr ? p->damageEffect->sourceId : -2};
    if (const auto* p = dynamic_cast<const CSpellVisualIcekn*>(&projectile))
        look.own = {p->launchAtOnce};
    if (const auto* p = dynamic_cast<const CSpellVisualForce*>(&projectile))
        look.own = {p->applyAtFire};
    if (const auto* p = dynamic_cast<const CSpellVisualPacif*>(&projectile))
        look.own = {p->sleepLevel};
    if (const auto* p = dynamic_cast<const CSpellVisualStrength*>(&projectile))
        look.own = {p->castLevel};
    if (const auto* p = dynamic_cast<const CSpellVisualStrengthScaled*>(&projectile))
        look.own = {p->castLevel};
    if (const auto* p = dynamic_cast<const CSpellVisualIstm*>(&projectile))
        look.own = {p->castLevel};
    // The companion is a projectile of its own, so its cell is read through CellOf into ownCell.
    // Without a companion ownCell stays empty.
    if (const auto* p = dynamic_cast<const CSpellVisualHoldu*>(&projectile)) {
        look.own = {p->levelBudget, p->m_childLimit};
        if (p->companion != nullptr)
            look.ownCell = CellOf(*p->companion);
    }
    if (const auto* p = dynamic_cast<const CSpellVisualTravelGroup*>(&projectile))
        look.own = {p->m_includeSelector.m_allegiance};
    return look;
}

// Uses EXPECT and not ASSERT, so one run reports every field that differs. The class names are
// streamed by hand to make a mismatch of classes readable.
void ExpectSame(const Look& made, const Look& expected)
{
    EXPECT_EQ(made.cls, expected.cls) << made.cls.name() << " for " << expected.cls.name();
    EXPECT_EQ(made.cell, expected.cell);
    EXPECT_EQ(made.speed, expected.speed);
    EXPECT_EQ(made.sparkleColour, expected.sparkleColour);
    EXPECT_EQ(made.mirror, expected.mirror);
    EXPECT_EQ(made.directions, expected.directions);
    EXPECT_EQ(made.visible, expected.visible);
    EXPECT_EQ(made.drawFlags, expected.drawFlags);
    EXPECT_EQ(made.children, expected.children);
    EXPECT_EQ(made.own, expected.own);
    EXPECT_EQ(made.ownCell, expected.ownCell);
}

using Maker = std::function<CProjectile*(uint16_t type, CGameObject* source, int16_t value)>;

// The signed bytes of a creature's computed strength, widened.
int16_t StrengthOf(CGameObject* source)
{
    // The source must already be known to be a creature, as the static_cast does not check; the
    // rows call IsCreature first. Going through int8_t keeps the sign: a byte of 0xFF becomes -1,
    // not 255.
    return static_cast<int16_t>(static_cast<int8_t>(static_cast<CGameSprite*>(source)->GetDerivedStats().m_strength));
}

int16_t StrengthExtraOf(CGameObject* source)
{
    return static_cast<int16_t>(
        static_cast<int8_t>(static_cast<CGameSprite*>(source)->GetDerivedStats().m_strengthExtra));
}

// The null test comes first and short-circuits, so a missing source simply counts as no creature.
bool IsCreature(CGameObject* source)
{
    return source != nullptr && source->GetObjectType() == CGameObject::TYPE_CREATURE;
}

// Builds the missile as type 206 does, but with another cell, then replaces the sparkle colour,
// mirroring and direction count. The setters must follow the constructor to override what it set.
// The caller owns the result.
CSpellVisualMmiss* FireballMissile(const char* cell, int16_t sparkleColour)
{
    auto* pMissile = new CSpellVisualMmiss(CResourceName(cell), 0x40);
    pMissile->SetSparkleColour(sparkleColour);
    pMissile->SetMirrorFarDirections(0);
    pMissile->SetDirectionCount(1);
    return pMissile;
}

// The scene with every cell the rows name, so that each keeps its name.
class FactoryRowsSequencesTest : public ProjectileTest {
protected:
    // Turns each cell name into a file entry, for example S025PROJ into S025PROJ.BAM. A new row
    // that names another cell needs its name added here.
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        std::vector<std::pair<std::string, std::string>> files;
        for (const char* cell : {"SPMAGMIS", "FRBLYLLO", "FRBLBLUE", "S003SHDW", "S019HEAD", "S019BSEG", "S025PROJ",
                                 "S030SWPR", "S034BALL", "S045FMSL", "FRBLGREN", "S048CRTR", "S037HOLD", "S006CMBO"})
            files.emplace_back(std::string(cell) + ".BAM", projectiletest::CellFile(16, 2));
        return files;
    }
};

} // namespace factoryrowsseqtest

using factoryrowsseqtest::FactoryRowsSequencesTest;
using factoryrowsseqtest::IsCreature;
using factoryrowsseqtest::LookAt;
using factoryrowsseqtest::Make;
using factoryrowsseqtest::Maker;
using factoryrowsseqtest::Owned;
using factoryrowsseqtest::StrengthExtraOf;
using factoryrowsseqtest::StrengthOf;

// Every type of these rows, made by the factory with no source, a creature
// of each side and a plain object, and with two values, is the object its
// class makes of the arguments the table gives, drawn from the same random
// numbers.
TEST_F(FactoryRowsSequencesTest, EveryRowBuildsItsClassWithItsArguments)
{
    // The range includes both ends. make receives the type as well, so that one row can work out
    // arguments that change along its range.
    struct Row {
        uint16_t first;
        uint16_t last;
        Maker make;
    };
    const Row rows[] = {
        {24, 24,
         [](uint16_t, CGameObject* s, int16_t v) -> CProjectile* {
             // The strengths are read only on the creature branch. With value 5, the enemy below
             // gives (5, 18, 76), while no source or the plain object gives (5, 5, 0).
             return IsCreature(s) ? new CSpellVisualChrom(v, StrengthOf(s), StrengthExtraOf(s))
                                  : new CSpellVisualChrom(v, v, 0);
         }},
        {279, 279,
         [](uint16_t, CGameObject* s, int16_t v) -> CProjectile* {
             // A creature source fixes the first argument at 3 whatever the value; otherwise the
             // value is used as in type 24.
             return IsCreature(s) ? new CSpellVisualChrom(3, StrengthOf(s), StrengthExtraOf(s))
                                  : new CSpellVisualChrom(v, v, 0);
         }},
        {205, 205, [](uint16_t, CGameObject*, int16_t) -> CProjectile* { return new CSpellVisualStori; }},
        {206, 206,
         [](uint16_t, CGameObject*, int16_t) -> CProjectile* {
             return new CSpellVisualMmiss(CResourceName("SPMAGMIS"), 0x40);
         }},
        {273, 273,
         [](uint16_t, CGameObject*, int16_t) -> CProjectile* {
             return factoryrowsseqtest::FireballMissile("FRBLYLLO", 4);
         }},
        {282, 282,
         [](uint16_t, CGameObject*, int16_t) -> CProjectile* {
             return factoryrowsseqtest::FireballMissile("FRBLBLUE", 2);
         }},
        {207, 215,
         [](uint16_t t, CGameObject*, int16_t) -> CProjectile* {
             // The count grows with the type: 207 gives 2 and 215 gives 10. The second argument is
             // the children's zero-based index, so 205 means missiles of type 206.
             return new CSpellVisualVolley(static_cast<int16_t>(t - 205), 205, 1);
         }},
        {274, 277,
         [](uint16_t t, CGameObject*, int16_t) -> CProjectile* {
             // Here 274 gives 2 children and 277 gives 5, each with index 272, which is type 273.
             return new CSpellVisualVolley(static_cast<int16_t>(t - 272), 272, 1);
         }},
        {283, 286,
         [](uint16_t t, CGameObject*, int16_t) -> CProjectile* {
             // The same pattern for type 282: 283 gives 2 children and 286 gives 5.
             return new CSpellVisualVolley(static_cast<int16_t>(t - 281), 281, 1);
         }},
        {216, 216, [](uint16_t, CGameObject*, int16_t v) -> CProjectile* { return new CSpellVisualSkull(v); }},
        {217, 217, [](uint16_t, CGameObject*, int16_t) -> CProjectile* { return new CSpellVisualSkmb; }},
        {218, 218,
         [](uint16_t, CGameObject* s, int16_t v) -> CProjectile* {
             return new CSpellVisualSwarm(CResourceName("S030SWPR"), v, s);
         }},
        {219, 219,
         [](uint16_t, CGameObject*, int16_t) -> CProjectile* {
             return new CSpellVisualSwpr(CResourceName("S030SWPR"));
         }},
        {220, 220, [](uint16_t, CGameObject*, int16_t) -> CProjectile* { return new CSpellVisualAdder; }},
        {221, 221,
         [](uint16_t, CGameObject*, int16_t) -> CProjectile* {
             return new CSpellVisualIcekn(1, CResourceName("S025PROJ"));
         }},
        {222, 222, [](uint16_t, CGameObject*, int16_t v) -> CProjectile* { return new CSpellVisualPacif(v); }},
        {223, 223, [](uint16_t, CGameObject*, int16_t v) -> CProjectile* { return new CSpellVisualStrength(v); }},
        {287, 287,
         [](uint16_t, CGameObject*, int16_t v) -> CProjectile* { return new CSpellVisualStrengthScaled(v); }},
        {228, 228, [](uint16_t, CGameObject*, int16_t v) -> CProjectile* { return new CSpellVisualIstm(v); }},
        {224, 224, [](uint16_t, CGameObject*, int16_t v) -> CProjectile* { return new CSpellVisualBalllRing(v); }},
        {225, 225, [](uint16_t, CGameObject*, int16_t) -> CProjectile* { return new CSpellVisualBalll; }},
        {227, 227,
         [](uint16_t, CGameObject*, int16_t) -> CProjectile* {
             return new CSpellVisualForce(1, CResourceName("S045FMSL"), 16, 1);
         }},
        {281, 281,
         [](uint16_t, CGameObject*, int16_t) -> CProjectile* {
             // Shares its class with type 227; the cell and the last two arguments tell them
             // apart.
             return new CSpellVisualForce(1, CResourceName("FRBLGREN"), 1, 0);
         }},
        {229, 229,
         [](uint16_t, CGameObject*, int16_t) -> CProjectile* {
             return new CSpellVisualShrou(CResourceName("S048CRTR"));
         }},
        {237, 237,
         [](uint16_t, CGameObject*, int16_t v) -> CProjectile* {
             return new CSpellVisualHoldu(v, CResourceName("S037HOLD"), 2);
         }},
        {240, 240,
         [](uint16_t, CGameObject* s, int16_t) -> CProjectile* {
             // Any source that is not null is asked for its allegiance, the plain object included;
             // only a missing source gives 0.
             return new CSpellVisualTravelGroup(s != nullptr ? s->GetAIType().m_allegiance : 0);
         }},
    };

    // The two creatures differ in side and in both strength values, so a row that reads the wrong
    // source or ignores it gives different arguments.
    CGameSprite& enemy = NewCreature({900, 600}, 255);
    enemy.GetDerivedStats().m_strength = 18;
    enemy.GetDerivedStats().m_strengthExtra = 76;
    CGameSprite& friendly = NewCreature({1000, 600}, 2);
    friendly.GetDerivedStats().m_strength = 12;
    friendly.GetDerivedStats().m_strengthExtra = 0;
    CGameObject& plain = NewPlainObject({1100, 600});
    m_pArea->RefreshObjectLists();
    // The trace prints the position in this array: 0 is no source, 1 the enemy, 2 the friendly
    // creature and 3 the plain object.
    CGameObject* const sources[] = {nullptr, &enemy, &friendly, &plain};

    int types = 0;
    for (const Row& row : rows) {
        for (uint16_t type = row.first; type <= row.last; ++type) {
            ++types;
            for (size_t s = 0; s < std::size(sources); ++s) {
                // Two values separate rows that use the value from rows that ignore it: type 24
                // without a source changes from (5, 5, 0) to (13, 13, 0).
                for (int16_t value : {5, 13}) {
                    SCOPED_TRACE(::testing::Message() << "type " << type << ", source " << s << ", value " << value);
                    // Seeded again before the expected object is built, with the same number, 64
                    // for type 24. Without the second call that constructor would carry on in the
                    // sequence and random fields could differ.
                    crt::srand(40 + type);
                    const Owned made = Make(type, sources[s], value);
                    ASSERT_NE(made, nullptr);
                    // The index is zero-based, so type 24 carries 23. Only the factory's object is
                    // checked, since the expected one comes straight from its constructor.
                    EXPECT_EQ(made->GetProjectileIndex(), type - 1);
                    crt::srand(40 + type);
                    const Owned expected(row.make(type, sources[s], value));
                    factoryrowsseqtest::ExpectSame(LookAt(*made), LookAt(*expected));
                }
            }
        }
    }
    // 24, 205 to 225, 227 to 229, 237, 240, 273 to 277, 279 and 281 to 287.
    EXPECT_EQ(types, 1 + 21 + 3 + 1 + 1 + 5 + 1 + 7);
    // Checked after the loops, when every made and expected object has gone out of scope.
    EXPECT_EQ(SharesHeld(), 0);
}

// The edge cases of the rows, against the numbers themselves: the orbs'
// arguments with and without a creature, the volleys' children, and the two
// fire-ball missiles' settings.
TEST_F(FactoryRowsSequencesTest, OrbArgumentsVolleyChildrenAndFireballSettings)
{
    // One in fixed point. The kicks below are whole numbers scaled by it.
    constexpr int32_t kFixedOne = 1 << CProjectile::FIXED_SHIFT;
    CGameSprite& strong = NewCreature({900, 600});
    strong.GetDerivedStats().m_strength = 18;
    strong.GetDerivedStats().m_strengthExtra = 100;
    CGameObject& plain = NewPlainObject({1100, 600});
    m_pArea->RefreshObjectLists();

    struct OrbCase {
        uint16_t type;
        CGameObject* source;
        int16_t value;
        int16_t colourIndex;    // the first argument less one
        int32_t kick;           // from the strength and exceptional strength
    };
    // For strength 18 with 100 the kick is 4 * 18 = 72 plus 4; without a creature it is four times
    // the value. Type 279 with value 9 shows the colour's two paths: 3 - 1 = 2 with a creature, 9
    // - 1 = 8 without.
    const OrbCase orbs[] = {
        {24, nullptr, 5, 4, (4 * 5) * kFixedOne},              // (5, 5, 0)
        {24, &plain, 5, 4, (4 * 5) * kFixedOne},
        {24, &strong, 5, 4, (72 + 4) * kFixedOne},             // (5, 18, 100)
        {279, &strong, 9, 2, (72 + 4) * kFixedOne},            // (3, 18, 100)
        {279, nullptr, 9, 8, (4 * 9) * kFixedOne},             // (9, 9, 0)
    };
    for (const OrbCase& c : orbs) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << ", value " << c.value);
        const Owned made = Make(c.type, c.source, c.value);
        const auto* pOrb = dynamic_cast<const CSpellVisualChrom*>(made.get());
        // A wrong class makes the cast null, and ASSERT leaves the test before the pointer is
        // used.
        ASSERT_NE(pOrb, nullptr);
        EXPECT_EQ(pOrb->colourIndex, c.colourIndex);
        EXPECT_EQ(pOrb->throwKick, c.kick);
    }

    struct VolleyCase {
        uint16_t type;
        int16_t count;
        uint16_t childType;
    };
    // Takes both ends of the first range, 207 - 205 = 2 and 215 - 205 = 10, then the last type of
    // the second, 277 - 272 = 5, and the first of the third, 283 - 281 = 2.
    for (const VolleyCase& c : {VolleyCase{207, 2, 206}, VolleyCase{215, 10, 206}, VolleyCase{277, 5, 273},
                                VolleyCase{283, 2, 282}}) {
        SCOPED_TRACE(c.type);
        const Owned made = Make(c.type, nullptr, 1);
        const auto* pVolley = dynamic_cast<const CSpellVisualVolley*>(made.get());
        ASSERT_NE(pVolley, nullptr);
        EXPECT_EQ(pVolley->childCount, c.count);
        // The stored count and the real length of the list are separate, so both are checked.
        ASSERT_EQ(pVolley->children.GetCount(), c.count);
        for (POSITION pos = pVolley->children.GetHeadPosition(); pos != nullptr;) {
            const auto* pChild = static_cast<const CProjectile*>(pVolley->children.GetNext(pos));
            // Comparing typeid demands exactly this class, where a dynamic_cast would also accept
            // a class derived from it.
            EXPECT_EQ(std::type_index(typeid(*pChild)), std::type_index(typeid(CSpellVisualMmiss)));
            // childType is a factory type, so the index is one less: 206 becomes 205.
            EXPECT_EQ(pChild->m_projectileIndex, c.childType - 1);
        }
    }

    struct MissileCase {
        uint16_t type;
        const char* cell;
        int32_t sparkleColour;
        int32_t mirror;
        int32_t directions;
    };
    // Type 206 shows the settings the constructor leaves, 6, 1 and 16; the other two show them
    // replaced by the setters.
    for (const MissileCase& c : {MissileCase{206, "SPMAGMIS", 6, 1, 16}, MissileCase{273, "FRBLYLLO", 4, 0, 1},
                                 MissileCase{282, "FRBLBLUE", 2, 0, 1}}) {
        SCOPED_TRACE(c.type);
        const Owned made = Make(c.type, nullptr, 1);
        const auto* pMissile = dynamic_cast<const CSpellVisualMmiss*>(made.get());
        ASSERT_NE(pMissile, nullptr);
        EXPECT_EQ(factoryrowsseqtest::CellOf(*pMissile), CResourceName(c.cell));
        EXPECT_EQ(pMissile->m_sparkleColour, c.sparkleColour);
        EXPECT_EQ(pMissile->m_mirrorFlag, c.mirror);
        EXPECT_EQ(pMissile->m_directionCount, c.directions);
        // All three pass 0x40 to the constructor, and no later setter changes it.
        EXPECT_EQ(pMissile->m_drawFlags, 0x40u);
    }
    EXPECT_EQ(SharesHeld(), 0);
}
