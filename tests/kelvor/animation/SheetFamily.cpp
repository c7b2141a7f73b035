// The mechanism the sheet-based creature animations share, shown on the
// monster type (highest stored direction 9): mirrored and east facings, the
// sequence step, the colour ranges and the walking-sound names.
#include "SheetAnimationTest.h"

#include <set>

namespace {

using fixtures::CellSheet;

constexpr uint16_t kPlain = 0x7600;   // "METT": no colour ranges, no variant
constexpr uint16_t kRanged = 0x7000;  // "MOGH": colour ranges
constexpr int kWalkRow = 0;           // code 11

class SheetFamilyTest : public SheetAnimationTest {};

// Facing 12 stores no picture of its own: with Sprite Mirror on it shows the
// cycle of direction 5 (8 * row + 2) flipped, the frame's left edge at
// x - (width - centre x) and the edge column on the right; with Sprite Mirror
// off the east sheet's cycle 8 * row + 6 is drawn as it stands.
TEST_F(SheetFamilyTest, AnEasternFacingIsMirroredOrTakenFromTheEastSheet)
{
    Install(CellSheet::Family("METT", 2, 6));
    struct Case {
        int mirror;
        int cycle;
        bool east;
    };
    for (const Case& c : {Case{1, 8 * kWalkRow + 2, false}, Case{0, 8 * kWalkRow + 6, true}}) {
        SCOPED_TRACE(c.mirror);
        g_bSpriteMirror.store(c.mirror);
        m_mode.Fill([](int, int) { return kBack; });
        auto anim = Make(kPlain, 12);
        ASSERT_EQ(anim->SetSequence(11, 0), 11);
        EXPECT_EQ(anim->IsMirrored(), c.mirror == 1);

        const RECT r = Draw(*anim);
        const LONG width = CellSheet::Width(c.cycle, 0);
        const int tag = CellSheet::SheetTag(0, c.east);
        ASSERT_EQ(r.right - r.left, width);
        ASSERT_EQ(r.bottom - r.top, CellSheet::Height(tag, 0));
        const LONG centreX = CellSheet::CentreX(c.cycle, 0);
        EXPECT_EQ(r.left, c.mirror ? kPosition.x - (width - centreX) : kPosition.x - centreX);
        EXPECT_EQ(r.top, kPosition.y - CellSheet::CentreY(tag, 0));
        const int y = r.top + 3;
        const bool flipped = c.mirror == 1;
        EXPECT_EQ(m_mode.Pixel(r.left, y), flipped ? CellSheet::Body(tag) : CellSheet::Edge);
        EXPECT_EQ(m_mode.Pixel(r.right - 1, y), flipped ? CellSheet::Edge : CellSheet::Body(tag));
        EXPECT_EQ(m_mode.Pixel(r.left - 1, y), kBack);
        EXPECT_EQ(m_mode.Pixel(r.right, y), kBack);
    }
}

// Directions up to 9 are stored; 10 to 15 show 3, 3, 2, 2, 1, 1 mirrored.
TEST_F(SheetFamilyTest, EveryFacingPicksItsCycleInTheRow)
{
    Install(CellSheet::Family("METT", 2, 6));
    auto anim = Make(kPlain);
    anim->SetSequence(11, 0);
    const int expected[16] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 2, 2, 1, 1};
    for (int16_t d = 0; d < 16; ++d) {
        anim->SetDirection(d);
        EXPECT_EQ(FrameSize(*anim).cx, CellSheet::Width(expected[d], 0)) << d;
        EXPECT_EQ(anim->IsMirrored(), d > 9) << d;
    }
}

// The codes the monster has no row for play the idle row, answer 8 and start
// on a frame drawn from GetRandomInRange over the cycle's frames; a code with
// a row of its own starts on frame 0.
TEST_F(SheetFamilyTest, ACodeMappedToIdleStartsOnARandomFrame)
{
    Install(CellSheet::Family("METT", 2, 6, 8, CellSheet::MaxFrames));
    auto anim = Make(kPlain, 4);
    std::set<LONG> widths;
    for (unsigned seed : {1u, 77u, 301u, 1009u, 7777u, 12345u, 40001u, 99991u}) {
        crt::srand(seed);
        const int frame = (crt::rand() / 100) % CellSheet::MaxFrames;
        crt::srand(seed);
        ASSERT_EQ(anim->SetSequence(15, 0), 8);
        // Idle is row 1; facing 4 is cycle 8 + 2.
        EXPECT_EQ(FrameSize(*anim).cx, CellSheet::Width(10, frame)) << seed;
        widths.insert(FrameSize(*anim).cx);

        anim->NextFrame();
        EXPECT_EQ(anim->SetSequence(10, 0), 10);
        EXPECT_TRUE(anim->IsSequenceStart());
        EXPECT_EQ(FrameSize(*anim).cx, CellSheet::Width(8 * 5 + 2, 0));
    }
    EXPECT_GT(widths.size(), 2u);
}

TEST_F(SheetFamilyTest, CodesOutsideOneToSixteenAreAssertions)
{
    Install(CellSheet::Family("METT", 2, 6));
    auto anim = Make(kPlain);
    for (int16_t code : {0, 17, -1})
        EXPECT_EXIT(anim->SetSequence(code, 0), ::testing::ExitedWithCode(3), "ObjAnimation") << code;
}

// The range palette's entries 4 + 12 r .. 15 + 12 r hold gradient row v.
void ExpectRangeRow(const CColorPalette& palette, int range, const fixtures::GradientBitmapWriter& gradients, int row)
{
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(palette.GetEntryValue(uint16_t(4 + 12 * range + i)) & 0xFFFFFFu, gradients.Pixel(i, row))
            << "range " << range << " entry " << i;
}

TEST_F(SheetFamilyTest, ColourRangesFollowTheGradientImage)
{
    Install(CellSheet::Family("MOGH", 2, 6));
    auto anim = Make(kRanged);
    auto& monster = static_cast<CGameAnimationTypeMonster&>(*anim);
    const CColorPalette& palette = monster.m_sheets.m_palette;
    // Construction fills range r with the colour value the creature gives it.
    for (int r = 0; r < 7; ++r)
        ExpectRangeRow(palette, r, Gradients(), m_colors[r]);
    EXPECT_TRUE(anim->CanRecolor());
    EXPECT_EQ(anim->GetColorRangePalette(0), &palette);

    anim->SetColorRange(0x03, 15);
    ExpectRangeRow(palette, 3, Gradients(), 15);
    ExpectRangeRow(palette, 2, Gradients(), m_colors[2]);

    anim->SetColorRangeAll(12);
    for (int r = 0; r < 7; ++r)
        ExpectRangeRow(palette, r, Gradients(), 12);

    // Parts these creatures lack are left alone; other parts are refused.
    anim->SetColorRange(0x12, 3);
    ExpectRangeRow(palette, 2, Gradients(), 12);
    EXPECT_EQ(anim->GetColorRangePalette(0x20), nullptr);
    EXPECT_EXIT(anim->SetColorRange(0x42, 3), ::testing::ExitedWithCode(3), "ObjAnimation");
}

TEST_F(SheetFamilyTest, WithoutColourRangesSetColorRangeChangesNothing)
{
    Install(CellSheet::Family("METT", 2, 6));
    auto anim = Make(kPlain);
    auto& monster = static_cast<CGameAnimationTypeMonster&>(*anim);
    std::vector<DWORD> before;
    for (uint16_t i = 0; i < 256; ++i)
        before.push_back(monster.m_sheets.m_palette.GetEntryValue(i));
    anim->SetColorRange(0x02, 12);
    anim->SetColorRangeAll(12);
    for (uint16_t i = 0; i < 256; ++i)
        ASSERT_EQ(monster.m_sheets.m_palette.GetEntryValue(i), before[i]) << i;
    EXPECT_FALSE(anim->CanRecolor());
    EXPECT_EQ(anim->GetColorRangePalette(0), nullptr);
}

// A walking sound with n letters is "WAL_nn" followed by one of the first
// n - 1 letters, or the bare name; one letter always gives the bare name.
TEST_F(SheetFamilyTest, WalkingSoundsEndInALetterOrNothing)
{
    struct Case {
        int letters;
        std::set<std::string> names;
    };
    const Case cases[] = {
        {2, {"WAL_25a", "WAL_25"}},
        {4, {"WAL_25a", "WAL_25b", "WAL_25c", "WAL_25"}},
        {1, {"WAL_25"}},
    };
    for (const Case& c : cases) {
        std::set<std::string> seen;
        crt::srand(11);
        for (int i = 0; i < 200; ++i) {
            char* pName = CSheetFamily::MakeWalkingSound("WAL_25 ", c.letters);
            seen.insert(pName);
            delete[] pName;
        }
        EXPECT_EQ(seen, c.names) << c.letters;
    }
}

} // namespace
