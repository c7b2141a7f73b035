// The layered character animation type: construction by kind and the files
// it names, the equipment layers and the attack style, facing, sequences,
// frame steps and sounds.
#include "LayeredCharacterTest.h"

#include "crt/Crt.h"

#include <set>
#include <string>

namespace {

using namespace layeredcells;
using Layered = CGameAnimationTypeLayeredCharacter;

constexpr const char* kGroupSuffixes[] = {"G1", "W2", "CA", "A1", "A3", "A5"};

class LayeredCharacterAnimationTest : public LayeredCharacterTest {
protected:
    std::unique_ptr<Layered> MakeLayered(uint16_t nId, uint16_t nFacing = 0)
    {
        return std::make_unique<Layered>(nId, m_colors, nFacing);
    }
    // The six little-endian animation values of a weapon's ability.
    struct Values {
        uint8_t bytes[12] = {};
        Values(std::initializer_list<uint16_t> values)
        {
            int i = 0;
            for (uint16_t v : values) {
                bytes[2 * i] = uint8_t(v & 0xFF);
                bytes[2 * i + 1] = uint8_t(v >> 8);
                ++i;
            }
        }
    };
    static void Wield(Layered& anim, const char* szCode, uint32_t dwFlags, const Values& values,
                      const uint8_t* pColors)
    {
        anim.EquipWeapon(CString(szCode), pColors, dwFlags, values.bytes);
    }
    // A human cleric ("CHMC", size codes "WPL") with weapon "SW", shield
    // "D1" and helmet "H1" files.
    void InstallCleric(int frames = 1) { InstallCharacter("CHMC", "1", "WPLSW", "WPLD1", "WPLH1", frames); }
    static bool SlotRequested(CLayeredCharacterLayer& layer, int group) { return IsRequested(layer.Plain(group)); }
};

// ---- Construction --------------------------------------------------------------------------

// Id 0x0000: the body files of the six groups with their "E" files only
// while Sprite Mirror is off; the shadow's second files are "E" or "X".
TEST_F(LayeredCharacterAnimationTest, ConstructionNamesTheBodyAndShadowFiles)
{
    InstallCharacter("CHMC");
    for (int mirror : {0, 1}) {
        SCOPED_TRACE(mirror);
        g_bSpriteMirror.store(mirror);
        auto anim = MakeLayered(0x0000);
        for (int g = 0; g < CLayeredCharacterLayer::GROUPS; ++g) {
            const std::string suffix = kGroupSuffixes[g];
            EXPECT_EQ(NameOf(anim->m_body.Plain(g)), "CHMC1" + suffix);
            EXPECT_TRUE(IsRequested(anim->m_body.Plain(g)));
            EXPECT_EQ(NameOf(anim->m_body.East(g)), mirror ? "" : "CHMC1" + suffix + "E");
            EXPECT_EQ(NameOf(anim->m_shadow.Plain(g)), "CSHD" + suffix);
            EXPECT_EQ(NameOf(anim->m_shadow.East(g)), "CSHD" + suffix + (mirror ? "X" : "E"));
            EXPECT_TRUE(IsRequested(anim->m_shadow.East(g)));
        }
        EXPECT_STREQ(anim->GetFallSound(), "FAL_02B");
        EXPECT_TRUE(anim->m_bodyStem == "CHMC");
        EXPECT_TRUE(anim->m_firstSizeCode == "WPL");
        EXPECT_TRUE(anim->m_secondSizeCode == "WPL");
        EXPECT_EQ(anim->m_highestArmorLevel, '4');
        EXPECT_EQ(anim->m_attackStyle, 0x1C);
        EXPECT_EQ(anim->m_frameGroup, 2);
        EXPECT_EQ(anim->m_body.m_current, &anim->m_body.Plain(Layered::GROUP_G1));
        EXPECT_EQ(anim->m_shadow.m_current, &anim->m_shadow.Plain(Layered::GROUP_G1));
        EXPECT_EQ(anim->m_weapon.m_current, nullptr);
        EXPECT_EQ(anim->m_shield.m_current, nullptr);
        EXPECT_EQ(anim->m_helmet.m_current, nullptr);
        // The body palette holds the seven colours.
        EXPECT_EQ(anim->m_body.m_palette.GetEntryValue(4 + 12 * 6) & 0xFFFFFFu, Gradients().Pixel(0, m_colors[6]));
    }
}

// The character kinds follow the character sprite's tables; the unique
// kinds of class 0x400 are fixed.
TEST_F(LayeredCharacterAnimationTest, TheIdChoosesTheKind)
{
    struct Case {
        uint16_t id;
        const char* stem;
        const char* first;
        const char* second;
        const char* shadow;
        char highest;
        int32_t helmet;
        int32_t classValue;
        const char* fall;
        BOOL backList;
        BOOL areaTint;
        BOOL recolor;
        int32_t effectFlag;
        uint8_t attributeA;
        uint8_t attributeB;
    };
    const Case cases[] = {
        {0x0012, "CDMC", "WPS", "WPS", "CSHD", '4', 1, 4, "FAL_01B", 1, 1, 1, 0, 47, 0},
        {0x0110, "CHFF", "WPL", "WPL", "CSHD", '4', 1, 5, "FAL_02B", 1, 1, 1, 0, 47, 0},
        {0x0010, "CHFC", "WPM", "WPM", "CSHD", '4', 1, 5, "FAL_02B", 1, 1, 1, 0, 47, 0},
        {0x0313, "CIFT", "WPS", "WPT", "CSHD", '2', 0, 4, "FAL_01B", 1, 1, 1, 0, 47, 0},
        {0x0303, "CIMT", "WPS", "WPT", "CSHD", '2', 0, 4, "FAL_01B", 1, 1, 1, 0, 47, 0},
        {0x0400, "CUN1", "WPM", "WPM", "CSHD", '1', 1, 5, "FAL_02B", 1, 1, 1, 0, 47, 0},
        {0x0401, "CUN2", "WPL", "WPL", "CSHD", '1', 0, 4, "FAL_02B", 1, 1, 0, 1, 47, 0},
        {0x0402, "CMNK", "WPM", "WPM", "CSHD", '1', 0, 5, "FAL_01B", 1, 1, 1, 0, 47, 0},
        {0x0403, "MSKL", "WPM", "WPM", "CSHD", '1', 1, 5, "FAL_01B", 1, 0, 1, 0, 37, 255},
        {0x0404, "CUN3", "WPL", "WPL", "SSHD", '1', 0, 5, "FAL_01B", 0, 1, 0, 0, 47, 255},
        {0x0405, "MDGU", "WPL", "WPL", "CSHD", '1', 1, 5, "FAL_01B", 1, 0, 1, 0, 34, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        auto anim = MakeLayered(c.id);
        EXPECT_TRUE(anim->m_bodyStem == c.stem);
        EXPECT_TRUE(anim->m_firstSizeCode == c.first);
        EXPECT_TRUE(anim->m_secondSizeCode == c.second);
        EXPECT_TRUE(anim->m_shadowStem == c.shadow);
        EXPECT_EQ(anim->m_highestArmorLevel, c.highest);
        EXPECT_EQ(anim->m_helmetAllowed, c.helmet);
        EXPECT_EQ(anim->GetAttributeC(), c.classValue);
        EXPECT_STREQ(anim->GetFallSound(), c.fall);
        EXPECT_EQ(anim->CanMoveToBackList(), c.backList);
        EXPECT_EQ(anim->UsesAreaTint(), c.areaTint);
        EXPECT_EQ(anim->CanRecolor(), c.recolor);
        EXPECT_EQ(anim->GetEffectFlag(), c.effectFlag);
        EXPECT_EQ(anim->GetAttributeA(), c.attributeA);
        EXPECT_EQ(anim->GetAttributeB(), c.attributeB);
        EXPECT_TRUE(anim->CanWalk());
        EXPECT_DOUBLE_EQ(anim->GetBaseMoveScale(), 6.0);
        EXPECT_EQ(anim->GetDirectionOffset(14).y, 10);
    }
    for (uint16_t id : {0x0203, 0x0500, 0x0406, 0x0014})
        EXPECT_EXIT(MakeLayered(id), ::testing::ExitedWithCode(3), "ObjAnimation") << id;
}

// ---- Equipment -----------------------------------------------------------------------------

// Values 20, 0, 70 of a one-handed weapon: the first and third attack slots
// in every worn layer, the second given up everywhere.
TEST_F(LayeredCharacterAnimationTest, AOneHandedWeaponLoadsTheSlotsOfItsValues)
{
    InstallCleric();
    auto anim = MakeLayered(0x0000);
    anim->EquipShield(CString("D1"), m_colors);
    anim->EquipHelmet(CString("H1"), m_colors);
    EXPECT_EQ(NameOf(anim->m_shield.Plain(Layered::GROUP_ATTACK2)), "WPLD1A3");
    Wield(*anim, "SW", 0, {20, 0, 70, 0, 0, 0}, m_colors);

    EXPECT_EQ(anim->m_attackStyle, 0x14);
    EXPECT_EQ(NameOf(anim->m_weapon.Plain(Layered::GROUP_ATTACK1)), "WPLSWA1");
    EXPECT_EQ(NameOf(anim->m_weapon.Plain(Layered::GROUP_ATTACK3)), "WPLSWA5");
    EXPECT_EQ(NameOf(anim->m_weapon.Plain(Layered::GROUP_G1)), "WPLSWG1");
    EXPECT_EQ(NameOf(anim->m_weapon.Plain(Layered::GROUP_W2)), "WPLSWW2");
    for (CLayeredCharacterLayer* pLayer : {&anim->m_body, &anim->m_shadow, &anim->m_weapon, &anim->m_shield,
                                           &anim->m_helmet}) {
        EXPECT_TRUE(SlotRequested(*pLayer, Layered::GROUP_ATTACK1));
        EXPECT_FALSE(SlotRequested(*pLayer, Layered::GROUP_ATTACK2));
        EXPECT_FALSE(IsRequested(pLayer->East(Layered::GROUP_ATTACK2)));
        EXPECT_TRUE(SlotRequested(*pLayer, Layered::GROUP_ATTACK3));
    }
    // Released images keep their names.
    EXPECT_EQ(NameOf(anim->m_body.Plain(Layered::GROUP_ATTACK2)), "CHMC1A3");
    ASSERT_EQ(anim->m_weapon.m_current, &anim->m_weapon.Plain(Layered::GROUP_G1));
    EXPECT_EQ(anim->m_weapon.m_current->GetSequence(), anim->BodyCycle());
    CString sName;
    anim->GetPartResourceName(sName, 0x10);
    EXPECT_STREQ(sName, "WPLSW");
    EXPECT_EQ(anim->GetColorRangePalette(0x10), &anim->m_weapon.m_palette);
}

// Values 0, 1, 0 of a two-handed weapon: "A4" in the second slot and no
// shield files; the first and third slots given up.
TEST_F(LayeredCharacterAnimationTest, ATwoHandedWeaponTakesTheTwoHandedFiles)
{
    InstallCleric();
    auto anim = MakeLayered(0x0000);
    anim->EquipHelmet(CString("H1"), m_colors);
    Wield(*anim, "SW", 0x2, {0, 1, 0, 0, 0, 0}, m_colors);
    EXPECT_EQ(anim->m_attackStyle, 0x40);
    EXPECT_EQ(NameOf(anim->m_body.Plain(Layered::GROUP_ATTACK2)), "CHMC1A4");
    EXPECT_EQ(NameOf(anim->m_shadow.Plain(Layered::GROUP_ATTACK2)), "CSHDA4");
    EXPECT_EQ(NameOf(anim->m_shadow.East(Layered::GROUP_ATTACK2)), "CSHDA4X");
    EXPECT_EQ(NameOf(anim->m_weapon.Plain(Layered::GROUP_ATTACK2)), "WPLSWA4");
    EXPECT_EQ(NameOf(anim->m_helmet.Plain(Layered::GROUP_ATTACK2)), "WPLH1A4");
    EXPECT_EQ(NameOf(anim->m_shield.Plain(Layered::GROUP_ATTACK2)), "");
    for (int group : {Layered::GROUP_ATTACK1, Layered::GROUP_ATTACK3}) {
        EXPECT_FALSE(SlotRequested(anim->m_body, group));
        EXPECT_FALSE(SlotRequested(anim->m_helmet, group));
        EXPECT_FALSE(IsRequested(anim->m_shadow.East(group)));
    }
    // Standing with a two-handed weapon takes the third block.
    EXPECT_EQ(anim->SetSequence(8, 0), 8);
    EXPECT_EQ(anim->m_frameGroup, 3);
}

// A sling leaves a hand for a shield: style 3 and the shield's "A1" files.
TEST_F(LayeredCharacterAnimationTest, ASlingWithAShieldLoadsTheShieldsAttackFiles)
{
    InstallCleric();
    auto anim = MakeLayered(0x0000);
    anim->EquipShield(CString("D1"), m_colors);
    Wield(*anim, "SW", 0, {20, 0, 0, 0, 0, 0}, m_colors);
    EXPECT_FALSE(SlotRequested(anim->m_shield, Layered::GROUP_ATTACK2));
    Wield(*anim, "SW", 0, {0, 0, 0, 0, 0, 1}, m_colors);
    EXPECT_EQ(anim->m_attackStyle, 3);
    EXPECT_EQ(NameOf(anim->m_shield.Plain(Layered::GROUP_ATTACK1)), "WPLD1A1");
    EXPECT_TRUE(SlotRequested(anim->m_shield, Layered::GROUP_ATTACK1));
    EXPECT_TRUE(SlotRequested(anim->m_weapon, Layered::GROUP_ATTACK1));
    // The missile attack shows the first attack slot in block 1.
    EXPECT_EQ(anim->SetSequence(9, 0), 9);
    EXPECT_EQ(anim->m_frameGroup, 1);
    EXPECT_TRUE(anim->m_body.IsAtGroup(Layered::GROUP_ATTACK1));
}

// The call CItem::Unequip makes: style 0x1C, the three one-handed slots for
// the body, shadow and the worn shield and helmet, no weapon layer.
TEST_F(LayeredCharacterAnimationTest, UnequippingTheWeaponReturnsToTheBareHands)
{
    InstallCleric();
    auto anim = MakeLayered(0x0000);
    anim->EquipShield(CString("D1"), m_colors);
    anim->EquipHelmet(CString("H1"), m_colors);
    Wield(*anim, "SW", 0x2, {0, 1, 0, 0, 0, 0}, m_colors);
    Wield(*anim, "", 0, {34, 33, 33, 0, 0, 0}, nullptr);

    EXPECT_EQ(anim->m_attackStyle, 0x1C);
    // The images hold the one-handed files again. (Slots 1 and 3 were only
    // given up by the two-handed weapon and get their old names back, which
    // binds nothing anew: their files are drawn when demanded.)
    for (CLayeredCharacterLayer* pLayer : {&anim->m_body, &anim->m_shadow, &anim->m_shield, &anim->m_helmet})
        for (int s = 0; s < 3; ++s) {
            const int group = Layered::GROUP_ATTACK1 + s;
            const std::string name = NameOf(pLayer->Plain(group));
            ASSERT_GE(name.size(), 2u);
            EXPECT_EQ(name.substr(name.size() - 2), kGroupSuffixes[group]);
            EXPECT_NE(pLayer->Plain(group).GetResourceObject(), nullptr);
        }
    EXPECT_TRUE(SlotRequested(anim->m_body, Layered::GROUP_ATTACK2));
    EXPECT_EQ(anim->m_weapon.m_current, nullptr);
    EXPECT_EQ(anim->m_weapon.m_plain, nullptr);
    EXPECT_FALSE(SlotRequested(anim->m_weapon, Layered::GROUP_G1));
    EXPECT_FALSE(SlotRequested(anim->m_weapon, Layered::GROUP_ATTACK2));
    EXPECT_EQ(anim->GetColorRangePalette(0x10), nullptr);
    CString sName;
    anim->GetPartResourceName(sName, 0x10);
    EXPECT_STREQ(sName, "");
}

// The weapon values the class refuses.
TEST_F(LayeredCharacterAnimationTest, EquipWeaponRefusesContradictoryValues)
{
    InstallCleric();
    auto anim = MakeLayered(0x0000);
    struct Case {
        const char* what;
        uint32_t flags;
        Values values;
        const char* code;
    };
    const Case cases[] = {
        {"missile with melee", 0x2, {1, 0, 0, 1, 0, 0}, "SW"}, {"two missiles", 0x2, {0, 0, 0, 1, 1, 0}, "SW"},
        {"one-handed launcher", 0, {0, 0, 0, 1, 0, 0}, "SW"},  {"launcher without code", 0x2, {0, 0, 0, 1, 0, 0}, ""},
        {"two-handed sling", 0x2, {0, 0, 0, 0, 0, 1}, "SW"},   {"no attack", 0, {0, 0, 0, 0, 0, 0}, "SW"},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(Wield(*anim, c.code, c.flags, c.values, m_colors), ::testing::ExitedWithCode(3), "ObjAnimation")
            << c.what;
    EXPECT_EXIT(anim->EquipWeapon(CString("SW"), m_colors, 0, nullptr), ::testing::ExitedWithCode(3),
                "ObjAnimation");
    EXPECT_EXIT(Wield(*anim, "SW", 0, {1, 0, 0, 0, 0, 0}, nullptr), ::testing::ExitedWithCode(3), "ObjAnimation");
}

// Armour above the kind's highest changes nothing; a level it takes reloads
// the body's files, attack files included.
TEST_F(LayeredCharacterAnimationTest, ArmourReloadsTheBodyFilesUpToTheKindsHighest)
{
    InstallCharacter("CHMT", "123");
    auto anim = MakeLayered(0x0300);
    anim->EquipArmor('3', m_colors);
    EXPECT_EQ(anim->m_armorLevel, '1');
    EXPECT_EQ(NameOf(anim->m_body.Plain(Layered::GROUP_G1)), "CHMT1G1");

    anim->EquipArmor('2', m_colors);
    EXPECT_EQ(anim->m_armorLevel, '2');
    for (int g = 0; g < CLayeredCharacterLayer::GROUPS; ++g) {
        EXPECT_EQ(NameOf(anim->m_body.Plain(g)), std::string("CHMT2") + kGroupSuffixes[g]);
        EXPECT_TRUE(IsRequested(anim->m_body.Plain(g)));
    }
    // Range 4 of the body palette takes colour 5 of the armour's colours.
    const uint8_t colours[7] = {3, 3, 3, 3, 12, 13, 3};
    anim->EquipArmor('2', colours);
    EXPECT_EQ(anim->m_body.m_palette.GetEntryValue(4 + 12 * 4) & 0xFFFFFFu, Gradients().Pixel(0, 12));
    EXPECT_EQ(anim->m_body.m_palette.GetEntryValue(4 + 12 * 1) & 0xFFFFFFu, Gradients().Pixel(0, m_colors[1]));
    EXPECT_EXIT(anim->EquipArmor('0', m_colors), ::testing::ExitedWithCode(3), "ObjAnimation");

    // The thief shows no helmet.
    anim->EquipHelmet(CString("H1"), m_colors);
    EXPECT_EQ(anim->m_helmet.m_current, nullptr);
    CString sName;
    anim->GetPartResourceName(sName, 0x30);
    EXPECT_STREQ(sName, "");
}

// A helmet follows the body's group and facing and gives its name with the
// first size code; the empty code takes it off and gives up its files.
TEST_F(LayeredCharacterAnimationTest, AHelmetFollowsTheBodyAndComesOffWithTheEmptyCode)
{
    InstallCharacter("CIMC", "1", "", "", "WPTH1");
    auto anim = MakeLayered(0x0003, 5);
    anim->SetSequence(11, 0);
    ASSERT_TRUE(anim->m_body.IsAtGroup(Layered::GROUP_W2));
    anim->EquipHelmet(CString("H1"), m_colors);
    EXPECT_TRUE(anim->m_helmet.IsAtGroup(Layered::GROUP_W2));
    EXPECT_EQ(NameOf(anim->m_helmet.Plain(Layered::GROUP_CA)), "WPTH1CA");
    EXPECT_EQ(anim->m_helmet.m_current->GetSequence(), anim->BodyCycle());
    CString sName;
    anim->GetPartResourceName(sName, 0x30);
    EXPECT_STREQ(sName, "WPSH1");
    anim->GetPartResourceName(sName, 0x00);
    EXPECT_STREQ(sName, "CIMC1");
    EXPECT_EXIT(anim->GetPartResourceName(sName, 0x40), ::testing::ExitedWithCode(3), "ObjAnimation");
    EXPECT_EXIT(anim->EquipHelmet(CString("H1"), nullptr), ::testing::ExitedWithCode(3), "ObjAnimation");

    anim->EquipHelmet(CString(), nullptr);
    EXPECT_EQ(anim->m_helmet.m_current, nullptr);
    EXPECT_EQ(anim->m_helmet.m_plain, nullptr);
    for (int g = 0; g < CLayeredCharacterLayer::GROUPS; ++g)
        EXPECT_FALSE(SlotRequested(anim->m_helmet, g));
    EXPECT_EQ(NameOf(anim->m_helmet.Plain(Layered::GROUP_G1)), "WPTH1G1");
}

// The unique kinds name no layers, but for the monk.
TEST_F(LayeredCharacterAnimationTest, OnlyTheMonkOfTheUniqueKindsNamesItsLayers)
{
    for (uint16_t id : {0x0400, 0x0401, 0x0402, 0x0405}) {
        auto anim = MakeLayered(id);
        CString sName;
        anim->GetPartResourceName(sName, 0x00);
        EXPECT_STREQ(sName, id == 0x0402 ? "CMNK1" : "") << id;
    }
}

TEST_F(LayeredCharacterAnimationTest, ArmourSoundsSpareTheMagesAndTheLightestArmour)
{
    Files files;
    for (const char* body : {"CHMC1", "CHMC3", "CHMW1", "CHMW3"})
        AddLayerFiles(files, body, kBody, {"G1"});
    Install(files);
    auto anim = MakeLayered(0x0000);
    EXPECT_EQ(anim->GetSequenceSound(), CGameAnimationType::s_emptySoundName);
    auto mageAnim = MakeLayered(0x0200);
    mageAnim->EquipArmor('3', m_colors);
    ASSERT_EQ(mageAnim->m_armorLevel, '3');
    EXPECT_EQ(mageAnim->GetSequenceSound(), CGameAnimationType::s_emptySoundName);

    anim->EquipArmor('3', m_colors);
    srand(3);
    std::set<std::string> names;
    for (int i = 0; i < 200; ++i) {
        char* pName = anim->GetSequenceSound();
        names.insert(pName);
        delete[] pName;
    }
    EXPECT_EQ(names, (std::set<std::string>{"ARM_03", "ARM_03a", "ARM_03b", "ARM_03c", "ARM_03d", "ARM_03e",
                                            "ARM_03f"}));
}

// ---- Facing and sequences ------------------------------------------------------------------

// Walking keeps an odd direction and shows it from "W2"; the other
// sequences face the even direction below.
TEST_F(LayeredCharacterAnimationTest, WalkingShowsOddDirectionsFromTheW2Files)
{
    InstallCleric();
    struct Case {
        int mirror;
        uint16_t facing;
        int16_t code;
        int bodyGroup;
        int cycle;
        int shadowCycle;
        bool east;
        bool mirrored;
    };
    const Case cases[] = {
        {1, 5, 11, Layered::GROUP_W2, 2, 2, false, false},   {1, 4, 11, Layered::GROUP_G1, 2, 2, false, false},
        {1, 5, 4, Layered::GROUP_G1, 42, 42, false, false},  {1, 13, 11, Layered::GROUP_W2, 1, 6, false, true},
        {1, 13, 4, Layered::GROUP_G1, 42, 46, false, true},  {0, 13, 11, Layered::GROUP_W2, 6, 6, true, false},
        {0, 10, 7, Layered::GROUP_G1, 21, 21, true, false},  {0, 9, 11, Layered::GROUP_W2, 4, 4, false, false},
        {1, 12, 11, Layered::GROUP_G1, 2, 6, false, true},   {1, 12, 7, Layered::GROUP_G1, 18, 22, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mirror " << c.mirror << " facing " << c.facing << " code " << c.code);
        g_bSpriteMirror.store(c.mirror);
        auto anim = MakeLayered(0x0000, c.facing);
        anim->EquipShield(CString("D1"), m_colors);
        anim->SetSequence(c.code, 0);
        EXPECT_TRUE(anim->m_body.IsAtGroup(c.bodyGroup));
        EXPECT_TRUE(anim->m_shield.IsAtGroup(c.bodyGroup));
        EXPECT_EQ(anim->m_body.m_current, c.east ? anim->m_body.m_east : anim->m_body.m_plain);
        EXPECT_EQ(anim->m_body.m_current->GetSequence(), c.cycle);
        EXPECT_EQ(anim->m_shield.m_current->GetSequence(), c.cycle);
        EXPECT_EQ(anim->m_shield.m_current, c.east ? anim->m_shield.m_east : anim->m_shield.m_plain);
        // The shadow's second image takes every east direction.
        EXPECT_EQ(anim->m_shadow.m_current, c.facing > 9 ? anim->m_shadow.m_east : anim->m_shadow.m_plain);
        EXPECT_EQ(anim->m_shadow.m_current->GetSequence(), c.shadowCycle);
        EXPECT_EQ(anim->IsMirrored() != 0, c.mirrored);
    }
}

// What each sequence answers, the block it shows and the layers it hides.
TEST_F(LayeredCharacterAnimationTest, EachSequenceChoosesItsBlockAndVisibleLayers)
{
    InstallCleric();
    struct Case {
        int16_t code;
        int16_t answer;
        int bodyGroup;
        int16_t block;
        bool weaponShield;
        bool helmet;
    };
    const Case cases[] = {
        {1, 1, Layered::GROUP_G1, 6, false, false},     {4, 4, Layered::GROUP_G1, 5, true, true},
        {5, 5, Layered::GROUP_G1, 4, true, true},       {6, 6, Layered::GROUP_G1, 6, false, false},
        {7, 7, Layered::GROUP_G1, 2, true, true},       {8, 8, Layered::GROUP_G1, 1, true, true},
        {10, 10, Layered::GROUP_G1, 7, false, false},   {12, 0, Layered::GROUP_ATTACK1, 0, true, true},
        {13, 0, Layered::GROUP_ATTACK2, 0, true, true}, {14, 0, Layered::GROUP_ATTACK3, 0, true, true},
        {15, 8, Layered::GROUP_G1, 1, true, true},      {16, 8, Layered::GROUP_G1, 1, true, true},
    };
    auto anim = MakeLayered(0x0000, 6);
    anim->EquipShield(CString("D1"), m_colors);
    anim->EquipHelmet(CString("H1"), m_colors);
    Wield(*anim, "SW", 0, {1, 1, 1, 0, 0, 0}, m_colors);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(anim->SetSequence(c.code, 0), c.answer);
        EXPECT_TRUE(anim->m_body.IsAtGroup(c.bodyGroup));
        EXPECT_TRUE(anim->m_shadow.IsAtGroup(c.bodyGroup));
        EXPECT_EQ(anim->m_frameGroup, c.block);
        EXPECT_EQ(anim->m_weaponShieldVisible != 0, c.weaponShield);
        EXPECT_EQ(anim->m_helmetVisible != 0, c.helmet);
        if (c.weaponShield)
            EXPECT_TRUE(anim->m_weapon.IsAtGroup(c.bodyGroup));
        EXPECT_EQ(anim->m_body.m_current->GetSequence(), c.block * 8 + 3);
    }
    // Casting: the helmet casts with the body, the weapon and shield hidden
    // where they were; 2 takes an odd block, 3 an even one.
    for (int16_t code : {2, 3}) {
        SCOPED_TRACE(code);
        anim->SetSequence(7, 0);
        EXPECT_EQ(anim->SetSequence(code, 0), code);
        EXPECT_TRUE(anim->m_body.IsAtGroup(Layered::GROUP_CA));
        EXPECT_TRUE(anim->m_helmet.IsAtGroup(Layered::GROUP_CA));
        EXPECT_TRUE(anim->m_weapon.IsAtGroup(Layered::GROUP_G1));
        EXPECT_EQ(anim->m_frameGroup % 2, code == 2 ? 1 : 0);
        EXPECT_FALSE(anim->m_weaponShieldVisible);
    }
    EXPECT_EXIT(anim->SetSequence(0, 0), ::testing::ExitedWithCode(3), "ObjAnimation");
    EXPECT_EXIT(anim->SetSequence(17, 0), ::testing::ExitedWithCode(3), "ObjAnimation");
}

// The missile attack asks for a missile style: melee bits are a data error,
// and so is a shield with anything but a sling; standing with a two-handed
// weapon and a shield too.
TEST_F(LayeredCharacterAnimationTest, TheMissileAttackChecksTheStyle)
{
    InstallCleric();
    auto anim = MakeLayered(0x0000);
    EXPECT_EXIT(anim->SetSequence(9, 0), ::testing::ExitedWithCode(3), "Weapon probabilities wrong");
    Wield(*anim, "SW", 0x2, {0, 1, 0, 0, 0, 0}, m_colors);
    EXPECT_EXIT(anim->SetSequence(9, 0), ::testing::ExitedWithCode(3), "Weapon probabilities wrong");

    Wield(*anim, "SW", 0x2, {0, 0, 0, 1, 0, 0}, m_colors);
    ASSERT_EQ(anim->m_attackStyle, 1);
    EXPECT_EQ(anim->SetSequence(9, 0), 9);
    EXPECT_EQ(anim->m_frameGroup, 0);
    anim->EquipShield(CString("D1"), m_colors);
    EXPECT_EXIT(anim->SetSequence(9, 0), ::testing::ExitedWithCode(3), "Shield with non sling style weapon");

    Wield(*anim, "SW", 0x2, {1, 0, 0, 0, 0, 0}, m_colors);
    EXPECT_EXIT(anim->SetSequence(8, 0), ::testing::ExitedWithCode(3), "ObjAnimation");
}

// Frames step on every present layer, hidden ones too; the start frame of
// sequence 1 is one back so that the first step shows frame 0.
TEST_F(LayeredCharacterAnimationTest, FramesStepOnEveryPresentLayer)
{
    InstallCleric(3);
    auto anim = MakeLayered(0x0000, 2);
    anim->EquipHelmet(CString("H1"), m_colors);
    Wield(*anim, "SW", 0, {1, 0, 0, 0, 0, 0}, m_colors);
    anim->SetSequence(11, 0);
    EXPECT_TRUE(anim->IsSequenceStart());
    anim->NextFrame();
    anim->NextFrame();
    EXPECT_TRUE(anim->IsSequenceEnd());
    for (CLayeredCharacterLayer* pLayer : {&anim->m_shadow, &anim->m_weapon, &anim->m_helmet})
        EXPECT_EQ(pLayer->m_current->GetFrame(), 2);

    anim->SetSequence(1, 0);
    ASSERT_FALSE(anim->m_weaponShieldVisible);
    anim->NextFrame();
    EXPECT_TRUE(anim->IsSequenceStart());
    EXPECT_EQ(anim->m_shadow.m_current->GetFrame(), 0);
    // The hidden weapon kept its frame and stepped with the others.
    EXPECT_EQ(anim->m_weapon.m_current->GetFrame(), 2);
    anim->PrevFrame();
    EXPECT_EQ(anim->m_weapon.m_current->GetFrame(), 1);
}

TEST_F(LayeredCharacterAnimationTest, FootstepsFollowTheTerrainButForOneId)
{
    auto anim = MakeLayered(0x0000);
    for (int16_t terrain : {0, 3, 8, 10, 14, 20})
        EXPECT_EQ(anim->GetWalkingSound(terrain), nullptr) << terrain;
    struct Case {
        uint16_t id;
        int16_t terrain;
        std::set<std::string> names;
    };
    const Case cases[] = {
        {0x0000, 15, {"WAL_04", "WAL_04a", "WAL_04b", "WAL_04c"}},
        {0x0000, 6, {"WAL_01", "WAL_01a", "WAL_01b", "WAL_01c"}},
        {0x6403, 3, {"WAL_19", "WAL_19a", "WAL_19b", "WAL_19c", "WAL_19d"}},
    };
    srand(11);
    for (const Case& c : cases) {
        auto walker = MakeLayered(c.id);
        std::set<std::string> names;
        for (int i = 0; i < 100; ++i) {
            char* pName = walker->GetWalkingSound(c.terrain);
            names.insert(pName);
            delete[] pName;
        }
        EXPECT_EQ(names, c.names) << c.id;
    }
}

} // namespace
