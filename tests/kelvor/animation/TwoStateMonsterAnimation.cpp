// The two-state monster animation type: construction, the roaming and fixed
// states with their ellipse and move scales, the two sequence tables, the
// under-layer moving with the body, the draw of both layers and the colour
// effects that reach the body alone.
#include "SheetAnimationTest.h"

#include <memory>
#include <string>

namespace {

using fixtures::CellSheet;

// Tags of the under-layer's sheets (G1 to G3, then their east sheets),
// apart from the body's (1 to 3, 5 to 7), so that its frames and colour
// tell it from the body's.
constexpr int kUnderTags[3][2] = {{9, 12}, {10, 13}, {11, 4}}; // [group][east]

class TwoStateMonsterTest : public SheetAnimationTest {
protected:
    // The body's and the under-layer's three sheets of four rows.
    void InstallMonster(int frames = 1)
    {
        Files cells = CellSheet::Family("MAKH", 3, 4, 8, frames);
        for (int g = 0; g < 3; ++g) {
            const std::string name = "MAKHDG" + std::to_string(g + 1);
            cells.emplace_back(name, CellSheet(32, frames, kUnderTags[g][0]).Bytes());
            cells.emplace_back(name + "E", CellSheet(32, frames, kUnderTags[g][1]).Bytes());
        }
        Install(cells);
    }
    std::unique_ptr<CGameAnimationTypeTwoStateMonster> Monster(uint16_t nFacing = 0)
    {
        return std::make_unique<CGameAnimationTypeTwoStateMonster>(0x3000, m_colors, nFacing);
    }
    static int Cycle(CCellImage* pImage) { return pImage->m_sequence; }
    static bool SameRect(const RECT& a, const RECT& b)
    {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
};

// Both layers' images are named and requested ("E" images only while Sprite
// Mirror is off); a new monster roams with an empty ellipse, and only sub-kind
// 0x000 is served.
TEST_F(TwoStateMonsterTest, ANewMonsterRoamsWithAnEmptyEllipse)
{
    InstallMonster();
    for (int mirror : {1, 0}) {
        SCOPED_TRACE(mirror);
        g_bSpriteMirror.store(mirror);
        auto anim = Monster(2);
        const char* names[3] = {"MAKHG1", "MAKHG2", "MAKHG3"};
        const char* under[3] = {"MAKHDG1", "MAKHDG2", "MAKHDG3"};
        for (int g = 0; g < 3; ++g) {
            EXPECT_TRUE(anim->m_sheets.m_sheets[g].GetResourceName() == names[g]);
            EXPECT_TRUE(anim->m_underLayer.m_sheets[g].GetResourceName() == under[g]);
            EXPECT_TRUE(anim->m_underLayer.m_sheets[g].m_resource.m_requested);
            EXPECT_EQ(anim->m_underLayer.m_eastSheets[g].GetResourceName().IsEmpty(), mirror == 1);
            EXPECT_EQ(anim->m_sheets.m_eastSheets[g].GetResourceName().IsEmpty(), mirror == 1);
            // With Sprite Mirror on the base images stop drawing their shadow.
            EXPECT_EQ(anim->m_sheets.m_sheets[g].m_drawShadow, mirror == 1 ? 0 : 1);
            EXPECT_EQ(anim->m_underLayer.m_sheets[g].m_drawShadow, mirror == 1 ? 0 : 1);
        }
        EXPECT_TRUE(anim->m_sheets.m_eastSheets[0].GetResourceName() == (mirror == 1 ? "" : "MAKHG1E"));
        EXPECT_FALSE(anim->GetFlagA());
        EXPECT_TRUE(SameRect(*anim->GetEllipseRect(), RECT{0, 0, 0, 0}));
        EXPECT_EQ(anim->GetEllipseRect(), &CGameAnimationTypeTwoStateMonster::s_emptyRect);
        EXPECT_DOUBLE_EQ(anim->GetMoveScale(), 6.0);
        EXPECT_DOUBLE_EQ(anim->GetBaseMoveScale(), 6.0);
        EXPECT_EQ(anim->GetAttributeB(), 255);
        EXPECT_EQ(anim->GetAttributeC(), -1);
        EXPECT_EQ(anim->GetPersonalSpace(), 5);
        EXPECT_STREQ(anim->GetFallSound(), "FAL_03B");
        EXPECT_FALSE(anim->CanRecolor());
        // Row 0 of G1, pair 1, for both layers.
        EXPECT_EQ(anim->m_sheets.m_currentCell, &anim->m_sheets.m_sheets[0]);
        EXPECT_EQ(anim->m_underLayer.m_currentCell, &anim->m_underLayer.m_sheets[0]);
        EXPECT_EQ(Cycle(anim->m_sheets.m_currentCell), 1);
        EXPECT_EQ(Cycle(anim->m_underLayer.m_currentCell), 1);
    }
    EXPECT_EXIT(std::make_unique<CGameAnimationTypeTwoStateMonster>(0x3100, m_colors, 0),
                ::testing::ExitedWithCode(3), "ObjAnimation");
}

// Sequence 15 fixes the monster: its ellipse, no movement (both scales read
// 0 while the stored ones stay); 16 sets it roaming again.
TEST_F(TwoStateMonsterTest, FifteenFixesTheMonsterAndSixteenReleasesIt)
{
    InstallMonster();
    auto anim = Monster(2);
    EXPECT_EQ(anim->SetSequence(15, 0), 15);
    EXPECT_TRUE(anim->GetFlagA());
    EXPECT_TRUE(SameRect(*anim->GetEllipseRect(), RECT{-24, -18, 24, 18}));
    EXPECT_DOUBLE_EQ(anim->GetMoveScale(), 0.0);
    EXPECT_DOUBLE_EQ(anim->GetBaseMoveScale(), 0.0);
    // A second 15 in the fixed state is an idle code.
    EXPECT_EQ(anim->SetSequence(15, 0), 8);
    EXPECT_TRUE(anim->GetFlagA());

    EXPECT_EQ(anim->SetSequence(16, 0), 16);
    EXPECT_FALSE(anim->GetFlagA());
    EXPECT_TRUE(SameRect(*anim->GetEllipseRect(), RECT{0, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(anim->GetMoveScale(), 6.0);
    EXPECT_DOUBLE_EQ(anim->GetBaseMoveScale(), 6.0);
    EXPECT_EQ(anim->SetSequence(16, 0), 8);
    EXPECT_FALSE(anim->GetFlagA());
    for (int16_t code : {0, 17})
        EXPECT_EXIT(anim->SetSequence(code, 0), ::testing::ExitedWithCode(3), "ObjAnimation");
}

// Each state's table: the group of both layers, the row (cycle 8 * row + 1
// at facing 2) and the answer.
TEST_F(TwoStateMonsterTest, EachStateHasItsOwnSequenceTable)
{
    InstallMonster();
    struct Case {
        int16_t code;
        int group;
        int row;
        int16_t answer;
    };
    const Case roaming[] = {{7, 1, 0, 7},   {12, 1, 0, 8}, {6, 0, 0, 6},  {10, 0, 0, 10}, {11, 0, 0, 11},
                            {1, 1, 0, 8},   {8, 1, 0, 8},  {16, 1, 0, 8}, {13, 1, 0, 8},  {15, 1, 1, 15}};
    const Case fixed[] = {{7, 0, 3, 8},  {12, 2, 0, 0},  {14, 2, 0, 0}, {13, 2, 1, 0},  {1, 0, 1, 1},
                          {6, 0, 1, 6},  {10, 0, 0, 10}, {8, 0, 3, 8},  {11, 0, 3, 8},  {2, 0, 3, 8},
                          {15, 0, 3, 8}, {16, 1, 2, 16}};
    auto check = [&](CGameAnimationTypeTwoStateMonster& anim, const Case& c) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(anim.SetSequence(c.code, 0), c.answer);
        EXPECT_EQ(anim.m_sheets.m_currentCell, &anim.m_sheets.m_sheets[c.group]);
        EXPECT_EQ(anim.m_underLayer.m_currentCell, &anim.m_underLayer.m_sheets[c.group]);
        EXPECT_EQ(Cycle(anim.m_sheets.m_currentCell), 8 * c.row + 1);
        EXPECT_EQ(Cycle(anim.m_underLayer.m_currentCell), 8 * c.row + 1);
    };
    auto anim = Monster(2);
    for (const Case& c : roaming) {
        SCOPED_TRACE("roaming");
        check(*anim, c);
    }
    // The last roaming case (15) fixed the monster.
    for (const Case& c : fixed) {
        SCOPED_TRACE("fixed");
        check(*anim, c);
    }
    EXPECT_FALSE(anim->GetFlagA());
}

// The layers step together; codes 7 and 8 in effect start both on the same
// random frame, code 1 one frame before the first.
TEST_F(TwoStateMonsterTest, TheUnderLayerStepsWithTheBody)
{
    InstallMonster(4);
    auto anim = Monster(4);
    CCellImage*& body = anim->m_sheets.m_currentCell;
    CCellImage*& under = anim->m_underLayer.m_currentCell;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        crt::srand(seed);
        anim->SetSequence(8, 0);
        EXPECT_EQ(body->GetFrame(), under->GetFrame());
    }
    anim->SetSequence(11, 0);
    EXPECT_EQ(body->GetFrame(), 0);
    EXPECT_TRUE(anim->IsSequenceStart());
    anim->NextFrame();
    anim->NextFrame();
    EXPECT_EQ(under->GetFrame(), 2);
    anim->NextFrame();
    EXPECT_TRUE(anim->IsSequenceEnd());
    anim->PrevFrame();
    EXPECT_EQ(under->GetFrame(), 2);
    EXPECT_FALSE(anim->IsSequenceEnd());
    anim->SetSequence(15, 0);
    anim->SetSequence(1, 0);
    EXPECT_EQ(body->GetFrame(), under->GetFrame());
    anim->NextFrame();
    EXPECT_EQ(body->GetFrame(), 0);
    EXPECT_EQ(under->GetFrame(), 0);
}

// An eastern direction is the west pair drawn mirrored with Sprite Mirror
// on, or both layers' east images with it off.
TEST_F(TwoStateMonsterTest, BothLayersTurnTogether)
{
    InstallMonster();
    for (int mirror : {1, 0}) {
        SCOPED_TRACE(mirror);
        g_bSpriteMirror.store(mirror);
        auto anim = Monster(11);
        EXPECT_EQ(bool(anim->IsMirrored()), mirror == 1);
        EXPECT_EQ(anim->m_sheets.m_currentCell, mirror == 1 ? &anim->m_sheets.m_sheets[0] : &anim->m_sheets.m_eastSheets[0]);
        EXPECT_EQ(anim->m_underLayer.m_currentCell,
                  mirror == 1 ? &anim->m_underLayer.m_sheets[0] : &anim->m_underLayer.m_eastSheets[0]);
        const int cycle = mirror == 1 ? 3 : 5;
        EXPECT_EQ(Cycle(anim->m_sheets.m_currentCell), cycle);
        EXPECT_EQ(Cycle(anim->m_underLayer.m_currentCell), cycle);
    }
}

// The frame covers both layers around the larger centre.
TEST_F(TwoStateMonsterTest, TheFrameBoundsCoverBothLayers)
{
    InstallMonster();
    auto anim = Monster(0);
    RECT rFrame{};
    POINT ptCentre{};
    anim->GetCurrentFrameBounds(rFrame, ptCentre, 0);
    const int bodyTag = CellSheet::SheetTag(0, false);
    const int underTag = kUnderTags[0][0];
    EXPECT_EQ(ptCentre.x, CellSheet::CentreX(0, 0));
    EXPECT_EQ(ptCentre.y, CellSheet::CentreY(underTag, 0));
    EXPECT_EQ(rFrame.right, CellSheet::Width(0, 0));
    EXPECT_EQ(rFrame.bottom, ptCentre.y + std::max(CellSheet::Height(bodyTag, 0) - CellSheet::CentreY(bodyTag, 0),
                                                   CellSheet::Height(underTag, 0) - CellSheet::CentreY(underTag, 0)));
}

// The under-layer is drawn first, in its own pass and placed by its own
// frame: where both frames lie the body shows, where only the under-layer
// reaches (its frame is taller) the under-layer shows. The caller's frame
// rectangle and centre play no part.
TEST_F(TwoStateMonsterTest, TheUnderLayerIsDrawnBeforeTheBody)
{
    InstallMonster();
    const uint32_t bodyColour = CellSheet::Body(CellSheet::SheetTag(0, false));
    const uint32_t underColour = CellSheet::Body(kUnderTags[0][0]);
    auto anim = Monster(4);
    anim->SetSequence(11, 0);
    const RECT rNone = {0, 0, 1, 1};
    anim->Render(&m_view, &m_mode, 0, rNone, kPosition, POINT{0, 0}, 0, 0xFFFFFF, rNone, 0, FALSE, 0, 0);
    EXPECT_EQ(m_mode.Pixel(kPosition.x + 1, kPosition.y), bodyColour);
    // Below the body's frame the under-layer's goes on.
    const LONG bodyBottom = kPosition.y - CellSheet::CentreY(1, 0) + CellSheet::Height(1, 0);
    EXPECT_EQ(m_mode.Pixel(kPosition.x + 1, bodyBottom + 1), underColour);
}

// Colour effects reach the body's images alone, whatever the range of the
// body location; a location of another part changes nothing.
TEST_F(TwoStateMonsterTest, ColourEffectsNeverReachTheUnderLayer)
{
    InstallMonster();
    auto anim = Monster(0);
    auto untouched = [](CCellImage& image) {
        return image.m_imageState.GetTintColor() == 0xFFFFFFu && image.m_imageState.m_effects.m_fadeMask == 0;
    };
    anim->SetColorEffect(0, 0x12, 0x102030, 0);
    anim->SetColorEffect(1, 0x12, 0x102030, 4);
    for (int g = 0; g < 3; ++g)
        EXPECT_TRUE(untouched(anim->m_sheets.m_sheets[g]));

    anim->SetColorEffect(0, 0x0A, 0x102030, 0);
    anim->SetColorEffectAll(2, 0x405060, 4);
    for (int g = 0; g < 3; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(anim->m_sheets.m_sheets[g].m_imageState.GetTintColor(), 0x102030u);
        EXPECT_EQ(anim->m_sheets.m_sheets[g].m_imageState.m_effects.m_fadeMask, 1);
        EXPECT_TRUE(untouched(anim->m_underLayer.m_sheets[g]));
    }
    anim->ResetColorEffect(0x2F);
    EXPECT_EQ(anim->m_sheets.m_sheets[1].m_imageState.GetTintColor(), 0x102030u);
    anim->ResetColorEffect(0x0E);
    EXPECT_TRUE(untouched(anim->m_sheets.m_sheets[1]));
    anim->SetColorEffect(1, 0x01, 0x405060, 4);
    anim->ResetColorEffects();
    EXPECT_TRUE(untouched(anim->m_sheets.m_sheets[2]));
    EXPECT_EXIT(anim->SetColorEffect(0, 0x40, 0, 0), ::testing::ExitedWithCode(3), "ObjAnimation");
}

} // namespace
