// The effect animation type: the cycle each kind starts on, the alpha of the
// always-translucent puff, which kinds take the caller's tint, the dense
// cloud's random schedule, sequence requests, and the bounds with a shadow.
#include "animation/ObjAnimation.h"

#include "area/Vantorix.h"
#include "video/DkVidImage.h"

#include "crt/Crt.h"
#include "dravek/TestDisplayMode.h"
#include "fixtures/CellSheet.h"
#include "kelvor/creature/CreatureGameTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using fixtures::CellSheet;
using Effect = CGameAnimationTypeEffect;

constexpr DWORD kBack = 0xFFFFFF;
constexpr POINT kPosition = {100, 120};
constexpr DWORD kTintApplied = 0x10000;

// The effect cells: cycles by frames, and the tag that sets the frames'
// heights and centres.
struct EffectCell {
    const char* name;
    int cycles;
    int frames;
    int tag;
};
const EffectCell kCells[] = {
    {"SPSMPUFF", 16, 3, 0}, {"SPRING", 2, 2, 0},   {"GREASEH", 1, 2, 0},
    {"STNKCLDD", 3, 4, 0},  {"SPBLOOD", 5, 2, 0},  {"SPSHADOW", 1, 2, 5},
};

// The blend the 32-bit translucent draw makes of a source pixel over the
// screen at an alpha (0 opaque, 256 the screen unchanged).
DWORD Blend(DWORD s, DWORD d, uint32_t alpha)
{
    DWORD out = 0;
    for (int k = 0; k < 24; k += 8)
        out |= ((((s >> k) & 0xFFu) * (256u - alpha) + ((d >> k) & 0xFFu) * alpha) >> 8) << k;
    return out;
}

class EffectAnimationTest : public CreatureGameTest {
protected:
    void SetUp() override
    {
        CreatureGameTest::SetUp();
        std::vector<std::pair<std::string, std::string>> cells;
        for (const EffectCell& c : kCells)
            cells.emplace_back(c.name, CellSheet(c.cycles, c.frames, c.tag).Bytes());
        InstallFiles("bam", cells);
        m_app->m_display.m_currentBitDepth = 32;
        m_app->m_display.SetCurrentDisplayMode(&m_mode);
        m_view.displayMode = &m_mode;
        m_view.viewRect = {0, 0, 640, 480};
    }
    void TearDown() override
    {
        m_app->m_display.SetCurrentDisplayMode(nullptr);
        CreatureGameTest::TearDown();
    }

    std::unique_ptr<Effect> Make(uint16_t nId) { return std::make_unique<Effect>(nId, m_colors, 0); }

    // Draws the effect at kPosition over a cleared screen as a creature's
    // draw does; the colour of a pixel inside the frame.
    DWORD Draw(Effect& effect, DWORD dwFlags, COLORREF rgbTint, uint8_t nTranslucent)
    {
        m_mode.Fill([](int, int) { return kBack; });
        RECT rFrame{};
        POINT ptCentre{};
        effect.GetCurrentFrameBounds(rFrame, ptCentre, 0);
        RECT rScreen{};
        effect.CalculateFrameRect(rScreen, kPosition, ptCentre, 0, rFrame.right, rFrame.bottom);
        effect.Render(&m_view, &m_mode, 0, rFrame, kPosition, ptCentre, dwFlags, rgbTint, rScreen, 0, FALSE, 0,
                      nTranslucent);
        return m_mode.Pixel(rScreen.left + 4, rScreen.top + 4);
    }

    const uint8_t m_colors[7] = {};
    dravektest::ImageMode m_mode{32, 640, 480};
    CVantorix m_view;
};

// A puff starts on the cycle of its low nibble and is always drawn at least
// half transparent; the caller's translucency raises the alpha toward 255,
// and never past it.
TEST_F(EffectAnimationTest, APuffStartsOnItsNibbleAndIsDrawnHalfTransparentAtLeast)
{
    auto puff = Make(0x0305);
    EXPECT_EQ(puff->m_mainCell.GetSequence(), 5);
    EXPECT_EQ(puff->m_mainCell.GetFrame(), 0);
    EXPECT_FALSE(puff->UsesAreaTint());

    // The puff's own colour, drawn opaque once for reference.
    puff->m_forcedTranslucent = 0;
    const DWORD source = Draw(*puff, 0, 0xFFFFFF, 0);
    ASSERT_NE(source, kBack);
    puff->m_forcedTranslucent = 1;

    struct Case {
        uint8_t translucent;
        uint32_t alpha;
    };
    for (const Case& c : {Case{0, 128}, Case{128, 192}, Case{254, 255}, Case{255, 255}}) {
        SCOPED_TRACE(int(c.translucent));
        EXPECT_EQ(Draw(*puff, 0, 0xFFFFFF, c.translucent), Blend(source, kBack, c.alpha));
    }
}

// A grease patch takes the caller's tint; the spring of blood keeps its
// colours and its draw loses the tint bit.
TEST_F(EffectAnimationTest, OnlyKindsWithTintTakeTheCallersTint)
{
    struct Case {
        uint16_t id;
        bool tinted;
    };
    for (const Case& c : {Case{0x0700, true}, Case{0x0000, false}}) {
        SCOPED_TRACE(c.id);
        auto effect = Make(c.id);
        const DWORD plain = Draw(*effect, 0, 0xFFFFFF, 0);
        ASSERT_NE(plain, kBack);
        const DWORD dimmed = Draw(*effect, kTintApplied, 0x404040, 0);
        EXPECT_EQ(dimmed != plain, c.tinted);
    }
}

// The dense cloud: cycle 0 once, cycle 1 again and again until a one-in-seven
// draw at the end of a pass, cycle 2 once, then its last frame until a
// one-in-thirty draw starts over. Replaying the generator tells what each
// draw was.
TEST_F(EffectAnimationTest, TheDenseCloudFollowsItsRandomSchedule)
{
    auto cloud = Make(0x0510);
    CCellImage& cell = cloud->m_mainCell;
    ASSERT_EQ(cell.GetSequence(), 0);
    ASSERT_EQ(cell.GetFrame(), 0);
    const int16_t last = 3;

    constexpr unsigned kSeed = 11;
    crt::srand(kSeed);
    struct Step {
        int cycle;
        int frame;
    };
    std::vector<Step> trace{{0, 0}};
    for (int tick = 0; tick < 3000; ++tick) {
        cloud->NextFrame();
        trace.push_back({cell.GetSequence(), cell.GetFrame()});
    }

    crt::srand(kSeed);
    int middleRepeats = 0, holds = 0, restarts = 0;
    for (size_t i = 1; i < trace.size(); ++i) {
        const Step before = trace[i - 1], after = trace[i];
        SCOPED_TRACE(i);
        if (before.frame != last) {
            EXPECT_EQ(after.cycle, before.cycle);
            EXPECT_EQ(after.frame, before.frame + 1);
            continue;
        }
        switch (before.cycle) {
        case 0:
            EXPECT_EQ(after.cycle, 1);
            EXPECT_EQ(after.frame, 0);
            break;
        case 1: {
            const bool leave = (crt::rand() / 100) % 7 == 0;
            EXPECT_EQ(after.cycle, leave ? 2 : 1);
            EXPECT_EQ(after.frame, 0);
            middleRepeats += leave ? 0 : 1;
            break;
        }
        case 2: {
            const bool leave = (crt::rand() / 100) % 30 == 0;
            EXPECT_EQ(after.cycle, leave ? 0 : 2);
            EXPECT_EQ(after.frame, leave ? 0 : last);
            (leave ? restarts : holds) += 1;
            break;
        }
        default:
            ADD_FAILURE() << "cycle " << before.cycle;
        }
    }
    EXPECT_GT(middleRepeats, 0);
    EXPECT_GT(holds, 0);
    EXPECT_GT(restarts, 0);
}

TEST_F(EffectAnimationTest, SequenceRequestsAnswer8AndChangeNothing)
{
    auto puff = Make(0x0302);
    puff->NextFrame();
    for (int16_t code : {0, 1, 6, 8, 10, 16, -1}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(puff->SetSequence(code, 0), 8);
        EXPECT_EQ(puff->m_mainCell.GetSequence(), 2);
        EXPECT_EQ(puff->m_mainCell.GetFrame(), 1);
    }
}

// Blood with a shadow: the rectangle holds both images around one reference
// point, which stays on the ground however high the blood is lifted.
TEST_F(EffectAnimationTest, WithAShadowTheReferencePointStaysOnTheGround)
{
    for (uint16_t id : {0x0200, 0x0230}) {
        auto blood = Make(id);
        ASSERT_NE(blood->m_shadowCell, nullptr);
        EXPECT_EQ(blood->m_mainCell.GetSequence(), (id & 0xF0) / 0x10);
        const int frame = blood->m_mainCell.GetFrame();
        EXPECT_EQ(blood->m_secondCell.GetFrame(), frame);
        EXPECT_EQ(blood->m_secondCell.GetSequence(), 0);
        const LONG shadowCentre = CellSheet::CentreY(5, frame);
        for (int32_t height : {0, 3, 40}) {
            SCOPED_TRACE(height);
            RECT r{};
            POINT centre{};
            blood->GetCurrentFrameBounds(r, centre, height);
            EXPECT_GE(centre.y, shadowCentre + height);
            EXPECT_EQ(r.left, 0);
            EXPECT_GE(r.right, CellSheet::Width(0, frame));
            EXPECT_GE(r.bottom, CellSheet::Height(5, frame));
        }
    }
}

TEST(EffectAnimation, KindsOutsideTheTableAreAnAssertion)
{
    const uint8_t colors[7] = {};
    for (uint16_t id : {0x0900, 0x0250, 0x0420, 0x0520, 0x0F00}) {
        SCOPED_TRACE(id);
        EXPECT_EXIT(Effect(id, colors, 0), ::testing::ExitedWithCode(3), "ObjAnimation");
    }
}

} // namespace
