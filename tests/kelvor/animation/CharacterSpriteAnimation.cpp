// The character sprite animation type: its codes from the id bits, the
// files it names, the helmet and armour, facing and sequences, sounds, the
// draw of shadow, body and helmet and its colour operations.
#include "LayeredCharacterTest.h"

#include "crt/Crt.h"

#include <set>
#include <string>

namespace {

using namespace layeredcells;

class CharacterSpriteTest : public LayeredCharacterTest {
protected:
    std::unique_ptr<CGameAnimationTypeCharacterSprite> MakeSprite(uint16_t nId, uint16_t nFacing = 0)
    {
        return std::make_unique<CGameAnimationTypeCharacterSprite>(nId, m_colors, nFacing);
    }
    int32_t BodyCycle(CGameAnimationTypeCharacterSprite& sprite) { return sprite.m_currentBody->GetSequence(); }
};

// The sprite code and size codes by race, sex and class, and the kind's
// constants; a dwarf has one body for both sexes.
TEST_F(CharacterSpriteTest, TheIdBitsChooseTheCodesAndConstants)
{
    struct Case {
        uint16_t id;
        const char* code;
        const char* first;
        const char* second;
        char highest;
        int32_t helmet;
        int32_t classValue;
        const char* fall;
    };
    const Case cases[] = {
        {0x0012, "CDMC", "WPS", "WPS", '4', 1, 4, "FAL_01B"}, {0x0103, "CIMF", "WPS", "WPT", '4', 1, 4, "FAL_01B"},
        {0x0010, "CHFC", "WPM", "WPM", '4', 1, 5, "FAL_02B"}, {0x0110, "CHFF", "WPL", "WPL", '4', 1, 5, "FAL_02B"},
        {0x0200, "CHMW", "WPL", "WPL", '4', 1, 5, "FAL_02B"}, {0x0311, "CEFT", "WPM", "WPM", '2', 0, 5, "FAL_02B"},
        {0x0113, "CIFF", "WPS", "WPT", '4', 1, 4, "FAL_01B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto sprite = MakeSprite(c.id);
        EXPECT_TRUE(sprite->m_bodyStem == c.code);
        EXPECT_TRUE(sprite->m_firstSizeCode == c.first);
        EXPECT_TRUE(sprite->m_secondSizeCode == c.second);
        EXPECT_EQ(sprite->m_highestArmorLevel, c.highest);
        EXPECT_EQ(sprite->m_helmetEnabled, c.helmet);
        EXPECT_EQ(sprite->GetAttributeC(), c.classValue);
        EXPECT_STREQ(sprite->GetFallSound(), c.fall);
        EXPECT_EQ(sprite->m_armorLevel, '1');
        EXPECT_DOUBLE_EQ(sprite->GetMoveScale(), 6.0);
        EXPECT_TRUE(sprite->CanRecolor());
        EXPECT_EQ(sprite->GetDirectionOffset(6).x, -10);
    }
    // A mage halfling, a fifth race and a fifth class are not in the tables.
    for (uint16_t id : {0x0203, 0x0004, 0x0400})
        EXPECT_EXIT(MakeSprite(id), ::testing::ExitedWithCode(3), "ObjAnimation") << id;
}

// The body and shadow files; the east files with Sprite Mirror off, the
// shadow's "X" file with it on.
TEST_F(CharacterSpriteTest, ConstructionNamesTheBodyAndShadowFiles)
{
    InstallCharacter("CDMC");
    for (int mirror : {1, 0}) {
        SCOPED_TRACE(mirror);
        g_bSpriteMirror.store(mirror);
        auto sprite = MakeSprite(0x0012);
        EXPECT_EQ(NameOf(sprite->m_bodyImage), "CDMC1G1");
        EXPECT_TRUE(IsRequested(sprite->m_bodyImage));
        EXPECT_EQ(NameOf(sprite->m_bodyEastImage), mirror ? "" : "CDMC1G1E");
        EXPECT_EQ(NameOf(sprite->m_shadowImage), "CSHDG1");
        EXPECT_EQ(NameOf(sprite->m_shadowEastImage), mirror ? "CSHDG1X" : "CSHDG1E");
        EXPECT_TRUE(IsRequested(sprite->m_shadowEastImage));
        EXPECT_EQ(sprite->m_currentHelmet, nullptr);
        // The body draws through the body palette: range 0 from colour 1.
        EXPECT_EQ(sprite->m_bodyPalette.GetEntryValue(4) & 0xFFFFFFu, Gradients().Pixel(0, m_colors[0]));
    }
}

// The helmet files begin with the second size code, its name with the first.
TEST_F(CharacterSpriteTest, AHelmetIsNamedByOneSizeCodeAndLoadedByTheOther)
{
    InstallCharacter("CIMF", "1", "", "", "WPTHM");
    auto sprite = MakeSprite(0x0103, 4);
    EXPECT_TRUE(sprite->m_firstSizeCode == "WPS");
    sprite->EquipHelmet(CString("HM"), m_colors);
    EXPECT_EQ(NameOf(sprite->m_helmetImage), "WPTHMG1");
    EXPECT_TRUE(IsRequested(sprite->m_helmetImage));
    ASSERT_EQ(sprite->m_currentHelmet, &sprite->m_helmetImage);
    EXPECT_EQ(sprite->m_currentHelmet->GetSequence(), BodyCycle(*sprite));

    CString sName;
    sprite->GetPartResourceName(sName, 0x30);
    EXPECT_STREQ(sName, "WPSHM");
    sprite->GetPartResourceName(sName, 0x00);
    EXPECT_STREQ(sName, "CIMF1");
    sprite->GetPartResourceName(sName, 0x10);
    EXPECT_STREQ(sName, "");
    EXPECT_EQ(sprite->GetColorRangePalette(0x30), &sprite->m_helmetPalette);
    EXPECT_EQ(sprite->GetColorRangePalette(0x20), nullptr);
    EXPECT_EXIT(sprite->GetColorRangePalette(0x31), ::testing::ExitedWithCode(3), "ObjAnimation");
    EXPECT_EXIT(sprite->EquipHelmet(CString("HM"), nullptr), ::testing::ExitedWithCode(3), "ObjAnimation");

    // The empty code takes it off: the request is given up, the name kept.
    sprite->EquipHelmet(CString(), nullptr);
    EXPECT_EQ(sprite->m_currentHelmet, nullptr);
    EXPECT_EQ(sprite->m_baseHelmet, nullptr);
    EXPECT_FALSE(sprite->m_helmetImage.m_resource.m_requested);
    EXPECT_EQ(NameOf(sprite->m_helmetImage), "WPTHMG1");
    sprite->GetPartResourceName(sName, 0x30);
    EXPECT_STREQ(sName, "");
    EXPECT_EQ(sprite->GetColorRangePalette(0x30), nullptr);
}

// A thief shows no helmet and wears armour up to '2'.
TEST_F(CharacterSpriteTest, AThiefIgnoresHelmetsAndHeavyArmour)
{
    InstallCharacter("CHMT", "12", "", "", "WPLHM");
    auto sprite = MakeSprite(0x0300);
    sprite->EquipHelmet(CString("HM"), m_colors);
    EXPECT_EQ(sprite->m_currentHelmet, nullptr);
    EXPECT_TRUE(sprite->m_helmetCode.IsEmpty());

    sprite->EquipArmor('3', m_colors);
    EXPECT_EQ(sprite->m_armorLevel, '1');
    EXPECT_EQ(NameOf(sprite->m_bodyImage), "CHMT1G1");
    sprite->EquipArmor('2', m_colors);
    EXPECT_EQ(sprite->m_armorLevel, '2');
    EXPECT_EQ(NameOf(sprite->m_bodyImage), "CHMT2G1");
    EXPECT_EXIT(sprite->EquipArmor('0', m_colors), ::testing::ExitedWithCode(3), "ObjAnimation");
    EXPECT_EXIT(sprite->EquipArmor('2', nullptr), ::testing::ExitedWithCode(3), "ObjAnimation");
}

// Each sequence's block of cycles, what it answers and whether the helmet
// shows; every sequence but walking faces an even direction.
TEST_F(CharacterSpriteTest, SequencesChooseTheBlockAndFaceAnEvenDirection)
{
    InstallCharacter("CHMC", "1", "", "", "WPLHM");
    struct Case {
        int16_t code;
        int16_t answer;
        int16_t block;
        bool helmet;
    };
    const Case cases[] = {
        {1, 1, 6, false}, {2, 8, 1, true},  {3, 8, 1, true},   {4, 4, 5, true},  {5, 5, 4, true},
        {6, 6, 6, false}, {7, 7, 2, true},  {8, 8, 1, true},   {9, 8, 1, true},  {10, 10, 7, false},
        {11, 11, 0, true}, {12, 8, 1, true}, {16, 8, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto sprite = MakeSprite(0x0000, 5);
        sprite->EquipHelmet(CString("HM"), m_colors);
        EXPECT_EQ(sprite->SetSequence(c.code, 0), c.answer);
        EXPECT_EQ(sprite->m_resourceSequence, c.block);
        EXPECT_EQ(sprite->IsHelmetDrawn() != 0, c.helmet);
        const int16_t direction = c.code == 11 ? 5 : 4;
        EXPECT_EQ(sprite->m_direction, direction);
        EXPECT_EQ(BodyCycle(*sprite), c.block * 8 + direction / 2);
        EXPECT_EQ(sprite->m_currentShadow->GetSequence(), c.block * 8 + direction / 2);
    }
    auto sprite = MakeSprite(0x0000);
    EXPECT_EXIT(sprite->SetSequence(0, 0), ::testing::ExitedWithCode(3), "ObjAnimation");
    EXPECT_EXIT(sprite->SetSequence(17, 0), ::testing::ExitedWithCode(3), "ObjAnimation");
}

// Frames step on every layer; sequence 1 starts one frame back so that the
// first step shows frame 0.
TEST_F(CharacterSpriteTest, FramesStepOnBodyShadowAndHelmet)
{
    InstallCharacter("CHMC", "1", "", "", "WPLHM", 3);
    auto sprite = MakeSprite(0x0000, 2);
    sprite->EquipHelmet(CString("HM"), m_colors);
    sprite->SetSequence(11, 0);
    EXPECT_TRUE(sprite->IsSequenceStart());
    sprite->NextFrame();
    sprite->NextFrame();
    EXPECT_TRUE(sprite->IsSequenceEnd());
    EXPECT_EQ(sprite->m_currentShadow->GetFrame(), 2);
    EXPECT_EQ(sprite->m_currentHelmet->GetFrame(), 2);
    sprite->SetSequence(1, 0);
    sprite->NextFrame();
    EXPECT_TRUE(sprite->IsSequenceStart());
    // The hidden helmet kept its frame and stepped back and forth with
    // the others.
    EXPECT_EQ(sprite->m_currentHelmet->GetFrame(), 2);
}

// Direction 12 with Sprite Mirror on: the body's pair 2 mirrored, the
// shadow's pair 6 from its "X" file; with it off both from the east files.
TEST_F(CharacterSpriteTest, EastDirectionsAreMirroredOrTakenFromTheEastFiles)
{
    InstallCharacter("CHMC");
    for (int mirror : {1, 0}) {
        SCOPED_TRACE(mirror);
        g_bSpriteMirror.store(mirror);
        auto sprite = MakeSprite(0x0000, 12);
        EXPECT_EQ(sprite->IsMirrored() != 0, mirror == 1);
        EXPECT_EQ(sprite->m_currentBody, mirror ? &sprite->m_bodyImage : &sprite->m_bodyEastImage);
        EXPECT_EQ(BodyCycle(*sprite), 16 + (mirror ? 2 : 6));
        EXPECT_EQ(sprite->m_currentShadow, &sprite->m_shadowEastImage);
        EXPECT_EQ(NameOf(sprite->m_currentShadow), mirror ? "CSHDG1X" : "CSHDG1E");
        EXPECT_EQ(sprite->m_currentShadow->GetSequence(), 16 + 6);
    }
}

TEST_F(CharacterSpriteTest, ArmourAndFootstepSounds)
{
    InstallCharacter("CHMC", "13");
    auto sprite = MakeSprite(0x0000);
    EXPECT_EQ(sprite->GetSequenceSound(), CGameAnimationType::s_emptySoundName);

    sprite->EquipArmor('3', m_colors);
    EXPECT_EQ(NameOf(sprite->m_bodyImage), "CHMC3G1");
    srand(7);
    std::set<std::string> armour;
    for (int i = 0; i < 200; ++i) {
        char* pName = sprite->GetSequenceSound();
        armour.insert(pName);
        delete[] pName;
    }
    EXPECT_EQ(armour, (std::set<std::string>{"ARM_03", "ARM_03a", "ARM_03b", "ARM_03c", "ARM_03d", "ARM_03e",
                                             "ARM_03f"}));

    EXPECT_EQ(sprite->GetWalkingSound(3), nullptr);
    std::set<std::string> steps;
    for (int i = 0; i < 100; ++i) {
        char* pName = sprite->GetWalkingSound(15);
        steps.insert(pName);
        delete[] pName;
    }
    EXPECT_EQ(steps, (std::set<std::string>{"WAL_04", "WAL_04a", "WAL_04b", "WAL_04c"}));
}

// The shadow is drawn first, then the body and the helmet, all at the
// caller's tint; the shadow never translucent.
TEST_F(CharacterSpriteTest, TheShadowIsDrawnUnderTheBodyAndTheHelmetOverIt)
{
    InstallCharacter("CHMC", "1", "", "", "WPLHM");
    auto sprite = MakeSprite(0x0000, 4);
    sprite->EquipHelmet(CString("HM"), m_colors);
    // The layers with colour ranges draw entry 2 through their palettes.
    sprite->m_bodyPalette.SetEntry(2, Entry(Colour(kBody)));
    sprite->m_helmetPalette.SetEntry(2, Entry(Colour(kHelmet)));
    sprite->SetSequence(7, 0);
    Draw(*sprite);
    EXPECT_EQ(PairPixel(kShadow, kBody), Colour(kBody));
    EXPECT_EQ(PairPixel(kBody, kHelmet), Colour(kHelmet));
    EXPECT_EQ(PairPixel(kShadow, kHelmet), Colour(kHelmet));
    EXPECT_EQ(SoloPixel(kShadow), Colour(kShadow));

    m_mode.Fill(kBack);
    Draw(*sprite, 128, 0x808080);
    EXPECT_EQ(sprite->m_currentBody->m_imageState.GetTintColor(), 0x808080u);
    EXPECT_EQ(sprite->m_currentShadow->m_imageState.GetTintColor(), 0x808080u);
    EXPECT_EQ(SoloPixel(kShadow), Colour(kShadow));
    EXPECT_EQ(SoloPixel(kHelmet), Blend(Colour(kHelmet), kBack, 128));
    EXPECT_EQ(SoloPixel(kBody), Blend(Colour(kBody), kBack, 128));

    // Sequence 10 hides the helmet.
    m_mode.Fill(kBack);
    sprite->SetSequence(10, 0);
    Draw(*sprite);
    EXPECT_EQ(SoloPixel(kHelmet), kBack);
    EXPECT_EQ(SoloPixel(kBody), Colour(kBody));
}

// Body ranges recolour the body palette, helmet ranges the helmet's while
// one is worn; the weapon and shield ranges reach nothing.
TEST_F(CharacterSpriteTest, ColourRangesAndEffectsReachTheBodyAndTheWornHelmet)
{
    InstallCharacter("CHMC", "1", "", "", "WPLHM");
    auto sprite = MakeSprite(0x0000);
    const DWORD helmetEntry = sprite->m_helmetPalette.GetEntryValue(4 + 12 * 2);
    sprite->SetColorRange(0x32, 9);
    EXPECT_EQ(sprite->m_helmetPalette.GetEntryValue(4 + 12 * 2), helmetEntry);
    sprite->SetColorRange(0x02, 9);
    EXPECT_EQ(sprite->m_bodyPalette.GetEntryValue(4 + 12 * 2) & 0xFFFFFFu, Gradients().Pixel(0, 9));

    sprite->EquipHelmet(CString("HM"), m_colors);
    sprite->SetColorRangeAll(11);
    EXPECT_EQ(sprite->m_helmetPalette.GetEntryValue(4 + 12 * 6) & 0xFFFFFFu, Gradients().Pixel(0, 11));

    sprite->SetColorEffect(1, 0x33, 0x0000FF, 4);
    EXPECT_NE(sprite->m_helmetImage.m_imageState.m_effects.m_fadeMask & (1u << 3), 0u);
    sprite->SetColorEffect(1, 0x13, 0x0000FF, 4);
    sprite->SetColorEffect(1, 0x23, 0x0000FF, 4);
    EXPECT_EQ(sprite->m_bodyImage.m_imageState.m_effects.m_fadeMask, 0u);
    EXPECT_EQ(sprite->m_shadowImage.m_imageState.m_effects.m_fadeMask, 0u);
    sprite->SetColorEffectAll(2, 0x00FF00, 3);
    EXPECT_EQ(sprite->m_bodyImage.m_imageState.m_effects.m_fadeMask, 0x7Fu);
    sprite->ResetColorEffects();
    EXPECT_EQ(sprite->m_bodyImage.m_imageState.m_effects.m_fadeMask, 0u);
    EXPECT_EQ(sprite->m_helmetImage.m_imageState.m_effects.m_fadeMask, 0u);
    EXPECT_EXIT(sprite->SetColorRange(0x42, 3), ::testing::ExitedWithCode(3), "ObjAnimation");
}

} // namespace
