// The layered monster animation type: its kinds, the weapon codes and the
// weapon layer's names and removal, footsteps by terrain, the sequence
// table, the mirrored and east facings, the drawing order of body and
// weapon, and the colour operations with and without colour ranges.
#include "SheetAnimationTest.h"

#include <memory>
#include <string>

namespace {

using fixtures::CellSheet;

// Tags of the weapon sheets, apart from the body's (1, 2, 5, 6), so that a
// frame's height tells which layer it came from.
constexpr int kWeaponTags[2][2] = {{3, 7}, {4, 8}}; // [group][east]

constexpr COLORREF kBodyColour = RGB(0x30, 0x30, 0x30);
constexpr COLORREF kWeaponColour = RGB(0xC0, 0xC0, 0xC0);

constexpr uint8_t kAnimationValues[12] = {};

class LayeredMonsterTest : public SheetAnimationTest {
protected:
    // The three kinds' body sheets (six rows of eight cycles) and the sheets
    // of the weapon each shows: "MSIRB", "MUN1M" and "MOGMS".
    void InstallKinds(int frames = 1)
    {
        Files cells;
        for (const char* stem : {"MSIR", "MUN1", "MOGM"})
            for (auto& sheet : CellSheet::Family(stem, 2, 6, 8, frames))
                cells.push_back(std::move(sheet));
        for (const std::string weapon : {"MSIRB", "MUN1M", "MOGMS"})
            for (int g = 0; g < 2; ++g) {
                const std::string name = weapon + "G" + std::to_string(g + 1);
                cells.emplace_back(name, CellSheet(48, frames, kWeaponTags[g][0]).Bytes());
                cells.emplace_back(name + "E", CellSheet(48, frames, kWeaponTags[g][1]).Bytes());
            }
        Install(cells);
    }
    std::unique_ptr<CGameAnimationTypeLayeredMonster> Monster(uint16_t nAnimationId, uint16_t nFacing = 0)
    {
        return std::make_unique<CGameAnimationTypeLayeredMonster>(nAnimationId, m_colors, nFacing);
    }
    void Equip(CGameAnimationType& anim, const char* szCode, uint32_t dwFlags = 0)
    {
        anim.EquipWeapon(CString(szCode), m_colors, dwFlags, kAnimationValues);
    }
    static int Cycle(CCellImage* pImage) { return pImage->m_sequence; }
};

// The kinds' constants. Kind 0x100 keeps no colour ranges, so with Sprite
// Mirror on its images stop drawing their shadow entry, where the others
// turn the palette's shadow entry into the colour key.
TEST_F(LayeredMonsterTest, EachKindHasItsStemCodesAndConstants)
{
    InstallKinds();
    const struct {
        uint16_t id;
        const char* sheet;
        const char* codes[2];
        bool ranges;
        int32_t facingFixed;
        int32_t attributeC;
        RECT ellipse;
        uint8_t personalSpace;
        const char* fall;
    } cases[] = {
        {0x2000, "MSIRG1", {"", "BW"}, true, 0, 5, {-16, -12, 16, 12}, 3, "FAL_02B"},
        {0x2100, "MUN1G1", {"MS", ""}, false, 1, 5, {-16, -12, 16, 12}, 3, "FAL_02B"},
        {0x22FF, "MOGMG1", {"S1", ""}, true, 0, 7, {-24, -18, 24, 18}, 5, "FAL_03B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        auto anim = Monster(c.id, 2);
        EXPECT_TRUE(anim->m_sheets.m_sheets[0].GetResourceName() == c.sheet);
        EXPECT_TRUE(anim->m_weaponCodes[0] == c.codes[0]);
        EXPECT_TRUE(anim->m_weaponCodes[1] == c.codes[1]);
        EXPECT_EQ(bool(anim->CanRecolor()), c.ranges);
        EXPECT_EQ(anim->GetEffectFlag(), c.facingFixed);
        EXPECT_EQ(anim->GetAttributeC(), c.attributeC);
        const RECT* pEllipse = anim->GetEllipseRect();
        EXPECT_EQ(pEllipse->left, c.ellipse.left);
        EXPECT_EQ(pEllipse->bottom, c.ellipse.bottom);
        EXPECT_EQ(anim->GetPersonalSpace(), c.personalSpace);
        EXPECT_STREQ(anim->GetFallSound(), c.fall);
        EXPECT_DOUBLE_EQ(anim->GetMoveScale(), 6.0);
        EXPECT_DOUBLE_EQ(anim->GetBaseMoveScale(), 6.0);
        EXPECT_EQ(anim->GetDirectionOffset(8).y, -10);
        // Row 1 of G1 at facing 2; no weapon yet.
        EXPECT_EQ(anim->m_sheets.m_currentCell, &anim->m_sheets.m_sheets[0]);
        EXPECT_EQ(Cycle(anim->m_sheets.m_currentCell), 9);
        EXPECT_EQ(anim->m_weaponCell, nullptr);
        EXPECT_TRUE(anim->m_sheets.m_eastSheets[0].GetResourceName().IsEmpty());
        if (c.ranges) {
            EXPECT_EQ(anim->m_sheets.m_palette.GetEntryValue(1) & 0xFFFFFFu, 0x00FF00u);
            EXPECT_EQ(anim->m_sheets.m_sheets[1].m_drawShadow, 1);
        } else {
            EXPECT_EQ(anim->m_sheets.m_sheets[0].m_drawShadow, 0);
            EXPECT_EQ(anim->m_sheets.m_sheets[1].m_drawShadow, 0);
        }
    }
    g_bSpriteMirror.store(0);
    auto east = Monster(0x2000);
    EXPECT_TRUE(east->m_sheets.m_eastSheets[1].GetResourceName() == "MSIRG2E");
    EXPECT_EQ(east->m_sheets.m_sheets[0].m_drawShadow, 1);
    EXPECT_EXIT(Monster(0x2300), ::testing::ExitedWithCode(3), "ObjAnimation");
}

// A weapon shows only for one of the kind's codes (as written): its images
// are stem + the code's first letter + "G1"/"G2", and "E" images while
// Sprite Mirror is off.
TEST_F(LayeredMonsterTest, OnlyTheKindsOwnCodesShowAWeapon)
{
    InstallKinds();
    const struct {
        uint16_t id;
        const char* code;
        int mirror;
        const char* names[4]; // G1, G2, G1E, G2E; null: no weapon
    } cases[] = {
        {0x2100, "BW", 1, {nullptr}},
        {0x2100, "ms", 1, {nullptr}},
        {0x2100, "MS", 1, {"MUN1MG1", "MUN1MG2", "", ""}},
        {0x2000, "BW", 1, {"MSIRBG1", "MSIRBG2", "", ""}},
        {0x2000, "BW", 0, {"MSIRBG1", "MSIRBG2", "MSIRBG1E", "MSIRBG2E"}},
        {0x2200, "S1", 1, {"MOGMSG1", "MOGMSG2", "", ""}},
        {0x2200, "BW", 1, {nullptr}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.id << " " << c.code << " mirror " << c.mirror);
        g_bSpriteMirror.store(c.mirror);
        auto anim = Monster(c.id, 2);
        Equip(*anim, c.code);
        if (c.names[0] == nullptr) {
            EXPECT_EQ(anim->m_weaponCell, nullptr);
            EXPECT_TRUE(anim->m_weaponSheets[0].GetResourceName().IsEmpty());
            continue;
        }
        EXPECT_TRUE(anim->m_weaponSheets[0].GetResourceName() == c.names[0]);
        EXPECT_TRUE(anim->m_weaponSheets[1].GetResourceName() == c.names[1]);
        EXPECT_TRUE(anim->m_weaponEastSheets[0].GetResourceName() == c.names[2]);
        EXPECT_TRUE(anim->m_weaponEastSheets[1].GetResourceName() == c.names[3]);
        // G1 like the body, on the body's cycle and frame.
        EXPECT_EQ(anim->m_weaponCell, &anim->m_weaponSheets[0]);
        EXPECT_EQ(Cycle(anim->m_weaponCell), Cycle(anim->m_sheets.m_currentCell));
        EXPECT_TRUE(anim->IsWeaponDrawn());
    }
}

// Taking the weapon off (an empty or foreign code) drops the layer and gives
// up its images' background loads once; the images keep their names.
TEST_F(LayeredMonsterTest, RemovingTheWeaponReleasesItsImagesAndKeepsTheirNames)
{
    InstallKinds();
    for (const char* removal : {"", "XX"}) {
        SCOPED_TRACE(removal);
        g_bSpriteMirror.store(0);
        auto anim = Monster(0x2000);
        Equip(*anim, "BW");
        CBamResource* pResource = anim->m_weaponSheets[1].GetResourceObject();
        ASSERT_NE(pResource, nullptr);
        ASSERT_EQ(pResource->GetRequestCount(), 1);

        Equip(*anim, removal);
        EXPECT_EQ(anim->m_weaponCell, nullptr);
        EXPECT_EQ(anim->m_weaponBaseCell, nullptr);
        EXPECT_EQ(anim->m_weaponEastCell, nullptr);
        EXPECT_FALSE(anim->IsWeaponDrawn());
        for (CCellImage* pImage : {&anim->m_weaponSheets[0], &anim->m_weaponEastSheets[1]}) {
            EXPECT_FALSE(pImage->m_resource.m_requested);
            EXPECT_FALSE(pImage->GetResourceName().IsEmpty());
        }
        EXPECT_EQ(pResource->GetRequestCount(), 0);
        Equip(*anim, removal);
        EXPECT_EQ(pResource->GetRequestCount(), 0);
        EXPECT_TRUE(anim->m_weaponSheets[1].GetResourceName() == "MSIRBG2");
    }
}

TEST_F(LayeredMonsterTest, EquipWeaponRefusesMissingValuesOrColoursForAMatchingCode)
{
    InstallKinds();
    auto anim = Monster(0x2000);
    EXPECT_EXIT(anim->EquipWeapon(CString("BW"), m_colors, 0, nullptr), ::testing::ExitedWithCode(3), "ObjAnimation");
    EXPECT_EXIT(anim->EquipWeapon(CString("BW"), nullptr, 0, kAnimationValues), ::testing::ExitedWithCode(3),
                "ObjAnimation");
    anim->EquipWeapon(CString("S1"), nullptr, 0, kAnimationValues);
    EXPECT_EQ(anim->m_weaponCell, nullptr);
}

// "MSIR" always steps on WAL_24, "MOGM" on WAL_30; the unique kind by
// terrain, and on terrain 0, 3, 8 and 10 to 14 not at all.
TEST_F(LayeredMonsterTest, FootstepsByKindAndTerrain)
{
    InstallKinds();
    auto variantOf = [](const char* pName, const std::string& base) {
        const std::string name(pName);
        return name == base || name == base + "a" || name == base + "b" || name == base + "c";
    };
    const struct {
        uint16_t id;
        int16_t terrain;
        const char* base; // null: no name
    } cases[] = {
        {0x2000, 0, "WAL_24"},  {0x2000, 3, "WAL_24"},  {0x2000, 9, "WAL_24"},  {0x2200, 12, "WAL_30"},
        {0x2100, 1, "WAL_04"},  {0x2100, 15, "WAL_04"}, {0x2100, 2, "WAL_01"},  {0x2100, 6, "WAL_01"},
        {0x2100, 4, "WAL_05"},  {0x2100, 5, "WAL_06"},  {0x2100, 7, "WAL_03"},  {0x2100, 9, "WAL_02"},
        {0x2100, 0, nullptr},   {0x2100, 3, nullptr},   {0x2100, 8, nullptr},   {0x2100, 10, nullptr},
        {0x2100, 11, nullptr},  {0x2100, 12, nullptr},  {0x2100, 13, nullptr},  {0x2100, 14, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.id << std::dec << " terrain " << c.terrain);
        auto anim = Monster(c.id);
        bool seenPlain = false;
        crt::srand(5);
        for (int i = 0; i < 24; ++i) {
            char* pName = anim->GetWalkingSound(c.terrain);
            if (c.base == nullptr) {
                EXPECT_EQ(pName, nullptr);
                continue;
            }
            ASSERT_NE(pName, nullptr);
            EXPECT_TRUE(variantOf(pName, c.base)) << pName;
            seenPlain = seenPlain || std::string(pName) == c.base;
            delete[] pName;
        }
        if (c.base != nullptr)
            EXPECT_TRUE(seenPlain);
    }
}

// Each code's group (the frame's height tells G1 or G2), row (cycle 8 * row
// + 1 at facing 2), answer and whether the weapon shows; the weapon takes
// the body's group and cycle.
TEST_F(LayeredMonsterTest, TheSequenceTablePicksGroupRowAnswerAndWeapon)
{
    InstallKinds();
    auto anim = Monster(0x2000, 2);
    Equip(*anim, "BW");
    const struct {
        int16_t code;
        int group;
        int row;
        int16_t answer;
        bool weapon;
    } cases[] = {
        {13, 1, 0, 0, true},   {15, 0, 2, 8, true},  {1, 0, 4, 1, false},  {2, 1, 1, 2, true},
        {3, 0, 2, 8, true},    {4, 0, 3, 4, true},   {5, 0, 2, 8, true},   {6, 0, 4, 6, false},
        {7, 0, 1, 7, true},    {8, 0, 2, 8, true},   {9, 1, 2, 9, true},   {10, 0, 5, 10, false},
        {11, 0, 0, 11, true},  {12, 1, 0, 0, true},  {14, 1, 0, 0, true},  {16, 0, 2, 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(anim->SetSequence(c.code, 0), c.answer);
        EXPECT_EQ(anim->m_sheets.m_currentCell, &anim->m_sheets.m_sheets[c.group]);
        EXPECT_EQ(Cycle(anim->m_sheets.m_currentCell), 8 * c.row + 1);
        EXPECT_EQ(bool(anim->IsWeaponDrawn()), c.weapon);
        EXPECT_EQ(anim->m_weaponCell, &anim->m_weaponSheets[c.group]);
        EXPECT_EQ(Cycle(anim->m_weaponCell), 8 * c.row + 1);
    }
    for (int16_t code : {0, 17})
        EXPECT_EXIT(anim->SetSequence(code, 0), ::testing::ExitedWithCode(3), "ObjAnimation");
}

// Without a weapon the frame is the body's; with one drawn it covers both
// layers around the larger centre.
TEST_F(LayeredMonsterTest, TheFrameBoundsCoverTheDrawnLayers)
{
    InstallKinds();
    auto anim = Monster(0x2000, 0);
    anim->SetSequence(11, 0);
    const int bodyTag = CellSheet::SheetTag(0, false);
    EXPECT_EQ(FrameSize(*anim).cy, CellSheet::Height(bodyTag, 0));
    Equip(*anim, "BW");
    RECT rFrame{};
    POINT ptCentre{};
    anim->GetCurrentFrameBounds(rFrame, ptCentre, 0);
    const int weaponTag = kWeaponTags[0][0];
    EXPECT_EQ(ptCentre.x, CellSheet::CentreX(0, 0));
    EXPECT_EQ(ptCentre.y, CellSheet::CentreY(weaponTag, 0));
    EXPECT_EQ(rFrame.right, CellSheet::Width(0, 0));
    EXPECT_EQ(rFrame.bottom, ptCentre.y + std::max(CellSheet::Height(bodyTag, 0) - CellSheet::CentreY(bodyTag, 0),
                                                   CellSheet::Height(weaponTag, 0) - CellSheet::CentreY(weaponTag, 0)));
    anim->SetSequence(10, 0);
    EXPECT_EQ(FrameSize(*anim).cy, CellSheet::Height(bodyTag, 0));
}

// Direction 11 with Sprite Mirror on shows pair (17 - 11) / 2 = 3 of the G1
// image mirrored; with it off the east image's pair 5, unmirrored. The
// weapon turns with the body.
TEST_F(LayeredMonsterTest, AnEasternDirectionIsMirroredOrTakenFromTheEastImage)
{
    InstallKinds();
    const struct {
        int mirror;
        int16_t code;
        int row;
        int pair;
        bool east;
    } cases[] = {{1, 11, 0, 3, false}, {1, 8, 2, 3, false}, {0, 11, 0, 5, true}, {0, 8, 2, 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mirror " << c.mirror << " code " << c.code);
        g_bSpriteMirror.store(c.mirror);
        auto anim = Monster(0x2000, 11);
        Equip(*anim, "BW");
        anim->SetSequence(c.code, 0);
        EXPECT_EQ(bool(anim->IsMirrored()), c.mirror == 1);
        CSheetFamily& body = anim->m_sheets;
        EXPECT_EQ(body.m_currentCell, c.east ? &body.m_eastSheets[0] : &body.m_sheets[0]);
        EXPECT_EQ(Cycle(body.m_currentCell), 8 * c.row + c.pair);
        EXPECT_EQ(anim->m_weaponCell, c.east ? &anim->m_weaponEastSheets[0] : &anim->m_weaponSheets[0]);
        EXPECT_EQ(Cycle(anim->m_weaponCell), 8 * c.row + c.pair);
    }
}

// The weapon is drawn over the body at facings 0 to 2, under it at 8, and
// at the side facings by the item's flag 0x80: with it over the body at 3
// to 7 and under it at 9 to 15, without it the other way round. With Sprite
// Mirror on the east facings fold onto the west ones (11 is drawn as 5).
TEST_F(LayeredMonsterTest, TheFacingAndTheItemFlagOrderBodyAndWeapon)
{
    InstallKinds();
    for (int mirror : {0, 1})
        for (uint32_t flags : {0u, 0x80u})
            for (uint16_t facing = 0; facing < 16; ++facing) {
                SCOPED_TRACE(::testing::Message() << "mirror " << mirror << " flags " << flags << " facing " << facing);
                g_bSpriteMirror.store(mirror);
                m_mode.Fill([](int, int) { return kBack; });
                auto anim = Monster(0x2000, facing);
                anim->SetSequence(11, 0);
                Equip(*anim, "BW", flags);
                // The edge column (entry 3) too: mirrored, it is the column
                // right of the centre.
                for (uint16_t entry : {2, 3}) {
                    anim->m_sheets.m_palette.SetEntry(entry, kBodyColour);
                    anim->m_weaponPalette.SetEntry(entry, kWeaponColour);
                }
                Draw(*anim);
                const int f = mirror == 1 && facing > 9 ? 16 - facing : facing;
                const bool bFlag = flags != 0;
                bool bOver = true;
                if (f >= 3 && f <= 7)
                    bOver = bFlag;
                else if (f == 8)
                    bOver = false;
                else if (f >= 9)
                    bOver = !bFlag;
                EXPECT_EQ(m_mode.Pixel(kPosition.x + 1, kPosition.y), bOver ? 0xC0C0C0u : 0x303030u);
            }
}

// With colour ranges each location reaches one range of its layer's images
// and palette; the weapon's effects need a weapon. Without colour ranges an
// effect covers the whole image whatever the range, and ranges change
// nothing.
TEST_F(LayeredMonsterTest, ColourOperationsFollowTheKindsColourRanges)
{
    InstallKinds();
    auto ranged = Monster(0x2000);
    CCellImage& body = ranged->m_sheets.m_sheets[1];
    CCellImage& weapon = ranged->m_weaponSheets[0];
    ranged->SetColorEffect(1, 0x13, 0x0000FF, 4);
    EXPECT_EQ(weapon.m_imageState.m_effects.m_fadeMask, 0);
    Equip(*ranged, "BW");
    ranged->SetColorEffect(1, 0x13, 0x0000FF, 4);
    ranged->SetColorEffect(1, 0x05, 0x0000FF, 4);
    EXPECT_EQ(weapon.m_imageState.m_effects.m_fadeMask, 1u << 3);
    EXPECT_EQ(body.m_imageState.m_effects.m_fadeMask, 1u << 5);
    ranged->SetColorRange(0x12, 9);
    EXPECT_EQ(ranged->m_weaponPalette.GetEntryValue(4 + 12 * 2) & 0xFFFFFFu, Gradients().Pixel(0, 9));
    ranged->SetColorRangeAll(11);
    EXPECT_EQ(ranged->m_sheets.m_palette.GetEntryValue(4 + 12 * 6) & 0xFFFFFFu, Gradients().Pixel(0, 11));
    EXPECT_EQ(ranged->m_weaponPalette.GetEntryValue(4 + 12 * 2) & 0xFFFFFFu, Gradients().Pixel(0, 11));
    ranged->ResetColorEffects();
    EXPECT_EQ(weapon.m_imageState.m_effects.m_fadeMask, 0);
    EXPECT_EQ(body.m_imageState.m_effects.m_fadeMask, 0);
    ranged->SetColorEffect(1, 0x25, 0x0000FF, 4);
    EXPECT_EXIT(ranged->SetColorRange(0x42, 3), ::testing::ExitedWithCode(3), "ObjAnimation");

    auto plain = Monster(0x2100);
    Equip(*plain, "MS");
    plain->SetColorEffect(0, 0x09, 0x102030, 0);
    plain->SetColorEffect(2, 0x1C, 0x405060, 4);
    for (CCellImage* pImage : {&plain->m_sheets.m_sheets[0], &plain->m_sheets.m_sheets[1]}) {
        EXPECT_EQ(pImage->m_imageState.GetTintColor(), 0x102030u);
        EXPECT_EQ(pImage->m_imageState.m_effects.m_fadeMask, 0);
    }
    EXPECT_EQ(plain->m_weaponSheets[1].m_imageState.m_effects.m_fadeMask, 1);
    const DWORD entry = plain->m_sheets.m_palette.GetEntryValue(4 + 12 * 2);
    plain->SetColorRange(0x02, 9);
    plain->SetColorRangeAll(9);
    EXPECT_EQ(plain->m_sheets.m_palette.GetEntryValue(4 + 12 * 2), entry);
    plain->ResetColorEffects();
    EXPECT_EQ(plain->m_sheets.m_sheets[0].m_imageState.GetTintColor(), 0xFFFFFFu);
    EXPECT_EQ(plain->m_weaponSheets[1].m_imageState.m_effects.m_fadeMask, 0);
}

} // namespace
