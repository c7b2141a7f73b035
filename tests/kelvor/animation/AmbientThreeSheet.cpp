// The ambient animal and townsfolk type and the three-sheet monster: the
// flying kinds' sequences, walking sounds by terrain, part names and colour
// locations, the bat's own draw, and the three-sheet sequence table.
#include "SheetAnimationTest.h"

#include <string>

namespace {

using fixtures::CellSheet;

class AmbientThreeSheetTest : public SheetAnimationTest {};

CSheetFamily& Sheets(CGameAnimationType& anim)
{
    if (auto* pAmbient = dynamic_cast<CGameAnimationTypeAmbient*>(&anim))
        return pAmbient->m_sheets;
    return dynamic_cast<CGameAnimationTypeThreeSheetMonster&>(anim).m_sheets;
}

int Frame(CGameAnimationType& anim)
{
    return Sheets(anim).m_currentCell->GetFrame();
}

// The cycle shown, and whether it comes from sheet s (0 for G1).
int Cycle(CGameAnimationType& anim)
{
    return Sheets(anim).m_currentCell->m_sequence;
}
bool OnSheet(CGameAnimationType& anim, int nSheet)
{
    return Sheets(anim).m_currentCell == &Sheets(anim).m_sheets[nSheet];
}

// The flying kinds play every code but 11 as the idle row (row 1) on a
// random frame; 11 keeps its own row 0. The sheet's rows show in the width
// of facing 2's cycle (8 * row + 1).
TEST_F(AmbientThreeSheetTest, TheBatsAnswerEveryCodeButElevenWithTheIdleRow)
{
    Install(CellSheet::Family("ABAT", 1, 6, 8, 6));
    for (uint16_t id : {0xC000, 0xC500}) {
        SCOPED_TRACE(std::to_string(id));
        auto anim = Make(id, 2);
        EXPECT_EQ(anim->GetMovementKind(), 2);
        EXPECT_TRUE(anim->CanWalk());
        EXPECT_FALSE(anim->UsesAreaTint());
        EXPECT_STREQ(anim->GetFallSound(), "");

        struct Case {
            int16_t code;
            int16_t answer;
            int row;
        };
        for (const Case& c : {Case{7, 8, 1}, Case{4, 8, 1}, Case{10, 8, 1}, Case{11, 11, 0}, Case{1, 8, 1}}) {
            EXPECT_EQ(anim->SetSequence(c.code, 0), c.answer) << c.code;
            EXPECT_EQ(Cycle(*anim), 8 * c.row + 1) << c.code;
        }
        // The idle row starts on a random frame: over many draws more than
        // one frame shows.
        bool bOther = false;
        for (unsigned seed = 1; seed < 30 && !bOther; ++seed) {
            crt::srand(seed);
            anim->SetSequence(7, 0);
            bOther = Frame(*anim) != 0;
        }
        EXPECT_TRUE(bOther);
    }
}

// A walking kind keeps the full table; the townsfolk have area tint and no
// movement kind.
TEST_F(AmbientThreeSheetTest, AWalkerFollowsTheFullTable)
{
    Install(CellSheet::Family("NSIMH", 1, 6));
    auto anim = Make(0xC900, 2);
    EXPECT_EQ(anim->GetMovementKind(), 0);
    EXPECT_FALSE(anim->CanWalk());
    EXPECT_TRUE(anim->UsesAreaTint());
    struct Case {
        int16_t code;
        int16_t answer;
        int row;
    };
    const Case cases[] = {{11, 11, 0}, {8, 8, 1}, {7, 7, 2}, {4, 4, 3}, {1, 1, 4},  {6, 6, 4},
                          {10, 10, 5}, {2, 8, 1}, {9, 8, 1}, {12, 8, 1}, {16, 8, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(anim->SetSequence(c.code, 0), c.answer) << c.code;
        EXPECT_EQ(Cycle(*anim), 8 * c.row + 1) << c.code;
    }
}

// The kinds' stems and constants, and the refused kinds.
TEST_F(AmbientThreeSheetTest, KindsPickTheirStemsAndConstants)
{
    Install({});
    struct Case {
        uint16_t id;
        const char* stem;
        double scale;
        int32_t attributeC;
        bool recolor;
        const char* fall;
        LONG ellipseRight;
    };
    const Case cases[] = {
        {0xC000, "ABAT", 8.0, -1, false, "", 16},          {0xC100, "ACAT", 4.0, -1, false, "FAL_01B", 12},
        {0xC210, "ACHK", 3.0, -1, false, "FAL_01B", 12},   {0xC600, "NBEGH", 6.0, 5, true, "FAL_02B", 16},
        {0xC610, "NPROH", 6.0, 5, true, "FAL_02B", 16},    {0xC700, "NBOYH", 5.0, 4, true, "FAL_01B", 16},
        {0xC7F0, "NGRLH", 5.0, 4, true, "FAL_01B", 16},    {0xCA20, "NNOWH", 6.0, 5, true, "FAL_02B", 16},
        {0xCB30, "NSLVH", 6.0, 5, true, "FAL_02B", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id));
        auto anim = Make(c.id);
        auto* pAmbient = dynamic_cast<CGameAnimationTypeAmbient*>(anim.get());
        ASSERT_NE(pAmbient, nullptr);
        EXPECT_STREQ(static_cast<LPCSTR>(pAmbient->m_stem), c.stem);
        EXPECT_DOUBLE_EQ(anim->GetMoveScale(), c.scale);
        EXPECT_DOUBLE_EQ(anim->GetBaseMoveScale(), c.scale);
        EXPECT_EQ(anim->GetAttributeC(), c.attributeC);
        EXPECT_EQ(anim->CanRecolor(), c.recolor);
        EXPECT_STREQ(anim->GetFallSound(), c.fall);
        EXPECT_EQ(anim->GetEllipseRect()->right, c.ellipseRight);
    }
    for (uint16_t id : {0xCC00, 0xCF10})
        EXPECT_EXIT(Make(id), ::testing::ExitedWithCode(3), "ObjAnimation") << std::hex << id;
}

// The child look (GetEffectFlag 1) is kept only at memory level 0.
TEST_F(AmbientThreeSheetTest, TheChildFlagHoldsOnlyAtTheLowestMemoryLevel)
{
    Install({});
    m_game->m_options.m_memoryLevel = 0;
    EXPECT_EQ(Make(0xC700)->GetEffectFlag(), 1);
    EXPECT_EQ(Make(0xC800)->GetEffectFlag(), 0);
    m_game->m_options.m_memoryLevel = 1;
    EXPECT_EQ(Make(0xC700)->GetEffectFlag(), 0);
}

// The animals have the shared empty name; the townsmen of kinds 0x900 and
// 0xA00 step by terrain and have no name at all on an unlisted terrain.
TEST_F(AmbientThreeSheetTest, WalkingSoundsGoByKindAndTerrain)
{
    Install({});
    auto bat = Make(0xC000);
    EXPECT_EQ(bat->GetWalkingSound(15), CGameAnimationType::s_emptySoundName);
    auto squirrel = Make(0xC400);
    EXPECT_EQ(squirrel->GetWalkingSound(1), CGameAnimationType::s_emptySoundName);

    auto townsman = Make(0xC900);
    for (int16_t terrain : {0, 3, 8, 10, 14})
        EXPECT_EQ(townsman->GetWalkingSound(terrain), nullptr) << terrain;

    struct Case {
        uint16_t id;
        int16_t terrain;
        std::string base;
        std::string letters; // the letters that may follow; the bare name may too
    };
    const Case cases[] = {
        {0xC900, 15, "WAL_04", "abc"}, {0xC900, 1, "WAL_04", "abc"}, {0xCA10, 6, "WAL_01", "abc"},
        {0xCA00, 4, "WAL_05", "abc"},  {0xC910, 5, "WAL_06", "abc"}, {0xC900, 7, "WAL_03", "abc"},
        {0xC900, 9, "WAL_02", "abc"},  {0xC600, 3, "WAL_24", "abc"}, {0xCB00, 0, "WAL_24", "abc"},
        {0xC800, 3, "WAL_27", "a"},
    };
    for (const Case& c : cases) {
        auto anim = Make(c.id);
        std::string seen;
        crt::srand(1);
        for (int draw = 0; draw < 200; ++draw) {
            char* pName = anim->GetWalkingSound(c.terrain);
            ASSERT_NE(pName, nullptr);
            const std::string name = pName;
            delete[] pName;
            ASSERT_EQ(name.substr(0, 6), c.base) << std::hex << c.id;
            ASSERT_LE(name.size(), 7u);
            seen += name.size() == 7 ? name[6] : '-';
        }
        for (char letter : c.letters + "-")
            EXPECT_NE(seen.find(letter), std::string::npos) << std::hex << c.id << " " << letter;
        for (char letter : seen)
            EXPECT_NE((c.letters + "-").find(letter), std::string::npos) << std::hex << c.id << " " << letter;
    }
}

// Location 0 names the squirrel's stem and is refused for the other kinds;
// the absent parts give nothing; other locations are refused. The palette of
// location 0 exists only with colour ranges.
TEST_F(AmbientThreeSheetTest, PartNamesAndPalettesByLocation)
{
    Install({});
    auto squirrel = Make(0xC400);
    auto cat = Make(0xC100);
    auto townsman = Make(0xC600);
    CString sName = "stale";
    squirrel->GetPartResourceName(sName, 0);
    EXPECT_STREQ(static_cast<LPCSTR>(sName), "ASQU");
    for (uint8_t location : {0x10, 0x20, 0x30}) {
        sName = "stale";
        cat->GetPartResourceName(sName, location);
        EXPECT_TRUE(sName.IsEmpty());
        EXPECT_EQ(townsman->GetColorRangePalette(location), nullptr);
    }
    EXPECT_EQ(cat->GetColorRangePalette(0), nullptr);
    EXPECT_EQ(townsman->GetColorRangePalette(0),
              &dynamic_cast<CGameAnimationTypeAmbient&>(*townsman).m_sheets.m_palette);

    EXPECT_EXIT(cat->GetPartResourceName(sName, 0), ::testing::ExitedWithCode(3), "ObjAnimation");
    EXPECT_EXIT(squirrel->GetPartResourceName(sName, 0x01), ::testing::ExitedWithCode(3), "ObjAnimation");
    EXPECT_EXIT(townsman->GetColorRangePalette(0x01), ::testing::ExitedWithCode(3), "ObjAnimation");
    EXPECT_EXIT(townsman->GetColorRangePalette(0x40), ::testing::ExitedWithCode(3), "ObjAnimation");
}

// The plain bat (0xC500) draws with its own tint only, while the other bat
// takes the caller's; with Sprite Mirror off the plain bat still drops its
// shadow, on the east image too.
TEST_F(AmbientThreeSheetTest, ThePlainBatIgnoresTheCallersTint)
{
    Install(CellSheet::Family("ABAT", 1, 6));
    const uint32_t body = CellSheet::Body(CellSheet::SheetTag(0, false));
    struct Case {
        uint16_t id;
        bool tinted;
    };
    for (const Case& c : {Case{0xC500, false}, Case{0xC000, true}}) {
        SCOPED_TRACE(std::to_string(c.id));
        m_mode.Fill([](int, int) { return kBack; });
        auto anim = Make(c.id, 4);
        anim->SetSequence(11, 0);
        RECT rFrame{};
        POINT ptCentre{};
        anim->GetCurrentFrameBounds(rFrame, ptCentre, 0);
        RECT r{};
        anim->CalculateFrameRect(r, kPosition, ptCentre, 0, rFrame.right, rFrame.bottom);
        anim->Render(&m_view, &m_mode, 0, rFrame, kPosition, ptCentre, ImageFlagTint, RGB(0, 0, 0), r, 0, FALSE, 0, 0);
        const DWORD pixel = m_mode.Pixel(r.left + 4, r.top + 3);
        // The tint path scales by 255/256 even for white, so compare
        // channels with a margin: the black tint leaves almost nothing.
        for (int k = 0; k < 24; k += 8) {
            const int got = int((pixel >> k) & 0xFF);
            const int own = int((body >> k) & 0xFF);
            if (c.tinted)
                EXPECT_LE(got, 2) << k;
            else
                EXPECT_NEAR(got, own, 2) << k;
        }
    }

    g_bSpriteMirror.store(0);
    auto plain = Make(0xC500, 12);
    auto& sheets = dynamic_cast<CGameAnimationTypeAmbient&>(*plain).m_sheets;
    EXPECT_TRUE(sheets.m_eastSheets[0].GetResourceName() == "ABATG1E");
    EXPECT_EQ(sheets.m_sheets[0].m_drawShadow, 0);
    EXPECT_EQ(sheets.m_eastSheets[0].m_drawShadow, 0);
    auto other = Make(0xC000, 12);
    EXPECT_NE(dynamic_cast<CGameAnimationTypeAmbient&>(*other).m_sheets.m_sheets[0].m_drawShadow, 0);
}

// The three-sheet monster spreads its rows over G1, G2 and G3; code 2 has a
// row of its own on G3 (where the other sheet members answer 8).
TEST_F(AmbientThreeSheetTest, TheThreeSheetTablePicksSheetRowAndCode)
{
    Install(CellSheet::Family("MOGR", 3, 4, 8, 6));
    auto anim = Make(0x9000, 2);
    ASSERT_NE(dynamic_cast<CGameAnimationTypeThreeSheetMonster*>(anim.get()), nullptr);
    struct Case {
        int16_t code;
        int sheet;
        int row;
        int16_t answer;
    };
    const Case cases[] = {
        {2, 2, 0, 2},  {9, 0, 1, 8},  {7, 0, 0, 7},  {8, 0, 1, 8},  {11, 0, 2, 11}, {4, 2, 1, 4},
        {1, 2, 2, 1},  {6, 2, 2, 6},  {10, 2, 3, 10}, {12, 1, 0, 0}, {13, 1, 1, 0},  {14, 1, 0, 0},
        {3, 0, 1, 8},  {16, 0, 1, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(anim->SetSequence(c.code, 0), c.answer) << c.code;
        EXPECT_TRUE(OnSheet(*anim, c.sheet)) << c.code;
        EXPECT_EQ(Cycle(*anim), 8 * c.row + 1) << c.code;
    }
}

// The monster's constants, walking sound and refused kinds.
TEST_F(AmbientThreeSheetTest, TheThreeSheetMonsterHasOneKind)
{
    Install(CellSheet::Family("MOGR", 3, 4));
    auto anim = Make(0x9000);
    auto& monster = dynamic_cast<CGameAnimationTypeThreeSheetMonster&>(*anim);
    EXPECT_TRUE(monster.m_sheets.m_sheets[2].GetResourceName() == "MOGRG3");
    EXPECT_DOUBLE_EQ(anim->GetMoveScale(), 6.0);
    EXPECT_EQ(anim->GetPersonalSpace(), 5);
    EXPECT_EQ(anim->GetAttributeB(), 255);
    EXPECT_EQ(anim->GetAttributeC(), 8);
    EXPECT_STREQ(anim->GetFallSound(), "FAL_03B");
    EXPECT_TRUE(anim->CanRecolor());
    crt::srand(7);
    char* pName = anim->GetWalkingSound(3);
    EXPECT_EQ(std::string(pName).substr(0, 6), "WAL_09");
    delete[] pName;

    for (uint16_t id : {0x9100, 0x9F00})
        EXPECT_EXIT(Make(id), ::testing::ExitedWithCode(3), "ObjAnimation") << std::hex << id;
}

} // namespace
