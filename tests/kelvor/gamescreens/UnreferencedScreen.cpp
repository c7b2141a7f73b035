// The unreferenced screen: Esc goes back to play with the screen's selected
// member selected and in view; Print Screen asks for a screenshot.
#include "gamescreens/VtxScreenUnreferenced.h"

#include "kelvor/game/VtxGamePartyTestSupport.h"

#include "video/DkVideo.h"

namespace {

// Puts three party members in one area and makes the screen under test current, so each test only
// has to press a key and check the result.
class UnreferencedScreenTest : public PartyGameTest {
protected:
    void SetUp() override
    {
        PartyGameTest::SetUp();
        m_area = AddArea(0, "AR0100");
        // Matches slot 0 given to AddArea above.
        Game().m_visibleAreaIndex = 0;
        m_area->viewport.viewRect = {0, 0, 640, 400};
        m_area->viewport.worldWidth = 4000;
        m_area->viewport.worldHeight = 4000;
        m_party = MakeParty(3);
        for (int32_t nId : m_party)
            Place(nId, m_area);
        // Far enough from the edges that a 640 x 400 view centred here fits inside the 4000 x 4000
        // world.
        Creature(m_party[2])->m_pos = {1000, 900};
        // Selects a different member from the one the Esc test picks, so that test can see the
        // selection move.
        Game().SelectCharacter(m_party[0], 0);
        m_app->m_pCurrentScreen.store(&m_screen);
    }
    void Press(BYTE nKey)
    {
        // The key must be in slot 0 before the call, which passes a count of one.
        m_screen.m_keyBuffer[0] = nKey;
        m_screen.OnKeysPressed(1);
    }

    CUnreferencedScreen m_screen;
    CGameArea* m_area = nullptr;
    std::vector<int32_t> m_party;
};

TEST_F(UnreferencedScreenTest, EscSelectsTheScreensMemberCentresOnItAndShowsTheWorld)
{
    m_screen.SetSelectedMember(2);
    Press(VK_ESCAPE);

    EXPECT_EQ(m_app->GetCurrentScreen(), m_app->m_pScreenWorld);
    EXPECT_TRUE(Creature(m_party[2])->m_selected);
    EXPECT_FALSE(Creature(m_party[0])->m_selected);
    EXPECT_FALSE(Creature(m_party[1])->m_selected);
    // The member stands in the middle of the view (its animation's height
    // offset aside).
    EXPECT_EQ(m_area->viewport.viewX, 1000 - 320);
    // Half the view's height is 200, giving 700 before the animation's offset.
    EXPECT_EQ(m_area->viewport.viewY, 900 - 200 - Creature(m_party[2])->GetAnimation().GetValueB());
}

TEST_F(UnreferencedScreenTest, PrintScreenAsksForAScreenshotAndLeavesTheScreen)
{
    ASSERT_NE(m_screen.m_videoMode, nullptr);
    // Cleared first, so the 1 expected below comes from the key press.
    m_screen.m_videoMode->m_screenshotRequested = 0;
    Press(VK_SNAPSHOT);
    EXPECT_EQ(m_screen.m_videoMode->m_screenshotRequested, 1);
    // Unlike Esc, this key keeps the screen current.
    EXPECT_EQ(m_app->GetCurrentScreen(), &m_screen);
    EXPECT_EQ(m_screen.GetKeyMapCount(), 2);
    EXPECT_EQ(m_screen.GetKeyMap()[0].m_virtualKey, VK_SNAPSHOT);
    EXPECT_EQ(m_screen.GetKeyMap()[1].m_virtualKey, VK_ESCAPE);
}

} // namespace
