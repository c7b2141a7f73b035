// The large monster and the split monster: rows of 16 facings in three
// sheets, the mirrored facings and east sheets, the sequence table and its
// frames, the sound names, and the split monster's pieces.
#include "SheetAnimationTest.h"

#include "crt/Crt.h"
#include "fixtures/CellAnimWriter.h"

#include <set>
#include <string>

namespace {

using fixtures::CellSheet;

class LargeMonsterTest : public SheetAnimationTest {
protected:
    // The wyvern's sheets: five rows of 16 cycles in G1 to G3 and their east
    // sheets.
    void InstallWyvern(int frames = 1) { Install(CellSheet::Family("MWYV", 3, 5, 16, frames)); }
};

CGameAnimationTypeLargeMonster& AsLarge(CGameAnimationType& anim)
{
    auto* p = dynamic_cast<CGameAnimationTypeLargeMonster*>(&anim);
    EXPECT_NE(p, nullptr);
    return *p;
}

TEST_F(LargeMonsterTest, KindsGiveTheirStemsAndConstantsAndOthersAreRefused)
{
    Files files = CellSheet::Family("MWYV", 3, 5, 16);
    for (auto& f : CellSheet::Family("MCAR", 3, 5, 16))
        files.push_back(f);
    Install(files);
    auto wyvern = Make(0xA000);
    const CSheetFamily& sheets = AsLarge(*wyvern).m_sheets;
    EXPECT_TRUE(sheets.m_sheets[0].GetResourceName() == "MWYVG1");
    EXPECT_TRUE(sheets.m_sheets[1].GetResourceName() == "MWYVG2");
    EXPECT_TRUE(sheets.m_sheets[2].GetResourceName() == "MWYVG3");
    EXPECT_TRUE(sheets.m_eastSheets[2].GetResourceName().IsEmpty());
    EXPECT_EQ(wyvern->GetAttributeA(), 47);
    EXPECT_EQ(wyvern->GetAttributeC(), 8);
    EXPECT_DOUBLE_EQ(wyvern->GetMoveScale(), 8.0);
    EXPECT_TRUE(wyvern->CanWalk());
    EXPECT_FALSE(wyvern->CanRecolor());

    auto carrion = Make(0xA100);
    EXPECT_TRUE(AsLarge(*carrion).m_sheets.m_sheets[0].GetResourceName() == "MCARG1");
    EXPECT_EQ(carrion->GetAttributeA(), 56);
    EXPECT_EQ(carrion->GetAttributeB(), 255);
    EXPECT_EQ(carrion->GetAttributeC(), 16);
    EXPECT_DOUBLE_EQ(carrion->GetMoveScale(), 6.0);
    EXPECT_EQ(carrion->GetPersonalSpace(), 5);
    EXPECT_STREQ(carrion->GetFallSound(), "FAL_03B");

    EXPECT_EXIT(Make(0xA200), ::testing::ExitedWithCode(3), "ObjAnimation");
}

// Facing 12 with Sprite Mirror on shows a stored west facing mirrored (one
// further along in row 0 of G1); with it off the east sheet's own cycle.
TEST_F(LargeMonsterTest, FacingTwelveMirroredOrFromTheEastSheet)
{
    InstallWyvern();
    struct Case {
        bool mirror;
        int16_t code;
        int sheet;
        int cycle;
    };
    const Case cases[] = {
        {true, 11, 0, 4}, {true, 4, 1, 37}, {false, 11, 0, 12}, {false, 4, 1, 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mirror " << c.mirror << " code " << c.code);
        g_bSpriteMirror.store(c.mirror ? 1 : 0);
        auto anim = Make(0xA000, 12);
        anim->SetSequence(c.code, 0);
        const SIZE size = FrameSize(*anim);
        EXPECT_EQ(size.cx, CellSheet::Width(c.cycle, 0));
        EXPECT_EQ(size.cy, SheetHeight(c.sheet, !c.mirror));
        EXPECT_EQ(anim->IsMirrored(), c.mirror ? TRUE : FALSE);
    }
}

// Every facing with Sprite Mirror on: 0 to 9 stored, 10 to 15 across the
// mirror, with row 0 of G1 one cycle further than the other rows.
TEST_F(LargeMonsterTest, EveryFacingPicksItsCycleInRowsOfSixteen)
{
    InstallWyvern();
    auto anim = Make(0xA000);
    for (int16_t code : {11, 4}) {
        anim->SetSequence(code, 0);
        const int base = code == 11 ? 0 : 32;
        for (int16_t d = 0; d < 16; ++d) {
            anim->SetDirection(d);
            const int stored = d <= 9 ? d : (code == 11 ? 16 - d : 17 - d);
            EXPECT_EQ(FrameSize(*anim).cx, CellSheet::Width(base + stored, 0)) << code << " facing " << d;
        }
    }
}

TEST_F(LargeMonsterTest, SequenceCodesChooseSheetRowAndStartingFrame)
{
    InstallWyvern(CellSheet::MaxFrames);
    auto anim = Make(0xA000, 4);

    EXPECT_EQ(anim->SetSequence(13, 0), 0);
    EXPECT_EQ(FrameSize(*anim).cy, SheetHeight(2, false));
    EXPECT_EQ(FrameSize(*anim).cx, CellSheet::Width(16 + 4, 0));

    // Code 9 plays the walk (G2 row 1) from its first frame, whatever is drawn.
    std::set<LONG> idleWidths;
    for (unsigned seed : {1u, 77u, 301u, 1009u, 7777u, 12345u}) {
        crt::srand(seed);
        EXPECT_EQ(anim->SetSequence(9, 0), 8);
        EXPECT_EQ(FrameSize(*anim).cy, SheetHeight(1, false));
        EXPECT_EQ(FrameSize(*anim).cx, CellSheet::Width(16 + 4, 0)) << seed;

        crt::srand(seed);
        const int frame = (crt::rand() / 100) % CellSheet::MaxFrames;
        crt::srand(seed);
        EXPECT_EQ(anim->SetSequence(7, 0), 7);
        EXPECT_EQ(FrameSize(*anim).cx, CellSheet::Width(4, frame)) << seed;
        idleWidths.insert(FrameSize(*anim).cx);
    }
    EXPECT_GT(idleWidths.size(), 2u);

    // Code 1 stands one frame back, so the next step shows frame 0.
    EXPECT_EQ(anim->SetSequence(1, 0), 1);
    anim->NextFrame();
    EXPECT_TRUE(anim->IsSequenceStart());
    EXPECT_EQ(FrameSize(*anim).cx, CellSheet::Width(48 + 4, 0));

    EXPECT_EXIT(anim->SetSequence(17, 0), ::testing::ExitedWithCode(3), "ObjAnimation");
}

TEST_F(LargeMonsterTest, SoundNamesByKind)
{
    InstallWyvern();
    auto wyvern = Make(0xA000);
    auto carrion = Make(0xA100);
    const char* const carrionWalk[] = {"WAL_13a", "WAL_13b", "WAL_13c", "WAL_13"};
    const char* const wyvernWalk[] = {"WAL_17a", "WAL_17"};
    const char* const wyvernB[] = {"WAL_77a", "WAL_77"};
    // Enough seeds for the first draw (r / 100) % 4 to take every value.
    std::set<std::string> seen;
    for (unsigned seed = 1; seed < 400; ++seed) {
        crt::srand(seed);
        const int draw = crt::rand() / 100;
        crt::srand(seed);
        char* p = carrion->GetWalkingSound(3);
        EXPECT_STREQ(p, carrionWalk[draw % 4]) << seed;
        seen.insert(p);
        delete[] p;

        crt::srand(seed);
        p = wyvern->GetWalkingSound(0);
        EXPECT_STREQ(p, wyvernWalk[draw % 2]) << seed;
        delete[] p;
        crt::srand(seed);
        p = wyvern->GetSoundB();
        EXPECT_STREQ(p, wyvernB[draw % 2]) << seed;
        delete[] p;
    }
    EXPECT_EQ(seen.size(), 4u);

    // The shared empty name: the caller must not free it.
    char* pEmpty = carrion->GetSoundB();
    EXPECT_EQ(pEmpty, CGameAnimationType::s_emptySoundName);
    EXPECT_STREQ(pEmpty, "");
}

// Drawn mirrored, the sheet's left edge column lands on the right, and the
// screen rectangle's left edge is x - (width - centre x).
TEST_F(LargeMonsterTest, AMirroredFacingIsDrawnFlipped)
{
    InstallWyvern();
    auto anim = Make(0xA000, 12);
    anim->SetSequence(11, 0);
    const RECT r = Draw(*anim);
    EXPECT_EQ(r.left, kPosition.x - (CellSheet::Width(4, 0) - CellSheet::CentreX(4, 0)));
    EXPECT_EQ(m_mode.Pixel(r.right - 1, r.top + 3), CellSheet::Edge);
    EXPECT_EQ(m_mode.Pixel(r.left, r.top + 3), CellSheet::Body(CellSheet::SheetTag(0, false)));
}

// ---- Split monster ----------------------------------------------------------------------------

class SplitMonsterTest : public SheetAnimationTest {
protected:
    // Every piece of every sheet the same sheet of five rows of 16 cycles,
    // tagged by sheet.
    void InstallPieces(int frames = 1)
    {
        Files files;
        for (int g = 1; g <= 3; ++g)
            for (int i = 1; i <= 4; ++i)
                files.emplace_back("MWYVG" + std::to_string(g) + std::to_string(i),
                                   CellSheet(5 * 16, frames, CellSheet::SheetTag(g - 1, false)).Bytes());
        Install(files);
    }

    static CGameAnimationTypeSplitMonster& AsSplit(CGameAnimationType& anim)
    {
        auto* p = dynamic_cast<CGameAnimationTypeSplitMonster*>(&anim);
        EXPECT_NE(p, nullptr);
        return *p;
    }
};

TEST_F(SplitMonsterTest, LoadsFourPiecesOfEachSheet)
{
    InstallPieces();
    auto anim = Make(0x1000);
    CGameAnimationTypeSplitMonster& split = AsSplit(*anim);
    ASSERT_EQ(split.m_pieceCount, 4);
    for (int g = 0; g < 3; ++g)
        for (int i = 0; i < 4; ++i) {
            const std::string name = "MWYVG" + std::to_string(g + 1) + std::to_string(i + 1);
            EXPECT_TRUE(split.m_groupG1[g * 4 + i].GetResourceName() == name.c_str()) << name;
        }
    EXPECT_EQ(split.m_groupG2, split.m_groupG1 + 4);
    EXPECT_EQ(split.m_groupG3, split.m_groupG1 + 8);
    EXPECT_EQ(anim->GetPersonalSpace(), 9);
    EXPECT_EQ(anim->GetEllipseRect()->left, -56);
    EXPECT_EQ(anim->GetEllipseRect()->bottom, 42);

    EXPECT_EXIT(Make(0x1100), ::testing::ExitedWithCode(3), "ObjAnimation");
}

// The bounds are the union of the pieces around the furthest centre.
TEST_F(SplitMonsterTest, BoundsAreTheUnionOfThePieces)
{
    struct Piece {
        uint16_t w, h;
        int16_t cx, cy;
    };
    const Piece pieces[4] = {{60, 50, 10, 40}, {40, 80, 30, 20}, {60, 50, 10, 40}, {40, 80, 30, 20}};
    Files files;
    for (int g = 1; g <= 3; ++g)
        for (int i = 0; i < 4; ++i) {
            fixtures::CellAnimWriter writer;
            writer.SetPalette({0x0000FF00, 0, 0x00204060});
            const Piece& p = pieces[i];
            const int frame =
                writer.AddFrame(p.w, p.h, p.cx, p.cy, std::vector<uint8_t>(size_t(p.w) * p.h, 2), false);
            writer.AddCycle({uint16_t(frame)});
            files.emplace_back("MWYVG" + std::to_string(g) + std::to_string(i + 1), writer.Bytes());
        }
    Install(files);
    auto anim = Make(0x1000);
    RECT rFrame{};
    POINT ptCentre{};
    anim->GetCurrentFrameBounds(rFrame, ptCentre, 0);
    EXPECT_EQ(ptCentre.x, 30);
    EXPECT_EQ(ptCentre.y, 40);
    EXPECT_EQ(rFrame.left, 0);
    EXPECT_EQ(rFrame.top, 0);
    EXPECT_EQ(rFrame.right, 80);
    EXPECT_EQ(rFrame.bottom, 100);
}

// Without east sheets the facings above 9 are mirrored whatever Sprite
// Mirror says, from stored facing 6 in row 0 of G1 and 7 elsewhere.
TEST_F(SplitMonsterTest, FacingTenIsMirroredWhateverSpriteMirrorSays)
{
    InstallPieces();
    for (int mirror : {0, 1}) {
        SCOPED_TRACE(mirror);
        g_bSpriteMirror.store(mirror);
        m_mode.Fill([](int, int) { return kBack; });
        auto anim = Make(0x1000, 10);
        EXPECT_TRUE(anim->IsMirrored());
        EXPECT_EQ(FrameSize(*anim).cx, CellSheet::Width(6, 0));
        const RECT r = Draw(*anim);
        EXPECT_EQ(r.left, kPosition.x - (CellSheet::Width(6, 0) - CellSheet::CentreX(6, 0)));
        EXPECT_EQ(m_mode.Pixel(r.right - 1, r.top + 3), CellSheet::Edge);
        EXPECT_EQ(m_mode.Pixel(r.left, r.top + 3), CellSheet::Body(CellSheet::SheetTag(0, false)));

        anim->SetSequence(4, 0);
        EXPECT_EQ(FrameSize(*anim).cx, CellSheet::Width(32 + 7, 0));
        EXPECT_EQ(FrameSize(*anim).cy, SheetHeight(1, false));
        anim->SetDirection(9);
        EXPECT_FALSE(anim->IsMirrored());
    }
}

// The pieces stay in step: the idle code's random frame goes to every
// piece, and NextFrame steps them all.
TEST_F(SplitMonsterTest, PiecesShareTheirFrame)
{
    InstallPieces(CellSheet::MaxFrames);
    auto anim = Make(0x1000, 3);
    CGameAnimationTypeSplitMonster& split = AsSplit(*anim);
    for (unsigned seed : {1u, 301u, 7777u, 40001u}) {
        crt::srand(seed);
        const int frame = (crt::rand() / 100) % CellSheet::MaxFrames;
        crt::srand(seed);
        EXPECT_EQ(anim->SetSequence(7, 0), 7);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(split.m_currentCell[i].GetFrame(), frame) << seed << " piece " << i;
    }
    EXPECT_EQ(anim->SetSequence(2, 0), 8);
    anim->NextFrame();
    anim->NextFrame();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(split.m_currentCell[i].GetFrame(), 2) << i;
        EXPECT_EQ(split.m_currentCell[i].GetSequence(), 16 + 3) << i;
    }
    EXPECT_EQ(split.m_currentCell, split.m_groupG2);
}

} // namespace
