// The armed monster animation type: its kinds, the body's sheets and
// facings, the weapon layer (loading, removal, its rows and visibility by
// sequence) and the drawing order of body and weapon.
#include "SheetAnimationTest.h"

#include <algorithm>
#include <string>

namespace {

using fixtures::CellSheet;

// Tags of the weapon sheets, apart from the body's (1, 2, 5, 6), so that a
// frame's height tells which layer it came from.
constexpr int kWeaponTagG1 = 3;
constexpr int kWeaponTagG2 = 4;
constexpr int kWeaponTagG1E = 7;
constexpr int kWeaponTagG2E = 8;

// Colours of palette entry 2 (every pixel but the edge column) in the body
// and the weapon palette.
constexpr COLORREF kBodyColour = RGB(0x30, 0x30, 0x30);
constexpr COLORREF kWeaponColour = RGB(0xC0, 0xC0, 0xC0);

constexpr uint8_t kAnimationValues[12] = {};

class ArmedMonsterTest : public SheetAnimationTest {
protected:
    // The gnoll's body sheets and the sheets of its "HB" weapon, rows of
    // eight cycles of `frames` frames.
    void InstallGnoll(int frames = 1)
    {
        Files cells = CellSheet::Family("MGNL", 2, 6, 8, frames);
        for (const std::string letter : {"H", "S"}) {
            cells.emplace_back("MGNL" + letter + "G1", CellSheet(48, frames, kWeaponTagG1).Bytes());
            cells.emplace_back("MGNL" + letter + "G2", CellSheet(48, frames, kWeaponTagG2).Bytes());
            cells.emplace_back("MGNL" + letter + "G1E", CellSheet(48, frames, kWeaponTagG1E).Bytes());
            cells.emplace_back("MGNL" + letter + "G2E", CellSheet(48, frames, kWeaponTagG2E).Bytes());
        }
        for (const char* stem : {"MHOB", "MKOB"})
            for (auto& sheet : CellSheet::Family(stem, 2, 6))
                cells.push_back(std::move(sheet));
        Install(cells);
    }

    CGameAnimationTypeArmedMonster& Armed(CGameAnimationType& anim)
    {
        auto* pArmed = dynamic_cast<CGameAnimationTypeArmedMonster*>(&anim);
        EXPECT_NE(pArmed, nullptr);
        return *pArmed;
    }

    void Equip(CGameAnimationType& anim, const char* szCode, uint32_t dwFlags = 0)
    {
        anim.EquipWeapon(CString(szCode), m_colors, dwFlags, kAnimationValues);
    }
};

// The kinds' constants; kind 0x100 keeps the root's fall sound.
TEST_F(ArmedMonsterTest, EachKindHasItsStemWeaponCodesAndConstants)
{
    struct Case {
        uint16_t id;
        const char* sheet;
        const char* codes[2];
        double scale;
        int32_t attributeC;
        const char* fall;
    };
    const Case cases[] = {
        {0x8000, "MGNLG1", {"S1", "HB"}, 5.0, 7, "FAL_03B"},
        {0x8100, "MHOBG1", {"S1", "BW"}, 5.0, 7, "FAL_02B"},
        {0x8200, "MKOBG1", {"SS", "BW"}, 6.0, 9, "FAL_01B"},
    };
    InstallGnoll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        auto anim = Make(c.id);
        CGameAnimationTypeArmedMonster& armed = Armed(*anim);
        EXPECT_TRUE(armed.m_sheets.m_sheets[0].GetResourceName() == c.sheet);
        EXPECT_TRUE(armed.m_weaponCodes[0] == c.codes[0]);
        EXPECT_TRUE(armed.m_weaponCodes[1] == c.codes[1]);
        EXPECT_DOUBLE_EQ(anim->GetMoveScale(), c.scale);
        EXPECT_EQ(anim->GetAttributeC(), c.attributeC);
        EXPECT_STREQ(anim->GetFallSound(), c.fall);
        EXPECT_EQ(anim->GetAttributeA(), 47);
        EXPECT_EQ(anim->GetPersonalSpace(), 3);
        EXPECT_TRUE(anim->CanRecolor());
        EXPECT_EQ(armed.m_sheets.m_sheetRow, 2);
        EXPECT_EQ(armed.m_weaponCell, nullptr);
    }
    EXPECT_EXIT(Make(0x8300), ::testing::ExitedWithCode(3), "ObjAnimation");
}

// Facing 13 and code 8 (row 1): cycle 8 + (17 - 13) / 2 = 10 of G1 mirrored,
// or cycle 8 + 13 / 2 = 14 of the east sheet with Sprite Mirror off.
TEST_F(ArmedMonsterTest, AnEasternFacingIsMirroredOrTakenFromTheEastSheet)
{
    InstallGnoll();
    struct Case {
        int mirror;
        int cycle;
        bool east;
    };
    for (const Case& c : {Case{1, 10, false}, Case{0, 14, true}}) {
        SCOPED_TRACE(c.mirror);
        g_bSpriteMirror.store(c.mirror);
        auto anim = Make(0x8000, 13);
        ASSERT_EQ(anim->SetSequence(8, 0), 8);
        EXPECT_EQ(anim->IsMirrored(), c.mirror == 1);
        const SIZE size = FrameSize(*anim);
        EXPECT_EQ(size.cx, CellSheet::Width(c.cycle, 0));
        EXPECT_EQ(size.cy, SheetHeight(0, c.east));
    }
}

// "hb" loads the weapon sheets by the letter as passed (names compare
// without regard to case); the G2 codes then take row 2 of G2 for both
// layers, where an unarmed gnoll uses rows 0 and 1.
TEST_F(ArmedMonsterTest, EquippingAWeaponLoadsItsSheetsAndMovesTheG2Rows)
{
    InstallGnoll();
    auto anim = Make(0x8000, 0);
    CGameAnimationTypeArmedMonster& armed = Armed(*anim);

    EXPECT_EQ(anim->SetSequence(12, 0), 0);
    EXPECT_EQ(FrameSize(*anim).cx, CellSheet::Width(0, 0));
    EXPECT_EQ(anim->SetSequence(13, 0), 0);
    EXPECT_EQ(FrameSize(*anim).cx, CellSheet::Width(8, 0));

    anim->SetSequence(11, 0);
    Equip(*anim, "hb");
    EXPECT_TRUE(armed.m_weaponSheets[0].GetResourceName() == "MGNLhG1");
    EXPECT_TRUE(armed.m_weaponSheets[1].GetResourceName() == "MGNLHG2");
    EXPECT_EQ(armed.m_weaponIndex, 1);
    EXPECT_EQ(armed.m_weaponCell, &armed.m_weaponSheets[0]);

    for (int16_t code : {12, 13, 14}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(anim->SetSequence(code, 0), 0);
        EXPECT_EQ(armed.m_sheets.m_sheetRow, 2);
        EXPECT_EQ(armed.m_weaponCell, &armed.m_weaponSheets[1]);
        EXPECT_EQ(armed.m_weaponCell->GetSequence(), 16);
        EXPECT_EQ(armed.m_sheets.m_currentCell->GetSequence(), 16);
    }
    // A G1 code takes the weapon back to G1 with the body.
    anim->SetSequence(7, 0);
    EXPECT_EQ(armed.m_weaponCell, &armed.m_weaponSheets[0]);
}

// A weapon loaded at an east facing with Sprite Mirror off takes the east
// weapon sheet and turns with the body.
TEST_F(ArmedMonsterTest, TheWeaponFollowsTheBodysFacing)
{
    InstallGnoll();
    g_bSpriteMirror.store(0);
    auto anim = Make(0x8000, 12);
    CGameAnimationTypeArmedMonster& armed = Armed(*anim);
    anim->SetSequence(11, 0);
    Equip(*anim, "S1");
    EXPECT_EQ(armed.m_weaponIndex, 0);
    EXPECT_TRUE(armed.m_weaponEastSheets[0].GetResourceName() == "MGNLSG1E");
    EXPECT_EQ(armed.m_weaponCell, &armed.m_weaponEastSheets[0]);
    EXPECT_EQ(armed.m_weaponCell->GetSequence(), 6);
    anim->SetDirection(4);
    EXPECT_EQ(armed.m_weaponCell, &armed.m_weaponSheets[0]);
    EXPECT_EQ(armed.m_weaponCell->GetSequence(), 2);
}

// A code the kind does not accept drops the layer (its requests cancelled)
// and the weapon's colour operations then change nothing.
TEST_F(ArmedMonsterTest, AnUnknownCodeRemovesTheWeaponLayer)
{
    InstallGnoll();
    auto anim = Make(0x8000, 0);
    CGameAnimationTypeArmedMonster& armed = Armed(*anim);
    Equip(*anim, "HB");
    anim->SetColorRange(0x12, 9);
    const DWORD armedEntry = armed.m_weaponPalette.GetEntryValue(4 + 12 * 2);
    EXPECT_EQ(armedEntry & 0xFFFFFFu, Gradients().Pixel(0, 9));

    Equip(*anim, "AX");
    EXPECT_EQ(armed.m_weaponCell, nullptr);
    EXPECT_EQ(armed.m_weaponIndex, 0);
    EXPECT_FALSE(armed.m_weaponSheets[0].m_resource.m_requested);
    EXPECT_TRUE(armed.m_weaponSheets[0].GetResourceName() == "MGNLHG1");
    anim->SetColorRange(0x12, 14);
    anim->SetColorRangeAll(15);
    EXPECT_EQ(armed.m_weaponPalette.GetEntryValue(4 + 12 * 2), armedEntry);

    // The body's ranges still change; the empty code also removes.
    anim->SetColorRange(0x02, 14);
    EXPECT_EQ(armed.m_sheets.m_palette.GetEntryValue(4 + 12 * 2) & 0xFFFFFFu, Gradients().Pixel(0, 14));
    Equip(*anim, "HB");
    Equip(*anim, "");
    EXPECT_EQ(armed.m_weaponCell, nullptr);
}

TEST_F(ArmedMonsterTest, EquipWeaponRefusesANullContextOrNullColours)
{
    InstallGnoll();
    auto anim = Make(0x8000, 0);
    EXPECT_EXIT(anim->EquipWeapon(CString("HB"), m_colors, 0, nullptr), ::testing::ExitedWithCode(3),
                "ObjAnimation");
    EXPECT_EXIT(anim->EquipWeapon(CString("HB"), nullptr, 0, kAnimationValues), ::testing::ExitedWithCode(3),
                "ObjAnimation");
    // Null colours with a code that removes the weapon are no fault.
    anim->EquipWeapon(CString("AX"), nullptr, 0, kAnimationValues);
    EXPECT_EQ(Armed(*anim).m_weaponCell, nullptr);
}

// Codes 10 and 1 hide the layer: it neither shows nor takes the body's new
// frame, but it stays loaded and steps with the body.
TEST_F(ArmedMonsterTest, HiddenWeaponStillStepsWithTheBody)
{
    InstallGnoll(4);
    auto anim = Make(0x8000, 0);
    CGameAnimationTypeArmedMonster& armed = Armed(*anim);
    Equip(*anim, "HB");
    anim->SetSequence(11, 0);
    anim->NextFrame();
    anim->NextFrame();
    ASSERT_EQ(armed.m_weaponCell->GetFrame(), 2);
    EXPECT_TRUE(armed.IsWeaponDrawn());

    for (int16_t code : {10, 1}) {
        SCOPED_TRACE(code);
        anim->SetSequence(11, 0);
        anim->NextFrame();
        anim->NextFrame();
        EXPECT_EQ(anim->SetSequence(code, 0), code);
        EXPECT_FALSE(armed.IsWeaponDrawn());
        ASSERT_NE(armed.m_weaponCell, nullptr);
        // Code 1 steps both layers one frame back from where they were.
        const int16_t weaponFrame = armed.m_weaponCell->GetFrame();
        EXPECT_EQ(weaponFrame, code == 1 ? 1 : 2);
        anim->NextFrame();
        EXPECT_EQ(armed.m_weaponCell->GetFrame(), weaponFrame + 1);

        // Hidden, the frame bounds are the body's alone.
        const SIZE size = FrameSize(*anim);
        EXPECT_EQ(size.cy, SheetHeight(0, false) + armed.m_sheets.m_currentCell->GetFrame());
    }
    anim->SetSequence(7, 0);
    EXPECT_TRUE(armed.IsWeaponDrawn());
    EXPECT_EQ(armed.m_weaponCell->GetFrame(), armed.m_sheets.m_currentCell->GetFrame());
}

// With a weapon drawn the frame covers both layers aligned on their centres.
TEST_F(ArmedMonsterTest, TheFrameBoundsCoverBothLayers)
{
    InstallGnoll();
    auto anim = Make(0x8000, 0);
    anim->SetSequence(11, 0);
    Equip(*anim, "HB");
    RECT rFrame{};
    POINT ptCentre{};
    anim->GetCurrentFrameBounds(rFrame, ptCentre, 0);
    // Same cycle: same width and centre x; the weapon's tag is taller.
    const int bodyTag = CellSheet::SheetTag(0, false);
    EXPECT_EQ(ptCentre.x, CellSheet::CentreX(0, 0));
    EXPECT_EQ(ptCentre.y, CellSheet::CentreY(kWeaponTagG1, 0));
    EXPECT_EQ(rFrame.right, CellSheet::Width(0, 0));
    const LONG bodyBelow = CellSheet::Height(bodyTag, 0) - CellSheet::CentreY(bodyTag, 0);
    const LONG weaponBelow = CellSheet::Height(kWeaponTagG1, 0) - CellSheet::CentreY(kWeaponTagG1, 0);
    EXPECT_EQ(rFrame.bottom, ptCentre.y + std::max(bodyBelow, weaponBelow));
}

// The weapon at facing 5 goes behind the body; at facing 11 in front with
// Sprite Mirror off and behind with it on (folded onto facing 5). Flag 0x80
// at equip time turns both round.
TEST_F(ArmedMonsterTest, TheFacingAndTheSideChooseWhetherTheWeaponIsInFront)
{
    InstallGnoll();
    struct Case {
        int mirror;
        uint16_t facing;
        uint32_t flags;
        bool weaponInFront;
    };
    const Case cases[] = {
        {1, 5, 0, false},     {0, 5, 0, false},     {0, 11, 0, true},     {1, 11, 0, false},
        {1, 5, 0x80, true},   {0, 5, 0x80, true},   {0, 11, 0x80, false}, {1, 11, 0x80, true},
        {1, 0, 0x80, true},   {1, 8, 0x80, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mirror " << c.mirror << " facing " << c.facing << " flags " << c.flags);
        g_bSpriteMirror.store(c.mirror);
        m_mode.Fill([](int, int) { return kBack; });
        auto anim = Make(0x8000, c.facing);
        CGameAnimationTypeArmedMonster& armed = Armed(*anim);
        anim->SetSequence(11, 0);
        Equip(*anim, "HB", c.flags);
        armed.m_sheets.m_palette.SetEntry(2, kBodyColour);
        armed.m_weaponPalette.SetEntry(2, kWeaponColour);
        Draw(*anim);
        // Both frames cover the pixel right of the centre.
        const DWORD expected = c.weaponInFront ? 0xC0C0C0u : 0x303030u;
        EXPECT_EQ(m_mode.Pixel(kPosition.x + 1, kPosition.y), expected);
    }
}

// Without a weapon drawn only the body is drawn, and the tint given to a
// draw stays in the images.
TEST_F(ArmedMonsterTest, AHiddenWeaponIsNotDrawnAndTheTintStays)
{
    InstallGnoll();
    auto anim = Make(0x8000, 5);
    CGameAnimationTypeArmedMonster& armed = Armed(*anim);
    anim->SetSequence(11, 0);
    Equip(*anim, "HB", 0x80);
    armed.m_sheets.m_palette.SetEntry(2, kBodyColour);
    armed.m_weaponPalette.SetEntry(2, kWeaponColour);
    anim->SetSequence(10, 0);
    // Row 5 is wider than the work surface; row 0 keeps the frame small.
    armed.m_sheets.m_sheetRow = 0;
    anim->SetDirection(5);
    ASSERT_FALSE(armed.IsWeaponDrawn());
    Draw(*anim, 0, 0xFFFFFF);
    EXPECT_EQ(m_mode.Pixel(kPosition.x + 1, kPosition.y), 0x303030u);

    anim->SetSequence(11, 0);
    Draw(*anim, 0, RGB(0x80, 0x80, 0x80));
    EXPECT_EQ(armed.m_sheets.m_currentCell->m_imageState.GetTintColor(), RGB(0x80, 0x80, 0x80));
    EXPECT_EQ(armed.m_weaponCell->m_imageState.GetTintColor(), RGB(0x80, 0x80, 0x80));
}

// Weapon colour effects go to the weapon images only while a weapon is
// loaded; a group above 0x30 is refused.
TEST_F(ArmedMonsterTest, WeaponColourEffectsNeedALoadedWeapon)
{
    InstallGnoll();
    auto anim = Make(0x8000, 0);
    CGameAnimationTypeArmedMonster& armed = Armed(*anim);
    anim->SetColorEffect(1, 0x13, 0x0000FF, 4);
    EXPECT_EQ(armed.m_weaponSheets[0].m_imageState.m_effects.m_fadeMask & (1u << 3), 0u);

    Equip(*anim, "HB");
    anim->SetColorEffect(1, 0x13, 0x0000FF, 4);
    EXPECT_NE(armed.m_weaponSheets[0].m_imageState.m_effects.m_fadeMask & (1u << 3), 0u);
    EXPECT_EQ(armed.m_sheets.m_sheets[0].m_imageState.m_effects.m_fadeMask & (1u << 3), 0u);
    anim->ResetColorEffects();
    EXPECT_EQ(armed.m_weaponSheets[0].m_imageState.m_effects.m_fadeMask & (1u << 3), 0u);

    anim->SetColorEffect(1, 0x25, 0x0000FF, 4);
    EXPECT_EXIT(anim->SetColorRange(0x42, 3), ::testing::ExitedWithCode(3), "ObjAnimation");
}

TEST_F(ArmedMonsterTest, WalkingSoundsUseTheKindsBase)
{
    auto anim = Make(0x8200);
    for (int i = 0; i < 20; ++i) {
        char* pName = anim->GetWalkingSound(0);
        const std::string name(pName);
        EXPECT_TRUE(name == "WAL_26" || name == "WAL_26a") << name;
        delete[] pName;
    }
}

} // namespace
