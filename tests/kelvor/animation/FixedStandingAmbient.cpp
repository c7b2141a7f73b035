// The fixed-facing figures (one resource, sixteen stored facings, a facing
// that never changes) and the standing animals and townsfolk (one sheet,
// facings up to 7 stored, never walking).
#include "SheetAnimationTest.h"

#include <set>
#include <string>
#include <vector>

namespace {

using fixtures::CellSheet;

class FixedFacingAnimationTest : public SheetAnimationTest {
protected:
    static constexpr int kTag = 3;
    static constexpr int kRows = 5;

    // The one resource of a fixed-facing figure: five stored sequences of
    // sixteen facings.
    static Files Figure(const std::string& stem, int frames = 1)
    {
        return {{stem, CellSheet(16 * kRows, frames, kTag).Bytes()}};
    }
};

CGameAnimationTypeFixedFacing& AsFixed(CGameAnimationType& anim)
{
    auto* pType = dynamic_cast<CGameAnimationTypeFixedFacing*>(&anim);
    EXPECT_NE(pType, nullptr);
    return *pType;
}

CGameAnimationTypeStanding& AsStanding(CGameAnimationType& anim)
{
    auto* pType = dynamic_cast<CGameAnimationTypeStanding*>(&anim);
    EXPECT_NE(pType, nullptr);
    return *pType;
}

// Ids pick the stem by kind, nibble and variant; the stem alone is the
// resource name, and no east image is asked for even with Sprite Mirror off.
TEST_F(FixedFacingAnimationTest, KindsNameTheirOneResource)
{
    Files files;
    for (const char* stem : {"SNOMC", "SNOWC", "SNOMM", "SNOWM", "SSIMS", "SSIWM", "SHMCM", "MSPLG1", "LHMC", "LHFC",
                             "LEMF", "LIMC"})
        files.emplace_back(stem, CellSheet(16, 1, kTag).Bytes());
    Install(files);
    struct Case {
        uint16_t id;
        const char* stem;
        BOOL backList;
        int attributeB;
    };
    const Case cases[] = {
        {0x4000, "SNOMC", FALSE, 255}, {0x4010, "SNOWC", FALSE, 255}, {0x4002, "SNOMM", FALSE, 0},
        {0x4012, "SNOWM", FALSE, 0},   {0x4101, "SSIMS", FALSE, 255}, {0x4122, "SSIWM", FALSE, 0},
        {0x4200, "SHMCM", FALSE, 0},   {0x4300, "MSPLG1", FALSE, 255}, {0x4400, "LHMC", TRUE, 0},
        {0x4410, "LHFC", TRUE, 0},     {0x4700, "LEMF", TRUE, 0},     {0x4800, "LIMC", TRUE, 0},
    };
    for (int mirror : {1, 0}) {
        g_bSpriteMirror.store(mirror);
        for (const Case& c : cases) {
            auto anim = Make(c.id);
            CGameAnimationTypeFixedFacing& fixed = AsFixed(*anim);
            EXPECT_TRUE(fixed.m_sheets.m_sheets[0].GetResourceName() == c.stem) << std::hex << c.id;
            EXPECT_TRUE(fixed.m_sheets.m_eastSheets[0].GetResourceName().IsEmpty()) << std::hex << c.id;
            EXPECT_EQ(anim->CanMoveToBackList(), c.backList) << std::hex << c.id;
            EXPECT_EQ(anim->GetAttributeB(), c.attributeB) << std::hex << c.id;
            EXPECT_STREQ(anim->GetFallSound(), "") << std::hex << c.id;
        }
    }
    auto plague = Make(0x4300);
    EXPECT_EQ(plague->GetAttributeA(), 45);
    EXPECT_EQ(plague->GetPersonalSpace(), 5);
}

TEST_F(FixedFacingAnimationTest, UnknownKindsAndNibblesAreRefused)
{
    Install({});
    for (uint16_t id : {0x4005, 0x4001, 0x4103, 0x4900, 0x4F00})
        EXPECT_EXIT(Make(id), ::testing::ExitedWithCode(3), "ObjAnimation") << std::hex << id;
}

// Cycle = 16 * stored sequence + the built facing, whatever SetDirection is
// given later; code 11 plays the idle sequence (row 0) and answers 8.
TEST_F(FixedFacingAnimationTest, TheFigureKeepsTheFacingItWasBuiltWith)
{
    Install(Figure("SNOWM"));
    auto anim = Make(0x4012, 11);
    ASSERT_EQ(anim->SetSequence(4, 0), 4);
    EXPECT_EQ(FrameSize(*anim).cx, CellSheet::Width(43, 0));
    for (int16_t d : {0, 3, 8, 15}) {
        anim->SetDirection(d);
        EXPECT_EQ(FrameSize(*anim).cx, CellSheet::Width(43, 0)) << d;
    }
    EXPECT_FALSE(anim->IsMirrored());

    struct Case {
        int16_t code;
        int16_t answer;
        int row;
    };
    for (const Case& c : {Case{1, 1, 3}, Case{6, 6, 3}, Case{7, 7, 1}, Case{8, 8, 0}, Case{10, 10, 4},
                          Case{11, 8, 0}, Case{2, 8, 0}, Case{16, 8, 0}}) {
        EXPECT_EQ(anim->SetSequence(c.code, 0), c.answer) << c.code;
        EXPECT_EQ(FrameSize(*anim).cx, CellSheet::Width(16 * c.row + 11, 0)) << c.code;
    }
    EXPECT_EXIT(anim->SetSequence(17, 0), ::testing::ExitedWithCode(3), "ObjAnimation");
}

// The idle code in effect starts on a random frame; another code on frame 0.
TEST_F(FixedFacingAnimationTest, TheIdleCodeStartsOnARandomFrame)
{
    Install(Figure("SNOWM", CellSheet::MaxFrames));
    auto anim = Make(0x4012, 5);
    std::set<LONG> widths;
    for (unsigned seed : {1u, 77u, 301u, 1009u, 7777u, 12345u}) {
        crt::srand(seed);
        ASSERT_EQ(anim->SetSequence(11, 0), 8);
        widths.insert(FrameSize(*anim).cx);
        EXPECT_EQ(anim->SetSequence(4, 0), 4);
        EXPECT_TRUE(anim->IsSequenceStart());
    }
    EXPECT_GT(widths.size(), 2u);
}

// An eastern facing is drawn as stored, never mirrored, even with Sprite
// Mirror on: the edge column stays on the left. (The plague figure keeps the
// resource's own colours, which the pixels are checked against.)
TEST_F(FixedFacingAnimationTest, AnEasternFacingIsDrawnUnmirrored)
{
    Install(Figure("MSPLG1"));
    for (int mirror : {1, 0}) {
        SCOPED_TRACE(mirror);
        g_bSpriteMirror.store(mirror);
        m_mode.Fill([](int, int) { return kBack; });
        auto anim = Make(0x4300, 12);
        anim->SetSequence(8, 0);
        const int cycle = 12;
        const RECT r = Draw(*anim);
        ASSERT_EQ(r.right - r.left, CellSheet::Width(cycle, 0));
        EXPECT_EQ(r.left, kPosition.x - CellSheet::CentreX(cycle, 0));
        const int y = r.top + 3;
        EXPECT_EQ(m_mode.Pixel(r.left, y), CellSheet::Edge);
        EXPECT_EQ(m_mode.Pixel(r.right - 1, y), CellSheet::Body(kTag));
    }
}

// The plague figure has no colour ranges: SetColorRange leaves its palette
// and its drawing alone, while a figure with ranges is recoloured.
TEST_F(FixedFacingAnimationTest, TheFigureWithoutRangesIgnoresSetColorRange)
{
    Install(Figure("MSPLG1"));
    auto anim = Make(0x4300);
    CColorPalette& palette = AsFixed(*anim).m_sheets.m_palette;
    std::vector<DWORD> before;
    for (uint16_t i = 0; i < 256; ++i)
        before.push_back(palette.GetEntryValue(i));
    anim->SetColorRange(0x02, 12);
    anim->SetColorRangeAll(12);
    for (uint16_t i = 0; i < 256; ++i)
        ASSERT_EQ(palette.GetEntryValue(i), before[i]) << i;
    EXPECT_FALSE(anim->CanRecolor());

    anim->SetSequence(8, 0);
    const RECT r = Draw(*anim);
    EXPECT_EQ(m_mode.Pixel(r.right - 1, r.top + 3), CellSheet::Body(kTag));

    auto ranged = Make(0x4012);
    EXPECT_TRUE(ranged->CanRecolor());
    CColorPalette& rangedPalette = AsFixed(*ranged).m_sheets.m_palette;
    const DWORD entry = rangedPalette.GetEntryValue(4 + 12 * 2);
    ranged->SetColorRange(0x02, 12);
    EXPECT_NE(rangedPalette.GetEntryValue(4 + 12 * 2), entry);
}

// ---- Standing ---------------------------------------------------------------------------------

class StandingAnimationTest : public SheetAnimationTest {
protected:
    static constexpr int kRows = 5;
};

// Directions up to 7 are stored; with Sprite Mirror on 8 to 15 show the
// cycles of 7 down to 0 flipped, with it off the east sheet's own cycles.
TEST_F(StandingAnimationTest, EasternFacingsMirrorAcrossSevenAndEight)
{
    Install(CellSheet::Family("NFAML", 1, kRows));
    const int idleRow = 0;
    for (int mirror : {1, 0}) {
        SCOPED_TRACE(mirror);
        g_bSpriteMirror.store(mirror);
        auto anim = Make(0xB400);
        ASSERT_EQ(anim->SetSequence(8, 0), 8);
        for (int16_t d = 0; d < 16; ++d) {
            anim->SetDirection(d);
            const bool east = d > 7;
            const int facing = east && mirror ? (15 - d) / 2 : d / 2;
            const SIZE size = FrameSize(*anim);
            EXPECT_EQ(size.cx, CellSheet::Width(8 * idleRow + facing, 0)) << d;
            EXPECT_EQ(size.cy, SheetHeight(0, east && !mirror)) << d;
            EXPECT_EQ(anim->IsMirrored(), east && mirror) << d;
        }
    }
}

// Direction 8 shows cycle 8 * row + 3 flipped (edge column on the right),
// direction 7 the same cycle as stored. (The cow keeps the sheet's own
// colours, which the pixels are checked against.)
TEST_F(StandingAnimationTest, DirectionsSevenAndEightDrawTheSameCycleBothWays)
{
    Install(CellSheet::Family("ACOW", 1, kRows));
    const int row = 2;  // code 4
    const int cycle = 8 * row + 3;
    const int tag = CellSheet::SheetTag(0, false);
    for (int16_t d : {8, 7}) {
        SCOPED_TRACE(d);
        m_mode.Fill([](int, int) { return kBack; });
        auto anim = Make(0xB000, static_cast<uint16_t>(d));
        ASSERT_EQ(anim->SetSequence(4, 0), 4);
        const RECT r = Draw(*anim);
        ASSERT_EQ(r.right - r.left, CellSheet::Width(cycle, 0));
        const bool flipped = d == 8;
        EXPECT_EQ(anim->IsMirrored(), flipped);
        const LONG centreX = CellSheet::CentreX(cycle, 0);
        EXPECT_EQ(r.left, flipped ? kPosition.x - (r.right - r.left - centreX) : kPosition.x - centreX);
        const int y = r.top + 3;
        EXPECT_EQ(m_mode.Pixel(r.left, y), flipped ? CellSheet::Body(tag) : CellSheet::Edge);
        EXPECT_EQ(m_mode.Pixel(r.right - 1, y), flipped ? CellSheet::Edge : CellSheet::Body(tag));
    }
}

// Standing creatures never walk: move scales 0 and the walking code played
// as the idle row (answering 8); the table's own rows answer their codes.
TEST_F(StandingAnimationTest, TheWalkingCodeIsAnsweredWithIdle)
{
    Install(CellSheet::Family("NFAML", 1, kRows));
    auto anim = Make(0xB400, 2);
    EXPECT_DOUBLE_EQ(anim->GetMoveScale(), 0.0);
    EXPECT_DOUBLE_EQ(anim->GetBaseMoveScale(), 0.0);
    struct Case {
        int16_t code;
        int16_t answer;
        int row;
    };
    for (const Case& c : {Case{11, 8, 0}, Case{1, 1, 3}, Case{4, 4, 2}, Case{6, 6, 3}, Case{7, 7, 1},
                          Case{10, 10, 4}, Case{9, 8, 0}, Case{14, 8, 0}}) {
        EXPECT_EQ(anim->SetSequence(c.code, 0), c.answer) << c.code;
        EXPECT_EQ(FrameSize(*anim).cx, CellSheet::Width(8 * c.row + 1, 0)) << c.code;
    }
}

TEST_F(StandingAnimationTest, KindsNameTheirSheetAndConstants)
{
    Files files;
    for (const char* stem : {"ACOW", "AHRS", "NBEGL", "NPROL", "NGRLL", "NNOML", "NSLVL"})
        for (auto& f : CellSheet::Family(stem, 1, 1))
            files.push_back(f);
    Install(files);
    struct Case {
        uint16_t id;
        const char* sheet;
        const char* fall;
        BOOL recolor;
    };
    for (const Case& c : {Case{0xB000, "ACOWG1", "FAL_03B", FALSE}, Case{0xB100, "AHRSG1", "FAL_03B", FALSE},
                          Case{0xB200, "NBEGLG1", "FAL_02B", TRUE}, Case{0xB210, "NPROLG1", "FAL_02B", TRUE},
                          Case{0xB310, "NGRLLG1", "FAL_01B", TRUE}, Case{0xB600, "NNOMLG1", "FAL_02B", TRUE},
                          Case{0xB700, "NSLVLG1", "FAL_02B", TRUE}}) {
        auto anim = Make(c.id);
        EXPECT_TRUE(AsStanding(*anim).m_sheets.m_sheets[0].GetResourceName() == c.sheet) << std::hex << c.id;
        EXPECT_STREQ(anim->GetFallSound(), c.fall) << std::hex << c.id;
        EXPECT_EQ(anim->CanRecolor(), c.recolor) << std::hex << c.id;
    }
    EXPECT_EQ(Make(0xB000)->GetPersonalSpace(), 5);
    for (uint16_t id : {0xB800, 0xBF00})
        EXPECT_EXIT(Make(id), ::testing::ExitedWithCode(3), "ObjAnimation") << std::hex << id;
}

// The child flag holds only while the memory level is 0.
TEST_F(StandingAnimationTest, ChildrenAnswerTheEffectFlagOnlyAtMemoryLevelZero)
{
    Install({});
    struct Case {
        uint16_t id;
        int32_t memoryLevel;
        int32_t flag;
    };
    for (const Case& c : {Case{0xB300, 0, 1}, Case{0xB310, 0, 1}, Case{0xB300, 1, 0}, Case{0xB300, 2, 0},
                          Case{0xB400, 0, 0}}) {
        m_game->m_options.m_memoryLevel = c.memoryLevel;
        EXPECT_EQ(Make(c.id)->GetEffectFlag(), c.flag) << std::hex << c.id << " level " << c.memoryLevel;
    }
}

// The cow and the horse have no colour ranges: SetColorRange changes nothing.
TEST_F(StandingAnimationTest, AnimalsIgnoreSetColorRange)
{
    Install({});
    for (uint16_t id : {0xB000, 0xB100}) {
        auto anim = Make(id);
        CColorPalette& palette = AsStanding(*anim).m_sheets.m_palette;
        std::vector<DWORD> before;
        for (uint16_t i = 0; i < 256; ++i)
            before.push_back(palette.GetEntryValue(i));
        anim->SetColorRange(0x03, 12);
        anim->SetColorRangeAll(9);
        for (uint16_t i = 0; i < 256; ++i)
            ASSERT_EQ(palette.GetEntryValue(i), before[i]) << std::hex << id << " entry " << i;
        EXPECT_EQ(anim->GetColorRangePalette(0), nullptr);
    }
}

// Resetting every colour effect of a recoloured townsperson also resets the
// whole-image effects as the image's own reset does (periods included).
TEST_F(StandingAnimationTest, ResettingEffectsClearsWholeImageEffectsOfRecolouredFolk)
{
    Install(CellSheet::Family("NFAML", 1, kRows));
    for (int mirror : {1, 0}) {
        SCOPED_TRACE(mirror);
        g_bSpriteMirror.store(mirror);
        auto anim = Make(0xB400);
        CGameAnimationTypeStanding& standing = AsStanding(*anim);
        ASSERT_TRUE(anim->CanRecolor());
        std::vector<CCellImage*> images = {&standing.m_sheets.m_sheets[0]};
        if (mirror == 0)
            images.push_back(&standing.m_sheets.m_eastSheets[0]);
        for (CCellImage* pImage : images) {
            pImage->SetEffect(1, 0x404040, 10);
            pImage->SetFadeBit(0);
        }
        anim->SetColorEffect(1, 2, 0x202020, 5);
        anim->ResetColorEffects();
        for (CCellImage* pImage : images) {
            const CImageEffects& effects = pImage->m_imageState.m_effects;
            for (int slot = 0; slot < ImageRangeCount; ++slot)
                EXPECT_EQ(effects.m_lightenEffects[slot], nullptr) << slot;
            EXPECT_EQ(effects.m_fadeMask, 0);
            // The per-range reset keeps the whole image's period; the image's
            // own reset clears it.
            EXPECT_EQ(effects.m_lightenPeriods[0], 0);
        }
    }
}

} // namespace
