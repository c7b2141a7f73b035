// The arrow at the view's edge that points to a party member outside the
// view: its direction, when each locator feedback level shows it, the blink
// of a member that was hit, and who never gets one.
#include "creature/ObjCreature.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "dravek/TestDisplayMode.h"
#include "fixtures/CellAnimWriter.h"
#include "kelvor/creature/CreatureAreaTest.h"
#include "kelvor/creature/TestAnimationType.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using dravektest::ImageMode;

constexpr DWORD kBack = 0x010203;

// The test animation placed around its foot point: frame 32 x 64 with its
// hot spot at (16, 60), so the creature covers (x - 16, y - 60) to
// (x + 16, y + 4).
class PlacedAnimationType : public creaturetest::TestAnimationType {
public:
    void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre, int32_t /*nHeight*/,
                            int32_t nWidth, int32_t nHeight) override
    {
        rFrame = RECT{ptPosition.x - ptCentre.x, ptPosition.y - ptCentre.y, ptPosition.x - ptCentre.x + nWidth,
                      ptPosition.y - ptCentre.y + nHeight};
    }
};

// A 320 x 200 view at area point (200, 80) of a 640 x 360 area: the view
// covers (200, 80) to (520, 280); a party member standing in the area.
class LocatorTest : public CreatureAreaTest {
protected:
    void SetUp() override
    {
        CreatureAreaTest::SetUp();
        fixtures::CellAnimWriter arrow;
        arrow.SetPalette({0x00FF00, 0xFFFFFF});
        const int frame = arrow.AddFrame(5, 5, 2, 2, std::vector<uint8_t>(25, 1), false);
        for (int n = 0; n < 8; ++n)
            arrow.AddCycle({static_cast<uint16_t>(frame)});
        InstallFiles("BAM", {{"WMCPNTR", arrow.Bytes()}});
        Game().m_worldMapPointerImage.SetResource(CResourceName("WMCPNTR"));
        m_app->m_display.m_currentBitDepth = 32;
        m_app->m_display.SetCurrentDisplayMode(&m_mode);
        m_keptVideoMode = m_app->m_pScreenWorld->m_videoMode;
        m_app->m_pScreenWorld->m_videoMode = &m_mode;
        m_area->viewport.viewX = 200;
        m_area->viewport.viewY = 80;
        Game().m_options.m_locatorFeedbackLevel = 4;
        m_app->m_tickCount = 0;

        m_member = NewCreature();
        delete m_member->m_animation.m_animationType;
        m_member->m_animation.m_animationType = new PlacedAnimationType;
        MakePartyMember(m_member);
        m_member->m_pArea = m_area;
        m_member->m_scheduleActive = TRUE;
    }
    void TearDown() override
    {
        m_app->m_display.SetCurrentDisplayMode(nullptr);
        m_app->m_pScreenWorld->m_videoMode = m_keptVideoMode;
        CreatureAreaTest::TearDown();
    }
    // The arrow's sequence, or -1 when none is drawn.
    int Arrow(POINT at)
    {
        m_member->m_pos = at;
        m_mode.Fill(kBack);
        if (!m_member->RenderLocator(m_area, &m_mode, 0))
            return -1;
        return Game().m_worldMapPointerImage.GetSequence();
    }
    bool DrawnAt(int x, int y) { return m_mode.Pixel(x, y) != kBack; }

    ImageMode m_mode{32, 320, 200};
    CDisplayMode* m_keptVideoMode = nullptr;
    CGameSprite* m_member = nullptr;
};

TEST_F(LocatorTest, TheArrowPointsTowardsTheMember)
{
    struct Case {
        POINT at;
        int sequence;
    };
    const Case cases[] = {
        {{600, 150}, 0}, {{600, 10}, 1},  {{300, 10}, 2},  {{100, 30}, 3},
        {{100, 150}, 4}, {{100, 350}, 5}, {{300, 350}, 6}, {{600, 350}, 7},
        // On screen, and reaching one pixel into the view from the left.
        {{300, 150}, -1}, {{185, 150}, -1},
        // Just outside on the left.
        {{184, 150}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.at.x << ", " << c.at.y);
        EXPECT_EQ(Arrow(c.at), c.sequence);
    }
}

TEST_F(LocatorTest, TheUpperLeftArrowSitsInTheViewsTopLeftCorner)
{
    ASSERT_EQ(Arrow({100, 30}), 3);
    // A 5 x 5 arrow with its hot spot in the middle: its inner quarter shows.
    EXPECT_TRUE(DrawnAt(0, 0));
    EXPECT_TRUE(DrawnAt(2, 2));
    EXPECT_FALSE(DrawnAt(3, 3));
    EXPECT_EQ(Game().m_worldMapPointerImage.GetFrame(), 0);
    EXPECT_EQ(Game().m_worldMapPointerImage.m_imageState.GetTintColor(), 0xF6FF00u);

    // Below the view, horizontally within it: at the member's screen x.
    ASSERT_EQ(Arrow({300, 350}), 6);
    EXPECT_TRUE(DrawnAt(98, 198));
    EXPECT_TRUE(DrawnAt(102, 199));
    EXPECT_FALSE(DrawnAt(97, 199));
    EXPECT_FALSE(DrawnAt(0, 0));
}

TEST_F(LocatorTest, AtLevelTwoAHitMembersArrowBlinksUntilThePulseEnds)
{
    Game().m_options.m_locatorFeedbackLevel = 2;
    EXPECT_EQ(Arrow({100, 30}), -1);
    m_member->m_hitFlagged = TRUE;
    m_member->m_hitPulseTicks = 6;
    m_member->m_hitPulseColor = 0x1E1EFF;
    std::vector<int> shown;
    for (DWORD tick = 0; tick < 40; tick += 5) {
        m_app->m_tickCount = tick;
        shown.push_back(Arrow({100, 30}));
    }
    EXPECT_EQ(shown, (std::vector<int>{-1, -1, 3, 3, -1, -1, 3, 3}));
    EXPECT_EQ(Game().m_worldMapPointerImage.m_imageState.GetTintColor(), 0x1E1EFFu);

    m_member->m_hitPulseTicks = 0;
    m_app->m_tickCount = 15;
    EXPECT_EQ(Arrow({100, 30}), -1);
}

TEST_F(LocatorTest, LevelThreeAddsTheMemberUnderThePointer)
{
    Game().m_options.m_locatorFeedbackLevel = 3;
    EXPECT_EQ(Arrow({100, 30}), -1);
    m_area->hoverObjectId = m_member->GetId();
    EXPECT_EQ(Arrow({100, 30}), 3);
}

TEST_F(LocatorTest, NoArrowForTheDeadTheAbsentOthersOrAtLowLevels)
{
    for (int32_t level : {0, 1}) {
        Game().m_options.m_locatorFeedbackLevel = level;
        EXPECT_EQ(Arrow({100, 30}), -1) << level;
    }
    Game().m_options.m_locatorFeedbackLevel = 5;
    ASSERT_EQ(Arrow({100, 30}), 3);

    SetDead(m_member);
    EXPECT_EQ(Arrow({100, 30}), -1);
    m_member->GetDerivedStats().m_stateFlags &= ~CComputedStats::STATE_DEAD;

    CGameArea* pOther = AddArea(1, "AR0200");
    m_member->m_pArea = pOther;
    EXPECT_EQ(Arrow({100, 30}), -1);
    m_member->m_pArea = m_area;

    m_member->m_renderActive = FALSE;
    EXPECT_EQ(Arrow({100, 30}), -1);
    m_member->m_renderActive = TRUE;

    CGameSprite* pStranger = NewCreature();
    pStranger->m_pArea = m_area;
    pStranger->m_scheduleActive = TRUE;
    pStranger->m_pos = {100, 30};
    EXPECT_FALSE(pStranger->RenderLocator(m_area, &m_mode, 0));
}

} // namespace
