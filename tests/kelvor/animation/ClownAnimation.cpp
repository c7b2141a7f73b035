// The clown animation: the character part it builds from the factory's id,
// the range palette its cells draw through, cycling and pulsing ranges, the
// refill of a range from a gradient row, and the rebuild for another id.
#include "CharacterAnimationTest.h"

#include "animation/zvanimation.h"
#include "app/KvUtil.h"
#include "game/CVtxGame.h"
#include "ui/Tvideo.h"

#include "fixtures/GradientBitmapWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using fixtures::AnimationData;
using fixtures::CellSheet;
using fixtures::GradientBitmapWriter;
using Clown = CGameAnimationTypeClown;

constexpr int kStand = 20;
constexpr int kStance = 21;
constexpr int kRows = 16;
constexpr int kCycleRow = 3;
constexpr int kPulseRow = 5;

// Column j of row v of a gradient image; `image` tells the images apart.
uint32_t GradientColor(int image, int v, int j)
{
    return uint32_t(10 + 8 * v + image) << 16 | uint32_t(20 + 16 * j) << 8 | uint32_t(200 - image);
}

GradientBitmapWriter Gradient(int image, int width)
{
    GradientBitmapWriter writer(width);
    for (int v = 0; v < kRows; ++v) {
        std::vector<uint32_t> row;
        for (int j = 0; j < width; ++j)
            row.push_back(GradientColor(image, v, j));
        writer.AddRow(row);
    }
    return writer;
}

constexpr int kMaster = 0;    // "MPALETTE": level A 12, no cycling
constexpr int kCompanion = 1; // "PAL12C": level B 12, cycling

uint32_t Scaled(uint32_t c, int percent)
{
    uint32_t out = 0;
    for (int shift : {0, 8, 16})
        out |= (((c >> shift) & 0xFF) * uint32_t(percent) / 100) << shift;
    return out;
}

class ClownAnimationTest : public CharacterAnimationTest {
protected:
    // Range 0 cycles (slot 0), range 1 pulses (slot 1), both twelve wide.
    void SetUp() override
    {
        CharacterAnimationTest::SetUp();
        m_setup.Init(nullptr);
        m_setup.m_levelA = 12;
        m_setup.m_levelB = 12;
        m_setup.m_rangeFlags[0] = 0x09;
        m_setup.m_rangeFlags[1] = 0x1A;
        for (int r = 2; r < 7; ++r)
            m_setup.m_rangeFlags[r] = 0x70;
        m_setup.m_rangeColors[0] = kCycleRow;
        m_setup.m_rangeColors[1] = kPulseRow;
    }

    // Section "50" with a stand cell (tag 1) and a stance cell (tag 2); the
    // gradient images are gradientWidth wide.
    void InstallClown(int gradientWidth = 12)
    {
        AnimationData data;
        data.Animation(0xE032).Stem(kStand, "std").Stem(kStance, "stc").Scales("2.5", "3.5");
        data.Animation(0xE02F).Stem(kStand, "oth");
        m_dir.WriteFile("override/MPALETTE.bmp", Gradient(kMaster, gradientWidth).Bytes());
        m_dir.WriteFile("override/PAL12.bmp", Gradient(kMaster, gradientWidth).Bytes());
        m_dir.WriteFile("override/PAL12C.bmp", Gradient(kCompanion, gradientWidth).Bytes());
        Install(data, {{"STDB", CellSheet(9, 4, 1).Bytes()},
                       {"STCB", CellSheet(9, 4, 2).Bytes()},
                       {"OTHB", CellSheet(9, 4, 3).Bytes()}});
        m_game->m_masterPalette.SetResRef(CResourceName("MPALETTE"));
        m_game->m_paletteBitmaps.Load(CString("pal"));
    }

    std::unique_ptr<CGameAnimationType> MakeClown(uint16_t nAnimationId = 0x6032)
    {
        return std::unique_ptr<CGameAnimationType>(CGameAnimationType::Create(nAnimationId, m_colors, 0, &m_setup));
    }

    static Clown& AsClown(const std::unique_ptr<CGameAnimationType>& anim)
    {
        auto* pClown = dynamic_cast<Clown*>(anim.get());
        EXPECT_NE(pClown, nullptr);
        return *pClown;
    }

    // The colours range r shows now.
    static std::vector<uint32_t> RangeShown(Clown& clown, int r)
    {
        std::vector<uint32_t> out;
        const CRangePalette& palette = clown.m_rangePalette;
        for (int i = 0; i < palette.m_rangeSize; ++i)
            out.push_back(palette.GetEntryValue(uint16_t(palette.m_rangeStart[r] + i)) & 0xFFFFFF);
        return out;
    }

    static std::vector<uint32_t> Row(int image, int v, int first = 0, int percent = 100)
    {
        std::vector<uint32_t> out;
        for (int i = 0; i < 12; ++i)
            out.push_back(Scaled(GradientColor(image, v, (first + i) % 12), percent));
        return out;
    }

    CColorSetup m_setup;
};

TEST_F(ClownAnimationTest, TheFactoryBuildsACharacterPartOfTheShiftedIdWithRangeCells)
{
    InstallClown();
    for (uint16_t id : {uint16_t(0x6032), uint16_t(0x6832)}) {
        SCOPED_TRACE(id);
        auto anim = MakeClown(id);
        Clown& clown = AsClown(anim);
        // The holder deletes the root part: it is the virtual base's.
        EXPECT_EQ(anim.get(), static_cast<CGameAnimationType*>(static_cast<CGameAnimationTypeZorvanthelCharacter*>(&clown)));
        EXPECT_EQ(clown.m_animationId, 0xE032);
        EXPECT_DOUBLE_EQ(clown.m_walkScale, 2.5);
        EXPECT_DOUBLE_EQ(clown.m_runScale, 3.5);
        ASSERT_NE(clown.m_cells[kStand], nullptr);
        EXPECT_NE(dynamic_cast<CRangeCell*>(clown.m_cells[kStand]), nullptr);
        EXPECT_EQ(dynamic_cast<CRangeLuminanceCell*>(clown.m_cells[kStand]) != nullptr, (id & 0x0800) != 0);
        EXPECT_EQ(clown.m_tableLength, 12u);
        EXPECT_EQ(clown.m_animatedRangeCount, 2);
        EXPECT_TRUE(anim->HasRangePalette());
        EXPECT_TRUE(anim->CanRecolor());
        EXPECT_EQ(anim->GetColorRangePalette(5), &clown.m_rangePalette);
        // The cells draw through the palette's live entries, not a block
        // the layout gave back.
        EXPECT_EQ(clown.m_cells[kStand]->m_imageState.m_palette.m_pEntries, clown.m_rangePalette.m_pEntries);
    }
}

// The cycling range takes its gradient from level B's companion image, the
// pulsing one from level A's (12: the master image); the low entries follow
// the current sequence's cell palette.
TEST_F(ClownAnimationTest, RangesStartFromTheirGradientRowsAndTheLowEntriesFromTheCell)
{
    InstallClown();
    auto anim = MakeClown();
    Clown& clown = AsClown(anim);
    ASSERT_EQ(clown.m_rangePalette.m_rangeCount, 2);
    EXPECT_EQ(RangeShown(clown, 0), Row(kCompanion, kCycleRow));
    EXPECT_EQ(RangeShown(clown, 1), Row(kMaster, kPulseRow));
    EXPECT_EQ(clown.m_lastPaletteSequence, kStand);
    EXPECT_EQ(clown.m_rangePalette.GetEntryValue(2) & 0xFFFFFF, CellSheet::Body(1));

    // Another sequence copies its own cell's palette; the ranges stay.
    clown.m_combatStance = 1;
    anim->SetSequence(7, -1);
    ASSERT_EQ(clown.m_currentSequence, kStance);
    EXPECT_EQ(clown.m_lastPaletteSequence, kStance);
    EXPECT_EQ(clown.m_rangePalette.GetEntryValue(2) & 0xFFFFFF, CellSheet::Body(2));
    EXPECT_EQ(RangeShown(clown, 0), Row(kCompanion, kCycleRow));
}

TEST_F(ClownAnimationTest, ACyclingRangeRotatesByOneEntryPerFrameAndWraps)
{
    InstallClown();
    auto anim = MakeClown();
    Clown& clown = AsClown(anim);
    for (int frame = 1; frame <= 13; ++frame) {
        SCOPED_TRACE(frame);
        if (frame % 2 == 0)
            anim->NextFrame();
        else
            anim->PrevFrame();
        EXPECT_EQ(RangeShown(clown, 0), Row(kCompanion, kCycleRow, frame % 12));
    }
}

TEST_F(ClownAnimationTest, APulsingRangeClimbsFromHalfToFullAndFallsBack)
{
    InstallClown();
    auto anim = MakeClown();
    Clown& clown = AsClown(anim);
    struct Step {
        int frame;
        int percent;
    };
    const Step steps[] = {{1, 50}, {2, 54}, {13, 98}, {14, 100}, {15, 96}, {26, 52}, {27, 50}, {28, 54}};
    int frame = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.frame);
        while (frame < step.frame) {
            anim->NextFrame();
            ++frame;
        }
        EXPECT_EQ(RangeShown(clown, 1), Row(kMaster, kPulseRow, 0, step.percent));
    }
}

// Flags changed through GetColorSetupForChange are counted again on the next
// frame: a range no longer animated stays as it is.
TEST_F(ClownAnimationTest, ChangedFlagsAreCountedAgainOnTheNextFrame)
{
    InstallClown();
    auto anim = MakeClown();
    Clown& clown = AsClown(anim);
    CColorSetup* pSetup = anim->GetColorSetupForChange();
    ASSERT_EQ(pSetup, &clown.m_colorSetup);
    pSetup->m_rangeFlags[0] = 0x08;
    pSetup->m_rangeFlags[1] = 0x18;
    anim->NextFrame();
    EXPECT_EQ(clown.m_animatedRangeCount, 0);
    EXPECT_EQ(RangeShown(clown, 0), Row(kCompanion, kCycleRow));
    EXPECT_EQ(RangeShown(clown, 1), Row(kMaster, kPulseRow));
}

TEST_F(ClownAnimationTest, OnlyUpdateColorRangeRefillsARange)
{
    InstallClown();
    auto anim = MakeClown();
    Clown& clown = AsClown(anim);
    anim->SetColorRange(0, 7);
    anim->SetColorRangeAll(8);
    EXPECT_EQ(RangeShown(clown, 0), Row(kCompanion, kCycleRow));
    EXPECT_EQ(RangeShown(clown, 1), Row(kMaster, kPulseRow));

    // The range is the low four bits; ranges that are unused or beyond 6
    // are left alone.
    anim->UpdateColorRange(0x11, 9);
    EXPECT_EQ(RangeShown(clown, 1), Row(kMaster, 9));
    anim->UpdateColorRange(2, 10);
    anim->UpdateColorRange(7, 10);
    EXPECT_EQ(RangeShown(clown, 0), Row(kCompanion, kCycleRow));
    EXPECT_EQ(RangeShown(clown, 1), Row(kMaster, 9));

    clown.SetAllColorRanges(11);
    EXPECT_EQ(RangeShown(clown, 0), Row(kCompanion, 11));
    EXPECT_EQ(RangeShown(clown, 1), Row(kMaster, 11));
    EXPECT_EQ(clown.m_rangeColorTables.m_arrays[1][0], int32_t(GradientColor(kMaster, 11, 0)));
}

// The colour tables hold max(level A, level B) entries; a wider gradient
// image fills only that many, at construction and on a refill.
TEST_F(ClownAnimationTest, AGradientWiderThanTheTableFillsOnlyTheTable)
{
    InstallClown(20);
    auto anim = MakeClown();
    Clown& clown = AsClown(anim);
    ASSERT_EQ(clown.m_rangeColorTables.m_length, 12);
    EXPECT_EQ(RangeShown(clown, 0), Row(kCompanion, kCycleRow));
    anim->UpdateColorRange(1, 4);
    EXPECT_EQ(RangeShown(clown, 1), Row(kMaster, 4));
}

TEST_F(ClownAnimationTest, SetNewAnimationKeepsOnlyTheLowTwelveBits)
{
    InstallClown();
    for (uint16_t id : {uint16_t(0x602F), uint16_t(0xE02F)}) {
        SCOPED_TRACE(id);
        auto anim = MakeClown();
        Clown& clown = AsClown(anim);
        clown.SetNewAnimation(id);
        EXPECT_EQ(clown.m_animationId, 0xE02F);
        ASSERT_NE(clown.m_cells[kStand], nullptr);
        EXPECT_EQ(NameOf(clown.m_cells[kStand]), "OTHB");
        EXPECT_NE(dynamic_cast<CRangeCell*>(clown.m_cells[kStand]), nullptr);
        EXPECT_EQ(clown.m_currentCell, clown.m_cells[kStand]);
        // Section "47" has no scales.
        EXPECT_DOUBLE_EQ(clown.m_walkScale, 6.0);
        EXPECT_EQ(clown.m_lastPaletteSequence, kStand);
        EXPECT_EQ(clown.m_rangePalette.GetEntryValue(2) & 0xFFFFFF, CellSheet::Body(3));
        EXPECT_EQ(clown.IsRebuilding(), FALSE);
    }

    auto anim = MakeClown();
    Clown& clown = AsClown(anim);
    CCellImage* pBefore = clown.m_cells[kStand];
    clown.m_appearanceBusy = 1;
    clown.SetNewAnimation(0x602F);
    EXPECT_EQ(clown.m_animationId, 0xE032);
    EXPECT_EQ(clown.m_cells[kStand], pBefore);
}

} // namespace
